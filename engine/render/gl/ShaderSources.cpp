/*
 * GLSL text for drawing meshes, their shadows and outlines, and particles, and for the full-screen
 * passes that turn the scene into the final picture. The mesh programs share one attribute layout,
 * so the same instance data can feed them all. The scene and composite sources carry no version
 * line: whoever compiles them must put it and the variant defines in front, while the others are
 * complete as they stand. The passes also agree on the scene target's alpha, which holds
 * brightness that the composite reads to find edges. The copy, blur and composite fragments take
 * their uv from the one full-screen vertex shader.
 */
#include "engine/render/gl/ShaderSources.h"

namespace engine::gl::shaders {

// Vertex attributes shared by every mesh pass:
//   0 position, 1 normal, 2 welded (smooth) normal for outlines
//   3-6 instance model matrix columns, 7 instance colour,
//   8 instance emissive rgb + receive-shadows flag, 9 instance outline rgb + width in pixels
#define INSTANCE_INPUTS                        \
    "layout(location = 3) in vec4 iM0;\n"      \
    "layout(location = 4) in vec4 iM1;\n"      \
    "layout(location = 5) in vec4 iM2;\n"      \
    "layout(location = 6) in vec4 iM3;\n"

// The scene program is compiled in variants, with LIT, SHADOWS and FOG defined as 0 or 1
// after the version line (see kCompositeFragment for why a switched-off effect must not be in
// the program at all). SHADOWS implies LIT.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
)" INSTANCE_INPUTS R"(
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmissive;
#if SHADOWS
uniform mat4 uLightViewProj;
uniform vec4 uShadow;       // -, strength, texel size in uv, normal bias in metres
out vec3 vShadow;           // shadow-map uv and depth, pushed out along the normal
#endif
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    // Normal matrix of a translate-rotate-scale matrix without inverting it: R*S^-1 equals
    // (R*S) * S^-2, and S^2 is the squared length of each column.
    mat3 r = mat3(m);
    vec3 s2 = max(vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2])), vec3(1e-12));
    vNormal = r * (aNormal / s2);
    vWorld = w.xyz;
    vColor = iColor;
    vEmissive = iEmissive;
#if SHADOWS
    // The light's projection is orthographic, so its coordinates are affine in the world
    // position and interpolate exactly: computed here once per vertex, not per pixel.
    vec3 n = vNormal * inversesqrt(max(dot(vNormal, vNormal), 1e-24));
    vShadow = (uLightViewProj * vec4(w.xyz + n * uShadow.w, 1.0)).xyz * 0.5 + 0.5;
#endif
    gl_Position = uViewProj * w;
}
)";

// Colour builds up in a fixed order: base colour times light, then emissive, then fog, so emissive
// ignores light and shadow but still fades into the fog. The shadow map is read only on receiving
// faces turned to the sun; a point outside the map counts as lit. With uShadowFade (30, 0.1), a
// point 35 m away has fade 0.5, so its visibility is moved halfway to fully lit. The sky term runs
// from 1.0 for a normal facing up, through 0.8 for a wall, to 0.6 facing down. Alpha of exactly 1
// marks an opaque item: a luminance of 0.25 is then stored as 0.5.
const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmissive;
uniform vec3 uToSun;        // unit, toward the light
uniform vec3 uSunColor;     // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec4 uFog;          // start, 1 / (end - start), -, -
uniform vec3 uFogColor;
#if SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadow;       // -, strength, texel size in uv, normal bias in metres
uniform vec2 uShadowFade;   // camera distance where shadows start fading, 1 / fade length

float SunVisibility() {
    vec3 s = vShadow;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // Two bilinear comparisons half a texel either side along a diagonal: a 3x3 texel soft
    // edge. The box is fitted to the view, so a texel is about a screen pixel on the ground at
    // 1080 x 1920; four taps a texel apart cost 15 ms more a frame for a softer edge no one
    // misses, one tap shows the texel steps of long straight edges.
    float t = 0.5 * uShadow.z;
    return 0.5 * (texture(uShadowMap, vec3(s.xy - vec2(t), s.z)) +
                  texture(uShadowMap, vec3(s.xy + vec2(t), s.z)));
}
#endif
out vec4 oColor;

void main() {
    vec3 c = vColor.rgb;
#if SHADOWS || FOG
    float dist = distance(vWorld, uCameraPos);
#endif
#if LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = dot(n, uToSun);
    float sun = max(ndl, 0.0);
#if SHADOWS
    if (vEmissive.a > 0.5 && sun > 0.0) {
        float fade = clamp((dist - uShadowFade.x) * uShadowFade.y, 0.0, 1.0);
        float vis = mix(SunVisibility(), 1.0, fade);
        sun *= mix(1.0, vis, uShadow.y);
    }
#endif
    // Hemisphere ambient: faces turned to the ground get a little less.
    float sky = 0.8 + 0.2 * n.y;
    c *= uAmbient * sky + uSunColor * sun;
#endif
    c += vEmissive.rgb;
#if FOG
    c = mix(c, uFogColor, clamp((dist - uFog.x) * uFog.y, 0.0, 1.0));
#endif
    // Opaque items leave the perceptual brightness in alpha for the final pass's edge
    // smoothing (one channel to read per neighbour instead of a colour and a square root);
    // blended ones give their coverage, and their blending keeps the alpha below.
    oColor = vec4(c, vColor.a < 1.0 ? vColor.a : sqrt(dot(c, vec3(0.2126, 0.7152, 0.0722))));
}
)";

// Places vertices by the same instance matrices as the scene program. uViewProj here must be the
// matrix the scene program gets as uLightViewProj, or its lookups would land on the wrong texels.
// No normal offset is applied on this side; the scene program moves the looked-up point instead.
const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
)" INSTANCE_INPUTS R"(
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)";

// Empty because the shadow pass needs only depth, which the rasteriser writes without any colour
// output.
const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

const char* const kOutlineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec3 aSmooth;
)" INSTANCE_INPUTS R"(
layout(location = 9) in vec4 iOutline;
uniform mat4 uViewProj;
uniform vec2 uViewport;  // pixels
out vec3 vColor;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 clip = uViewProj * (m * vec4(aPos, 1.0));
    // Push the vertex out along its welded normal as seen on screen, by a fixed number of
    // pixels whatever the distance: the hull stays closed at hard edges.
    vec4 clipN = uViewProj * vec4(mat3(m) * aSmooth, 0.0);
    vec2 dirPx = clipN.xy * uViewport;
    float len = length(dirPx);
    vec2 offsetPx = len > 1e-6 ? dirPx / len * iOutline.a : vec2(0.0);
    clip.xy += offsetPx * 2.0 / uViewport * clip.w;
    gl_Position = clip;
    vColor = iOutline.rgb;
}
)";

// A constant alpha of 1 would make a black outline look as bright as white to the edge search;
// here black gives 0 and white gives 1.
const char* const kOutlineFragment = R"(#version 330 core
in vec3 vColor;
out vec4 oColor;
// Alpha: brightness for the final pass's edge smoothing, as the scene program writes it.
void main() { oColor = vec4(vColor, sqrt(dot(vColor, vec3(0.2126, 0.7152, 0.0722)))); }
)";

// The three attributes must advance once per instance, since the four corners come from
// gl_VertexID alone. The corner is turned first and then laid along the camera's right and up
// vectors, which keeps the quad facing the viewer; those vectors must have unit length for the
// size to be in metres. A side of 0.4 puts the corners 0.2 m from the centre along each axis. vUv
// keeps the unturned corner, so the sprite turns with its quad.
const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;   // world position, quad side in metres
layout(location = 1) in vec4 iColor;
layout(location = 2) in float iRotation; // radians
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    // Triangle strip corners (-1,-1), (1,-1), (-1,1), (1,1) from the vertex number.
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    float c = cos(iRotation), s = sin(iRotation);
    vec2 r = vec2(c * corner.x - s * corner.y, s * corner.x + c * corner.y);
    vec3 w = iPosSize.xyz + (uCamRight * r.x + uCamUp * r.y) * (iPosSize.w * 0.5);
    gl_Position = uViewProj * vec4(w, 1.0);
    vUv = corner;
    vColor = iColor;
}
)";

// The soft disc is solid out to radius 0.45 and fades to nothing at 1: at 0.725 the factor is 0.5,
// so a particle alpha of 0.5 gives 0.25. The quad's corners lie at radius 1.41 and are discarded,
// which hides its square shape. The square sprite uses the particle's alpha alone. Colour is not
// multiplied by alpha here, so the blend function has to apply it for the fade to show.
const char* const kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uSprite;  // 0 soft disc, 1 square
out vec4 oColor;
void main() {
    float a = 1.0;
    if (uSprite == 0) a = 1.0 - smoothstep(0.45, 1.0, length(vUv));
    a *= vColor.a;
    if (a <= 0.003) discard;
    oColor = vec4(vColor.rgb, a);
}
)";

// Needs no vertex buffer, only a draw of three vertices, though a core profile still wants a
// vertex array bound. Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3); clipping cuts this
// to the viewport, where uv runs from 0 to 1. Two triangles would instead meet along a diagonal,
// where pixels are shaded twice.
const char* const kFullscreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    // One triangle covering the screen: uv (0,0), (2,0), (0,2).
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The averaging relies on linear filtering of uSource. Going from 8 texels to 4 pixels, the first
// pixel's uv is 0.125, which is 1.0 in source texels, exactly on the border between texels 0 and
// 1, so both count equally. Alpha is set to 1, so the brightness kept in the scene's alpha does
// not pass through.
const char* const kCopyFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
out vec4 oColor;
// Drawn at half the source size, one bilinear tap at the pixel centre averages 2x2 texels.
void main() { oColor = vec4(texture(uSource, vUv).rgb, 1.0); }
)";

// One run blurs along uStep only, so a blur in both directions takes a second run with uStep
// turned to the other axis. The source needs linear filtering, since each offset falls between two
// taps. The first pair shows how the tables come about: 0.1476 + 0.1164 = 0.2640 is the weight,
// and (1 * 0.1476 + 2 * 0.1164) / 0.2640 = 1.4409 is the offset. A change to one table therefore
// calls for a matching change to the other. The outermost read, at 5.2952, stands for taps 5 and
// 6, so the kernel reaches six steps each way.
const char* const kBlurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // uv between taps
out vec4 oColor;
// Gaussian weights, sigma of 2.5 taps, normalised over 13 taps (0.1597 at the centre, then
// 0.1476, 0.1164, 0.0784, 0.0451, 0.0222, 0.0093 each side). Each pair of neighbouring taps
// is read as one bilinear read between them, at their weighted mean position: exact when the
// taps are a texel apart (as at full size), a smooth kernel still otherwise, and 7 reads
// instead of 13.
const float kWeights[4] = float[4](0.1597, 0.2640, 0.1235, 0.0315);
const float kOffsets[4] = float[4](0.0, 1.4409, 3.3652, 5.2952);
void main() {
    vec3 s = texture(uSource, vUv).rgb * kWeights[0];
    for (int i = 1; i < 4; ++i) {
        s += texture(uSource, vUv + uStep * kOffsets[i]).rgb * kWeights[i];
        s += texture(uSource, vUv - uStep * kOffsets[i]).rgb * kWeights[i];
    }
    oColor = vec4(s, 1.0);
}
)";

// Compiled in variants, with ANTIALIAS, DOF and EXACT defined as 0 or 1 after the version
// line: the software rasteriser runs both sides of a branch on a uniform, so a switched-off
// effect must not be in the program at all. EXACT: the scene target has the drawable's size,
// so each pixel reads its own texel without filtering. SMOOTH_ONLY: the edge smoothing alone,
// left in linear light at the scene's own size for a final pass that scales it up (smoothing
// there would filter every neighbour read for four or more pixels per scene texel).
const char* const kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBlur;
uniform sampler2D uDepth;
uniform vec3 uLens;       // focus distance (m), blur pixels per unit of |z - focus| / z, max blur pixels
uniform vec2 uClip;       // near, far (m)
uniform vec2 uTexel;      // 1 / scene size
uniform vec2 uBlurTexel;  // 1 / blur target size
uniform float uSaturation;
out vec4 oColor;

float ViewDepth(float d) {
    float n = uClip.x, f = uClip.y;
    if (d >= 1.0) return f;
    return 2.0 * n * f / ((f + n) - (d * 2.0 - 1.0) * (f - n));
}

// sRGB encoding from three square roots instead of pow(), which the software rasteriser
// evaluates slowly for every pixel; within a quarter of a byte of the exact curve.
vec3 ToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 curve = 0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c;
    return mix(c * 12.92, curve, step(vec3(0.0031308), c));
}

vec3 Scene(vec2 uv) { return texture(uScene, uv).rgb; }
// The scene target's alpha holds the perceptual brightness of each pixel for edge detection
// (the square root of luminance, close enough to sRGB), written by the scene pass.
#if EXACT
uniform ivec2 uLast;  // the scene target's last texel (size - 1)
// The texel `o` away from this pixel's own, clamped to the edge as the sampler would.
vec4 NearTexel(ivec2 o) { return texelFetch(uScene, clamp(ivec2(gl_FragCoord.xy) + o, ivec2(0), uLast), 0); }
#else
vec4 NearTexel(ivec2 o) { return texture(uScene, vUv + vec2(o) * uTexel); }
#endif
vec3 Near(ivec2 o) { return NearTexel(o).rgb; }
float NearLuma(ivec2 o) { return NearTexel(o).a; }

#if ANTIALIAS
// Edge smoothing in the manner of fast approximate antialiasing: find the local edge
// direction from the four diagonal neighbours and blend along it.
vec3 Antialiased(vec2 uv) {
    vec4 mc = NearTexel(ivec2(0, 0));
    vec3 m = mc.rgb;
    float lm = mc.a;
    float nw = NearLuma(ivec2(-1, -1));
    float ne = NearLuma(ivec2( 1, -1));
    float sw = NearLuma(ivec2(-1,  1));
    float se = NearLuma(ivec2( 1,  1));
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.04, hi * 0.12)) return m;
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.25 * (1.0 / 8.0), 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    // Two bilinear taps along the edge, a sixth of its span either side of the pixel (the
    // wider pair of the full method costs two more filtered reads for a few edge pixels).
    return 0.5 * (Scene(uv + dir * (1.0 / 3.0 - 0.5)) + Scene(uv + dir * (2.0 / 3.0 - 0.5)));
}
#endif

void main() {
#if ANTIALIAS
    vec3 c = Antialiased(vUv);
#else
    vec3 c = Near(ivec2(0, 0));
#endif
#if SMOOTH_ONLY
    oColor = vec4(c, 1.0);
#else
#if DOF
    float z = ViewDepth(texture(uDepth, vUv).r);
    float coc = uLens.y * abs(z - uLens.x) / z;
    // Blend toward one strongly blurred copy by the circle of confusion: cheap, and
    // close enough to a true variable blur for a soft background. One bilinear read: the
    // Gaussian has already taken out everything a quarter-size target could show as blocks
    // (four reads half a texel apart cost 25-30 ms more a frame for no visible change).
    vec3 blurred = texture(uBlur, vUv).rgb;
    c = mix(c, blurred, clamp(coc / uLens.z, 0.0, 1.0));
#endif
    float lum = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = max(mix(vec3(lum), c, 1.0 + uSaturation), 0.0);
    oColor = vec4(ToSrgb(c), 1.0);
#endif
}
)";

}  // namespace engine::gl::shaders
