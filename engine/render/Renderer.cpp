/*
 * Draws a FrameDesc with OpenGL 3.3 and keeps the GPU objects this takes. Create runs Init and
 * then uploads the built-in meshes; CreateMesh and DestroyMesh manage slots addressed by index and
 * generation. Render culls and sorts items into instanced batches, uploads the instances once, and
 * runs the passes in a fixed order: shadow map, opaque, outlines, blended, particles,
 * depth-of-field blur, optional edge smoothing, composite, overlay. Later passes read the colour,
 * depth and stencil that earlier ones left, so they cannot be reordered freely. A GL context must
 * be current throughout, and ReadFrame reads what the last Render left in the back buffer.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/render/ParticleEmitter.h"
#include "engine/render/ShadowBox.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/ShaderSources.h"

namespace engine {
namespace {

// Mesh vertex: position, normal, welded normal (for outlines).
constexpr GLsizei kVertexFloats = 9;

// Colour targets hold linear light; half floats keep the darks from banding before the
// final sRGB encoding. (8-bit sRGB and packed 11/11/10-bit float targets both measured
// more CPU per frame on the software rasteriser, not less.)
constexpr GLenum kColourFormat = GL_RGBA16F;

// Per-instance data of mesh passes, matching INSTANCE_INPUTS and locations 7-9.
struct Instance {
    // Column-major; the four columns go to attribute locations 3 to 6, which leaves 7, 8 and 9 for
    // the vectors below.
    float model[16];
    float color[4];
    float emissive[4];  // rgb, receive shadows (0/1)
    float outline[4];   // rgb, width in drawable pixels
};
// The attribute offsets in BindInstances are written as plain byte numbers (64, 80, 96), so the
// struct must stay tightly packed at 112 bytes.
static_assert(sizeof(Instance) == 28 * sizeof(float));

// 36 bytes per quad, read at offsets 0, 16 and 32. Init and the particle pass both spell these
// out, so a changed field has to be changed in both places.
struct ParticleInstance {
    float posSize[4];
    float color[4];
    float rotation;  // radians
};

// One entry of the mesh table. A slot is reused after its mesh is destroyed, and `generation`
// tells an old id from a new one for the same slot.
struct MeshSlot {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // Measured from the mesh origin and not from the middle of the box, because culling centres
    // the sphere on the model matrix's translation.
    float radius = 0;
    Vec3 lo, hi;  // local bounding box
    std::size_t bytes = 0;
    std::uint32_t generation = 1;
    bool alive = false;
    std::uint32_t shadowProxy = ~0u;  // slot drawn instead in the shadow pass, if any
};

// One instanced draw: `count` instances of a mesh starting at instance `first`.
struct Batch {
    std::uint32_t mesh;  // slot index
    bool lit;
    bool outlined;
    std::uint32_t first, count;
};

// A point p is on the inner side when Dot(n, p) + d is zero or more; with a unit normal that value
// is the distance.
struct Plane {
    Vec3 n;
    float d;
};

// The six planes of the view volume of a column-major view-projection matrix, facing in.
void FrustumPlanes(const Mat4& vp, Plane out[6]) {
    // The matrix is indexed [column][row], so a row is gathered across the four columns.
    auto row = [&](int r) { return Vec4{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps x, y and z between -w and w. Each bound gives one plane: -w ≤ x is row 3
    // plus row 0, x ≤ w is row 3 minus row 0, and likewise for y and z.
    Vec4 p[6] = {{r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w},
                 {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
                 {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w},
                 {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
                 {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w},
                 {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
    for (int i = 0; i < 6; ++i) {
        float l = Vec3{p[i].x, p[i].y, p[i].z}.length();
        // Dividing by the length makes `d` a real distance, which the sphere test needs. A
        // degenerate plane of almost no length is divided by 1 instead of by zero.
        l = l > 1e-12f ? l : 1;
        out[i] = {Vec3{p[i].x, p[i].y, p[i].z} / l, p[i].w / l};
    }
}

// Rejects a sphere once it lies wholly behind one plane. At radius 0.5, a centre 0.4 outside a
// plane stays and one 0.6 outside goes. A sphere near a corner may pass without being in view,
// which costs a draw but loses nothing.
bool SphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (Dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// The length of the longest basis column, used to grow a bounding radius. Scales of 1, 3 and 2
// give 3. The root is taken once, after the squares are compared.
float MaxScale(const Mat4& m) {
    auto col = [&](int c) { return Vec3{m.m[c][0], m.m[c][1], m.m[c][2]}.lengthSquared(); };
    return std::sqrt(std::max({col(0), col(1), col(2)}));
}

Vec3 Translation(const Mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// A depth in metres as an unsigned key that sorts in the same order (negative depths too).
std::uint32_t DepthKey(float depth) {
    // Positive floats already sort by their bits, so setting the top bit lifts them above the
    // negatives, whose bits are inverted to reverse their order. 1.0 (0x3F800000) becomes
    // 0xBF800000 and -1.0 (0xBF800000) becomes 0x407FFFFF, which is smaller as it should be.
    std::uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// Welded normals: the average of the normals of every vertex at the same position, so an
// outline hull pushed along them stays closed at a box's hard edges.
std::vector<Vec3> WeldedNormals(const MeshData& mesh) {
    struct Key {
        float x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::uint32_t a, b, c;
            std::memcpy(&a, &k.x, 4);
            std::memcpy(&b, &k.y, 4);
            std::memcpy(&c, &k.z, 4);
            return (a * 73856093u) ^ (b * 19349663u) ^ (c * 83492791u);
        }
    };
    std::unordered_map<Key, Vec3, Hash> sums;
    // Count each distinct normal once per position so that a face split into many
    // triangles does not outweigh its neighbours.
    std::unordered_map<Key, std::vector<Vec3>, Hash> seen;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        Key k{mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z};
        auto& list = seen[k];
        Vec3 n = mesh.normals[i];
        bool dup = false;
        // For unit normals 0.9999 is an angle of about 0.8 degrees; closer ones count as the same
        // face direction.
        for (Vec3 o : list) dup = dup || Dot(o, n) > 0.9999f;
        if (dup) continue;
        list.push_back(n);
        sums[k] += n;
    }
    std::vector<Vec3> out(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        Vec3 s = sums[{mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z}];
        // At a box corner the normals along X, Y and Z add up to (1, 1, 1) and normalise to about
        // 0.577 each. Opposite normals, as on a two-sided sheet, cancel out, and there the vertex
        // keeps its own normal.
        out[i] = s.lengthSquared() > 1e-12f ? s.normalized() : mesh.normals[i];
    }
    return out;
}

// Never below one pixel, since a texture of size zero cannot be a render target. 1920 × 1080
// halves to 960 × 540, and a quarter is 480 × 270.
PixelSize Half(PixelSize s) { return {std::max(1, s.width / 2), std::max(1, s.height / 2)}; }
PixelSize Quarter(PixelSize s) { return Half(Half(s)); }

void ToFloats(const Mat4& m, float out[16]) { std::memcpy(out, &m.m[0][0], sizeof(float) * 16); }

// Allocates a single mip level without data, so `filter` must be one that reads no mipmaps. The
// texture stays bound on return, which Init uses to add the shadow map's comparison settings.
// Clamping keeps blur taps at the border from wrapping to the far side.
GLuint MakeTexture(GLenum internal, GLenum format, GLenum type, int w, int h, GLenum filter) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

// Holds all GL state behind the public class. Init fills it once, Render uses the targets and
// scratch lists, and Release gives the GL objects back when the Renderer is destroyed, also after
// an Init that stopped half-way.
struct Renderer::Impl {
    RendererOptions options;
    std::vector<MeshSlot> meshes;
    std::vector<std::uint32_t> freeSlots;
    PrimitiveMeshes primitives;
    RenderStats stats;
    std::function<void(PixelSize)> overlay;

    // Programs and their uniforms.
    GLuint shadow = 0, outline = 0, particle = 0, copy = 0, blur = 0;
    // The scene pass in variants (kSceneVertex): bit 0 lit, bit 1 shadows (lit only), bit 2
    // fog. Built on first use.
    struct Scene {
        GLuint program = 0;
        // A uniform that a variant compiles out has location -1, and GL ignores writes to -1, so
        // the code that sets them need not know which variant it has.
        GLint viewProj, toSun, sunColor, ambient, cameraPos, fog, fogColor, lightViewProj,
            shadowMap, shadow, shadowFade;
    };
    Scene scenes[8];
    const Scene* SceneVariant(int bits, std::string& error);
    GLint shadowViewProj = -1;
    GLint outlineViewProj = -1, outlineViewport = -1;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1, particleSprite = -1;
    GLint copySource = -1, blurSource = -1, blurStep = -1;
    // The final pass in variants (kCompositeFragment): bit 0 edge smoothing, bit 1 depth of
    // field, bit 2 scene target at the drawable's size, bit 3 edge smoothing alone into
    // `smoothColor`. Built on first use.
    struct Composite {
        GLuint program = 0;
        GLint scene, blur, depth, lens, clip, texel, blurTexel, saturation, last;
    };
    Composite composites[16];
    const Composite* CompositeVariant(int bits, std::string& error);

    // Per-frame streams.
    GLuint instanceBuffer = 0, particleBuffer = 0, particleVao = 0, emptyVao = 0;
    // Bytes allocated for each stream buffer; they grow to the largest frame so far and do not
    // shrink.
    std::size_t instanceCapacity = 0, particleCapacity = 0;

    // Render targets, sized to the drawable times the frame's render scale.
    PixelSize targetSize;
    // Stays zero until the first Render, which is how ReadFrame knows there is no picture yet.
    PixelSize drawableSize;  // of the back buffer, as last rendered
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    // Blur chain: half, then two quarter-size targets for the separable blur.
    GLuint halfFbo = 0, halfColor = 0;
    // Edge-smoothed scene at its own size, for frames drawn below the drawable's size; made on
    // first use.
    GLuint smoothFbo = 0, smoothColor = 0;
    GLuint quarterFbo[2] = {0, 0}, quarterColor[2] = {0, 0};
    GLuint shadowFbo = 0, shadowMap = 0;

    // Scratch, kept to avoid allocations each frame.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
    std::vector<Instance> instances;
    std::vector<Batch> opaque, blended, casters;
    // Gathered in the same loop as the visible items, but tested against the light's planes later,
    // once the shadow box is fitted.
    std::vector<std::pair<std::uint32_t, float>> candidates;  // possible casters: item, radius
    std::vector<ParticleQuad> quads;
    std::vector<ParticleInstance> particleData;
    std::vector<std::pair<float, std::uint32_t>> particleOrder;

    bool Init(std::string& error);
    void Release();
    void EnsureTargets(PixelSize size);
    void DestroyTargets();
    // Turns an id into its slot, or null when it is empty, out of range or stale. Index 0 means no
    // mesh, so id {3, 1} reads meshes[2]; once that mesh is destroyed the slot is at generation 2
    // and the old id finds nothing.
    const MeshSlot* Slot(MeshId id) const {
        if (id.index == 0 || id.index > meshes.size()) return nullptr;
        const MeshSlot& s = meshes[id.index - 1];
        return s.alive && s.generation == id.generation ? &s : nullptr;
    }
    void BindInstances(const MeshSlot& mesh, std::uint32_t first) const;
    void Stream(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes);
};

// Builds the programs, the vertex layouts and the shadow map. A failure returns at once with
// `error` set and leaves what was made so far to Release.
bool Renderer::Impl::Init(std::string& error) {
    using namespace gl::shaders;
    // The variants a plain lit frame uses, so a broken scene program shows at creation.
    if (!SceneVariant(1 | 2, error) || !SceneVariant(0, error)) return false;
    shadow = gl::BuildProgram("shadow", kShadowVertex, kShadowFragment, error);
    if (!shadow) return false;
    outline = gl::BuildProgram("outline", kOutlineVertex, kOutlineFragment, error);
    if (!outline) return false;
    particle = gl::BuildProgram("particle", kParticleVertex, kParticleFragment, error);
    if (!particle) return false;
    copy = gl::BuildProgram("copy", kFullscreenVertex, kCopyFragment, error);
    if (!copy) return false;
    blur = gl::BuildProgram("blur", kFullscreenVertex, kBlurFragment, error);
    if (!blur) return false;
    // The variant a plain frame uses, so a broken final pass shows at creation.
    if (!CompositeVariant(1 | 4, error)) return false;

    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    shadowViewProj = u(shadow, "uViewProj");
    outlineViewProj = u(outline, "uViewProj");
    outlineViewport = u(outline, "uViewport");
    particleViewProj = u(particle, "uViewProj");
    particleRight = u(particle, "uCamRight");
    particleUp = u(particle, "uCamUp");
    particleSprite = u(particle, "uSprite");
    copySource = u(copy, "uSource");
    blurSource = u(blur, "uSource");
    blurStep = u(blur, "uStep");

    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &particleBuffer);
    // The core profile refuses to draw without a vertex array bound, so passes that draw a
    // fullscreen triangle with no vertex data bind this empty one.
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    constexpr GLsizei ps = sizeof(ParticleInstance);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(0));
    // A divisor of 1 advances the attribute per quad and not per corner. No attribute varies per
    // vertex here, so the four corners of a quad differ by vertex number alone.
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(32));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    // Shadow map: hardware depth comparison, bilinear, so each tap is already a 2x2 filter.
    int s = std::max(options.shadowMapSize, 256);
    // Written back because the shadow pass's viewport, the box fitting and the texel size all read
    // the option and must agree with the texture.
    options.shadowMapSize = s;
    shadowMap = MakeTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, s, s,
                            GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    // This framebuffer has no colour attachment, so drawing and reading colour are turned off;
    // otherwise GL 3.3 would call it incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow-map framebuffer is incomplete";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Returns the cached program for these bits or builds it. Clearing the shadow bit for unlit items
// folds equal programs together: bits 6 (shadows and fog, not lit) become 4. A failed build leaves
// program at 0, so the next call tries again.
const Renderer::Impl::Scene* Renderer::Impl::SceneVariant(int bits, std::string& error) {
    if (!(bits & 1)) bits &= ~2;  // unlit items take no shadow
    Scene& c = scenes[bits & 7];
    if (c.program) return &c;
    // GLSL wants #version before anything else, so the version and the switches are put in front
    // of the shared source.
    std::string defines = std::string("#version 330 core\n#define LIT ") + ((bits & 1) ? "1" : "0") +
                          "\n#define SHADOWS " + ((bits & 2) ? "1" : "0") + "\n#define FOG " +
                          ((bits & 4) ? "1" : "0") + "\n";
    std::string vs = defines + gl::shaders::kSceneVertex, fs = defines + gl::shaders::kSceneFragment;
    std::string name = "scene " + std::to_string(bits & 7);
    c.program = gl::BuildProgram(name.c_str(), vs.c_str(), fs.c_str(), error);
    if (!c.program) return nullptr;
    auto u = [&](const char* n) { return glGetUniformLocation(c.program, n); };
    c.viewProj = u("uViewProj");
    c.toSun = u("uToSun");
    c.sunColor = u("uSunColor");
    c.ambient = u("uAmbient");
    c.cameraPos = u("uCameraPos");
    c.fog = u("uFog");
    c.fogColor = u("uFogColor");
    c.lightViewProj = u("uLightViewProj");
    c.shadowMap = u("uShadowMap");
    c.shadow = u("uShadow");
    c.shadowFade = u("uShadowFade");
    return &c;
}

// Works like SceneVariant with four switches. Smoothing at scene size, for example, asks for 1 | 4
// | 8 and is built as "composite 13".
const Renderer::Impl::Composite* Renderer::Impl::CompositeVariant(int bits, std::string& error) {
    Composite& c = composites[bits & 15];
    if (c.program) return &c;
    std::string source = std::string("#version 330 core\n#define ANTIALIAS ") + ((bits & 1) ? "1" : "0") +
                         "\n#define DOF " + ((bits & 2) ? "1" : "0") + "\n#define EXACT " + ((bits & 4) ? "1" : "0") +
                         "\n#define SMOOTH_ONLY " + ((bits & 8) ? "1" : "0") + "\n" + gl::shaders::kCompositeFragment;
    std::string name = "composite " + std::to_string(bits & 15);
    c.program = gl::BuildProgram(name.c_str(), gl::shaders::kFullscreenVertex, source.c_str(), error);
    if (!c.program) return nullptr;
    auto u = [&](const char* n) { return glGetUniformLocation(c.program, n); };
    c.scene = u("uScene");
    c.blur = u("uBlur");
    c.depth = u("uDepth");
    c.lens = u("uLens");
    c.clip = u("uClip");
    c.texel = u("uTexel");
    c.blurTexel = u("uBlurTexel");
    c.saturation = u("uSaturation");
    c.last = u("uLast");
    return &c;
}

// Deletes whatever is sized to the frame and zeroes the names, so that EnsureTargets rebuilds them
// and the smoothing target is made anew at the right size when next needed. GL ignores the name 0
// in a delete call.
void Renderer::Impl::DestroyTargets() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (sceneDepth) glDeleteTextures(1, &sceneDepth);
    if (halfFbo) glDeleteFramebuffers(1, &halfFbo);
    if (halfColor) glDeleteTextures(1, &halfColor);
    if (smoothFbo) glDeleteFramebuffers(1, &smoothFbo);
    if (smoothColor) glDeleteTextures(1, &smoothColor);
    smoothFbo = smoothColor = 0;
    glDeleteFramebuffers(2, quarterFbo);
    glDeleteTextures(2, quarterColor);
    sceneFbo = sceneColor = sceneDepth = halfFbo = halfColor = 0;
    quarterFbo[0] = quarterFbo[1] = quarterColor[0] = quarterColor[1] = 0;
    targetSize = {};
}

// Reallocates only when the size changed, so a steady render scale costs nothing here and one that
// varies rebuilds every target at each change.
void Renderer::Impl::EnsureTargets(PixelSize size) {
    if (size == targetSize && sceneFbo) return;
    DestroyTargets();
    targetSize = size;
    sceneColor = MakeTexture(kColourFormat, GL_RGBA, GL_HALF_FLOAT, size.width, size.height, GL_LINEAR);
    // Carries stencil as well as depth: outlines need the stencil, and the final pass samples the
    // depth, unfiltered, for depth of field.
    sceneDepth = MakeTexture(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                             size.width, size.height, GL_NEAREST);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, sceneDepth, 0);
    auto colourTarget = [](GLuint& fbo, GLuint& tex, PixelSize s) {
        tex = MakeTexture(kColourFormat, GL_RGBA, GL_HALF_FLOAT, s.width, s.height, GL_LINEAR);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    };
    colourTarget(halfFbo, halfColor, Half(size));
    for (int i = 0; i < 2; ++i) colourTarget(quarterFbo[i], quarterColor[i], Quarter(size));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto texels = [](PixelSize s) { return static_cast<std::size_t>(s.width) * s.height; };
    std::size_t shadowTexels = static_cast<std::size_t>(options.shadowMapSize) * options.shadowMapSize;
    // Half-float colour (8 bytes), depth-stencil (4), the blur chain, the shadow map (4).
    stats.targetBytes = texels(size) * (8 + 4) + texels(Half(size)) * 8 +
                        2 * texels(Quarter(size)) * 8 + shadowTexels * 4;
}

void Renderer::Impl::Release() {
    // Without a current context (the display closed first) GL calls would abort; the
    // driver already freed everything with the context.
    if (!SDL_GL_GetCurrentContext()) return;
    DestroyTargets();
    for (MeshSlot& m : meshes)
        if (m.alive) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
    meshes.clear();
    GLuint programs[] = {shadow, outline, particle, copy, blur};
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
    for (Scene& c : scenes)
        if (c.program) glDeleteProgram(c.program);
    for (Composite& c : composites)
        if (c.program) glDeleteProgram(c.program);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    if (particleBuffer) glDeleteBuffers(1, &particleBuffer);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (particleVao) glDeleteVertexArrays(1, &particleVao);
}

// Uploads a frame's data into a buffer and leaves that buffer bound. After a frame of 100
// instances (11,200 bytes), one of 40 still allocates 11,200 and fills the first 4,480. With no
// data the storage is renewed and nothing is copied.
void Renderer::Impl::Stream(GLuint buffer, std::size_t& capacity, const void* data,
                            std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Orphan the old storage every frame so the driver never waits for last frame's draws.
    capacity = std::max(capacity, bytes);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Leaves the mesh's vertex array bound, ready for the draw call. A batch starting at instance 10
// has base 1120: its matrix columns are read from 1120, 1136, 1152 and 1168, its colour from 1184,
// its emissive from 1200 and its outline from 1216. CreateMesh has already enabled these
// attributes and set their divisors.
void Renderer::Impl::BindInstances(const MeshSlot& mesh, std::uint32_t first) const {
    // GL 3.3 has no base instance: point the instance attributes at the batch instead.
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    constexpr GLsizei stride = sizeof(Instance);
    auto base = static_cast<std::uintptr_t>(first) * stride;
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + c * 16));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 64));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 80));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 96));
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() { impl_->Release(); }

// Options are set before Init, which reads the shadow map size, and meshes come after Init because
// CreateMesh binds the instance buffer made there. On failure the result carries an error and no
// renderer, and the half-built one is destroyed on return.
RendererCreateResult Renderer::Create(const RendererOptions& options) {
    RendererCreateResult r;
    std::unique_ptr<Renderer> renderer(new Renderer());
    renderer->impl_->options = options;
    if (!renderer->impl_->Init(r.error)) return r;
    for (int i = 0; i < kPrimitiveShapeCount; ++i) {
        std::string error;
        auto shape = static_cast<PrimitiveShape>(i);
        MeshId id = renderer->CreateMesh(MakePrimitive(shape), &error);
        if (!error.empty()) {
            r.error = "built-in mesh " + std::to_string(i) + ": " + error;
            return r;
        }
        renderer->impl_->primitives.ids[i] = id;
        if (shape != PrimitiveShape::Box && shape != PrimitiveShape::Plane) {
            // Proxies are never handed out, so they cannot be destroyed behind the primitive.
            MeshId proxy = renderer->CreateMesh(MakePrimitiveShadowProxy(shape), &error);
            // The slot is looked up by index again, since creating the proxy may have moved the
            // mesh table. If a proxy cannot be made, the shape casts its shadow with its own mesh.
            if (proxy.Valid()) renderer->impl_->meshes[id.index - 1].shadowProxy = proxy.index - 1;
        }
    }
    r.renderer = std::move(renderer);
    return r;
}

// Checks the data before it takes a slot or makes any GL object, so a refused mesh changes nothing
// and returns an invalid id with the reason in `error`, if given.
MeshId Renderer::CreateMesh(const MeshData& mesh, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return MeshId{};
    };
    if (mesh.Empty() || mesh.indices.size() % 3 != 0)
        return fail("a mesh needs whole triangles, got " + std::to_string(mesh.indices.size()) +
                    " indices");
    if (mesh.normals.size() != mesh.positions.size())
        return fail("a mesh needs one normal per position (" +
                    std::to_string(mesh.positions.size()) + " positions, " +
                    std::to_string(mesh.normals.size()) + " normals)");
    // An index past the end would make the GPU read outside the vertex buffer, so the whole mesh
    // is refused.
    for (std::uint32_t i : mesh.indices)
        if (i >= mesh.positions.size())
            return fail("mesh index " + std::to_string(i) + " is past the " +
                        std::to_string(mesh.positions.size()) + " vertices");

    std::vector<Vec3> welded = WeldedNormals(mesh);
    std::vector<float> v;
    v.reserve(mesh.positions.size() * kVertexFloats);
    float radius = 0;
    Vec3 lo = mesh.positions[0], hi = mesh.positions[0];
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        Vec3 p = mesh.positions[i], n = mesh.normals[i].normalized(), w = welded[i];
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, w.x, w.y, w.z});
        // For the 1 × 1 × 1 box the farthest corner is (0.5, 0.5, 0.5), which gives a radius of
        // about 0.866.
        radius = std::max(radius, p.length());
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }

    std::uint32_t slotIndex;
    if (!impl_->freeSlots.empty()) {
        // A reused slot keeps the generation that DestroyMesh raised, so ids of the former mesh
        // stay dead.
        slotIndex = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        slotIndex = static_cast<std::uint32_t>(impl_->meshes.size());
        impl_->meshes.emplace_back();
    }
    MeshSlot& s = impl_->meshes[slotIndex];
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ibo);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
    constexpr GLsizei stride = kVertexFloats * sizeof(float);
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        // Position, normal and welded normal lie at bytes 0, 12 and 24 of each 36-byte vertex.
        glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(a) * 12));
    }
    // The index buffer binding is part of the vertex array, so it has to be made while this array
    // is bound; draw calls then need no index buffer of their own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->instanceBuffer);
    // Only the enabling and the divisors are fixed here. Where the data starts depends on the
    // batch, so BindInstances sets the pointers before each draw.
    for (GLuint a = 3; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    s.indexCount = static_cast<GLsizei>(mesh.indices.size());
    s.radius = radius;
    s.lo = lo;
    s.hi = hi;
    s.bytes = v.size() * sizeof(float) + mesh.indices.size() * sizeof(std::uint32_t);
    s.alive = true;
    impl_->stats.meshBytes += s.bytes;
    // The index is shifted by one so that 0 can stand for no mesh.
    return {slotIndex + 1, s.generation};
}

// A stale or empty id does nothing, so destroying a mesh twice is harmless. Resetting the slot
// clears `alive`, while the raised generation is carried over to invalidate all ids handed out for
// the old mesh.
void Renderer::DestroyMesh(MeshId id) {
    if (!impl_->Slot(id)) return;
    MeshSlot& s = impl_->meshes[id.index - 1];
    glDeleteVertexArrays(1, &s.vao);
    glDeleteBuffers(1, &s.vbo);
    glDeleteBuffers(1, &s.ibo);
    impl_->stats.meshBytes -= s.bytes;
    std::uint32_t generation = s.generation + 1;
    s = MeshSlot{};
    s.generation = generation;
    impl_->freeSlots.push_back(id.index - 1);
}

bool Renderer::MeshAlive(MeshId id) const { return impl_->Slot(id) != nullptr; }

float Renderer::MeshRadius(MeshId id) const {
    const MeshSlot* s = impl_->Slot(id);
    return s ? s->radius : 0;
}

const PrimitiveMeshes& Renderer::Primitives() const { return impl_->primitives; }
const RenderStats& Renderer::Stats() const { return impl_->stats; }

void Renderer::SetOverlay(std::function<void(PixelSize)> overlay) {
    impl_->overlay = std::move(overlay);
}

// Draws one frame into the back buffer without presenting it. The first half works on the CPU,
// culling, sorting and filling the instance list; the second half issues the passes. Items whose
// mesh id is not alive are counted in itemsSkipped and left out.
void Renderer::Render(const FrameDesc& f, PixelSize drawable) {
    Impl& m = *impl_;
    RenderStats& st = m.stats;
    st.drawCalls = st.shadowDrawCalls = st.sceneDrawCalls = st.outlineDrawCalls = 0;
    st.particleDrawCalls = st.postDrawCalls = st.itemsDrawn = st.itemsSkipped = st.particles = 0;
    st.itemsSubmitted = static_cast<int>(f.items.size());
    drawable.width = std::max(drawable.width, 1);
    drawable.height = std::max(drawable.height, 1);
    m.drawableSize = drawable;
    // The 3D pass may run below the output resolution; the final pass scales it up.
    const float renderScale = std::clamp(f.renderScale, 0.25f, 1.0f);
    // Rounded to the nearest pixel and kept at one or more: a width of 1281 at scale 0.5 is 640.5
    // and becomes 641.
    const PixelSize inner{std::max(1, static_cast<int>(std::lround(static_cast<float>(drawable.width) * renderScale))),
                          std::max(1, static_cast<int>(std::lround(static_cast<float>(drawable.height) * renderScale)))};
    m.EnsureTargets(inner);
    // Canvas units to pixels of the 3D targets.
    const float innerPerCanvas = CanvasMapping::ForDrawable(static_cast<float>(drawable.width),
                                                            static_cast<float>(drawable.height)).scale *
                                 static_cast<float>(inner.width) / static_cast<float>(drawable.width);

    // Taken from the drawable and not from the inner size, whose rounding would slightly stretch
    // the picture.
    const float aspect = static_cast<float>(drawable.width) / static_cast<float>(drawable.height);
    const CameraView& cam = f.camera;
    const Mat4 view = cam.ViewMatrix();
    const Mat4 viewProj = cam.ProjectionMatrix(aspect) * view;
    Plane viewPlanes[6];
    FrustumPlanes(viewProj, viewPlanes);

    const DirectionalLight& sun = f.sun;
    Vec3 lightDir = sun.direction.normalized();
    // A direction of zero length cannot be normalised to a unit vector; the sun then shines
    // straight down.
    if (lightDir.lengthSquared() < 0.5f) lightDir = {0, -1, 0};
    const bool shadows = sun.shadows && sun.shadowStrength > 0;
    Mat4 lightViewProj;
    Plane lightPlanes[6];
    float shadowTexelUv = 1.0f / static_cast<float>(m.options.shadowMapSize);
    float shadowTexelWorld = 0;

    // --- Sort the items into batches: opaque by (outlined, shading, mesh), blended back to
    // front, shadow casters by mesh. Keys carry the item index; instances are then written
    // in key order so each batch is one contiguous run.
    m.keys.clear();
    m.instances.clear();
    m.opaque.clear();
    m.blended.clear();
    m.casters.clear();
    std::vector<std::uint32_t> casterItems;
    const Vec3 fwd = cam.Forward();
    std::vector<std::pair<float, std::uint32_t>> blendOrder;
    // Visible items that take shadows bound the shadow box; possible casters are sorted out
    // once it is known.
    WorldBounds receivers;
    m.candidates.clear();
    for (std::uint32_t i = 0; i < f.items.size(); ++i) {
        const DrawItem& it = f.items[i];
        const MeshSlot* slot = m.Slot(it.mesh);
        if (!slot) {
            ++st.itemsSkipped;
            continue;
        }
        Vec3 c = Translation(it.model);
        float r = slot->radius * MaxScale(it.model);
        // Comes before the camera test because an item out of view can still throw its shadow into
        // view. Items less than half opaque cast none.
        if (shadows && it.material.castShadows && it.color.a >= 0.5f) m.candidates.push_back({i, r});
        // The sphere is centred on the item's origin, which fits because the mesh radius is
        // measured from there.
        if (!SphereVisible(viewPlanes, c, r)) continue;
        ++st.itemsDrawn;
        if (shadows && it.material.receiveShadows && it.material.shading == Shading::Lit)
            AddTransformedBox(receivers, it.model, slot->lo, slot->hi);
        if (it.color.a < 1.0f) {
            // Blended items are ordered by the depth of their centre along the view direction, not
            // by distance from the camera.
            blendOrder.push_back({Dot(c - cam.position, fwd), i});
            continue;
        }
        // Inside a batch, nearest first by the item's far extent (centre depth plus radius):
        // the software rasteriser tests depth before shading, so what is hidden behind an
        // earlier item costs almost nothing, and big flat items (a ground under a yard) go
        // after the small ones lying on them.
        std::uint64_t key = (static_cast<std::uint64_t>(it.outline.Enabled()) << 63) |
                            (static_cast<std::uint64_t>(it.material.shading == Shading::Lit) << 62) |
                            (static_cast<std::uint64_t>((it.mesh.index - 1) & 0x3FFFFFFFu) << 32) |
                            DepthKey(Dot(c - cam.position, fwd) + r);
        m.keys.push_back({key, i});
    }
    // Has to follow the loop, as the box is fitted around all visible receivers. Casters are then
    // kept only if they touch the light's own volume.
    if (shadows) {
        // The shadow box: what the camera sees of the receivers, seen from the sun.
        ShadowBox box = FitShadowBox(cam, aspect, sun.shadowDistance, lightDir, receivers,
                                     m.options.shadowMapSize);
        lightViewProj = box.viewProj;
        shadowTexelWorld = box.texelWorld;
        FrustumPlanes(lightViewProj, lightPlanes);
        for (auto [i, r] : m.candidates)
            if (SphereVisible(lightPlanes, Translation(f.items[i].model), r)) casterItems.push_back(i);
    }
    // Equal keys fall back to the item index, which keeps the order the same from frame to frame.
    std::sort(m.keys.begin(), m.keys.end());
    std::sort(blendOrder.begin(), blendOrder.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // The slot whose mesh is drawn into the shadow map: the coarse proxy if there is one, else the
    // mesh itself. Sorting by it puts equal casters next to each other for batching.
    auto casterSlot = [&](std::uint32_t item) {
        std::uint32_t slot = f.items[item].mesh.index - 1;
        std::uint32_t proxy = m.meshes[slot].shadowProxy;
        return proxy != ~0u ? proxy : slot;
    };
    std::sort(casterItems.begin(), casterItems.end(),
              [&](std::uint32_t a, std::uint32_t b) { return casterSlot(a) < casterSlot(b); });

    auto pushInstance = [&](const DrawItem& it) {
        // The same layout serves all mesh passes, so a caster carries a colour and outline that
        // its pass has no use for.
        Instance in;
        ToFloats(it.model, in.model);
        in.color[0] = it.color.r; in.color[1] = it.color.g; in.color[2] = it.color.b;
        in.color[3] = std::clamp(it.color.a, 0.0f, 1.0f);
        in.emissive[0] = it.material.emissive.r; in.emissive[1] = it.material.emissive.g;
        in.emissive[2] = it.material.emissive.b;
        in.emissive[3] = it.material.receiveShadows ? 1.0f : 0.0f;
        in.outline[0] = it.outline.color.r; in.outline[1] = it.outline.color.g;
        in.outline[2] = it.outline.color.b;
        // Widths are given in canvas units; the shader gets pixels of the 3D target, so an outline
        // keeps its look when the render scale drops.
        in.outline[3] = it.outline.width * innerPerCanvas;
        m.instances.push_back(in);
    };
    // Extends the last batch when the item shares its mesh and state and directly follows its
    // instances, else starts a new one. Meshes A, A, B give {A, first 0, count 2} and {B, first 2,
    // count 1}. Blended items in the order A, B, A need three batches, since their depth order
    // must hold.
    auto appendBatch = [&](std::vector<Batch>& list, const DrawItem& it) {
        std::uint32_t slot = it.mesh.index - 1;
        bool lit = it.material.shading == Shading::Lit;
        bool outlined = it.outline.Enabled();
        auto at = static_cast<std::uint32_t>(m.instances.size());
        if (!list.empty() && list.back().mesh == slot && list.back().lit == lit &&
            list.back().outlined == outlined && list.back().first + list.back().count == at)
            ++list.back().count;
        else
            list.push_back({slot, lit, outlined, at, 1});
        pushInstance(it);
    };
    // All three lists index one instance array, so they are filled one after another and uploaded
    // together once the last is complete.
    for (auto& [key, i] : m.keys) appendBatch(m.opaque, f.items[i]);
    for (auto& [depth, i] : blendOrder) appendBatch(m.blended, f.items[i]);
    for (std::uint32_t i : casterItems) {
        // Casters batch by mesh alone.
        const DrawItem& it = f.items[i];
        std::uint32_t slot = casterSlot(i);
        auto at = static_cast<std::uint32_t>(m.instances.size());
        if (!m.casters.empty() && m.casters.back().mesh == slot)
            ++m.casters.back().count;
        else
            m.casters.push_back({slot, true, false, at, 1});
        pushInstance(it);
    }
    m.Stream(m.instanceBuffer, m.instanceCapacity, m.instances.data(),
             m.instances.size() * sizeof(Instance));

    auto drawBatch = [&](const Batch& b, int& counter) {
        const MeshSlot& mesh = m.meshes[b.mesh];
        m.BindInstances(mesh, b.first);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++counter;
    };

    // Fixed state for the whole frame; passes below change only what they must.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFrontFace(GL_CW);  // our outward winding, seen through a left-handed projection
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    // The colour targets hold linear light in half floats; only the final pass encodes sRGB.

    // --- Shadow pass.
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
        glViewport(0, 0, m.options.shadowMapSize, m.options.shadowMapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes stored depths away from the light, by 1.5 times the slope plus 3 of the smallest
        // depth steps, so that surfaces do not shadow themselves.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(m.shadow);
        glUniformMatrix4fv(m.shadowViewProj, 1, GL_FALSE, &lightViewProj.m[0][0]);
        for (const Batch& b : m.casters) drawBatch(b, st.shadowDrawCalls);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // --- Scene pass into the linear half-float target.
    glBindFramebuffer(GL_FRAMEBUFFER, m.sceneFbo);
    glViewport(0, 0, inner.width, inner.height);
    // Alpha: the sky's brightness for the final pass's edge smoothing (kSceneFragment).
    glClearColor(f.sky.r, f.sky.g, f.sky.b,
                 std::sqrt(std::max(0.2126f * f.sky.r + 0.7152f * f.sky.g + 0.0722f * f.sky.b, 0.0f)));
    // Zero means no outlined item here; the scene pass writes 1 where an outlined item shows.
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The lit and unlit programs of this frame, their uniforms set when first bound.
    std::string sceneError;
    const int fogBit = f.fog.enabled ? 4 : 0;
    // Both programs are fetched before anything is drawn, so a batch further down can count on its
    // program being there.
    const Impl::Scene* scenePrograms[2] = {m.SceneVariant(fogBit, sceneError),
                                           m.SceneVariant(1 | (shadows ? 2 : 0) | fogBit, sceneError)};
    if (!scenePrograms[0] || !scenePrograms[1]) {
        // Built at creation for the common case; a variant failing later is a driver fault.
        static bool reported = false;
        if (!reported) SDL_LogError(SDL_LOG_CATEGORY_RENDER, "%s", sceneError.c_str());
        reported = true;
        return;
    }
    bool sceneUniformsSet[2] = {false, false};
    // Uniform values belong to the program and survive a switch to another, so each of the two is
    // filled on first use in a frame and merely bound after that.
    auto useScene = [&](int lit) {
        const Impl::Scene& p = *scenePrograms[lit];
        glUseProgram(p.program);
        if (sceneUniformsSet[lit]) return;
        sceneUniformsSet[lit] = true;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj.m[0][0]);
        Vec3 toSun = -lightDir;
        glUniform3f(p.toSun, toSun.x, toSun.y, toSun.z);
        glUniform3f(p.sunColor, sun.color.r * sun.intensity, sun.color.g * sun.intensity,
                    sun.color.b * sun.intensity);
        glUniform3f(p.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
        glUniform3f(p.cameraPos, cam.position.x, cam.position.y, cam.position.z);
        // The shader gets the start and the inverse of the span: fog from 10 to 60 gives 1/50 =
        // 0.02 per unit. The lower limit avoids a division by zero when start and end meet.
        float fogSpan = std::max(f.fog.end - f.fog.start, 1e-3f);
        glUniform4f(p.fog, f.fog.start, 1.0f / fogSpan, 0, 0);
        glUniform3f(p.fogColor, f.fog.color.r, f.fog.color.g, f.fog.color.b);
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, &lightViewProj.m[0][0]);
        glUniform1i(p.shadowMap, 0);
        glUniform4f(p.shadow, 0, std::clamp(sun.shadowStrength, 0.0f, 1.0f), shadowTexelUv,
                    shadowTexelWorld * 1.5f);
        // Shadows fade over the last fifth of their distance. At 50 the fade starts at 40 and runs
        // at 1/10 per unit.
        float fadeStart = sun.shadowDistance * 0.8f;
        glUniform2f(p.shadowFade, fadeStart, 1.0f / std::max(sun.shadowDistance * 0.2f, 1e-3f));
    };
    glActiveTexture(GL_TEXTURE0);
    // Bound only now that the shadow pass has finished; sampling a texture while drawing into it
    // is undefined in GL.
    glBindTexture(GL_TEXTURE_2D, m.shadowMap);

    int litState = -1;
    bool stencilOn = false;
    // Draws a list in order and touches GL state only where two neighbouring batches differ.
    // Opaque batches are sorted with outlined ones last, so the stencil is switched on at most
    // once for them.
    auto sceneBatches = [&](const std::vector<Batch>& list) {
        for (const Batch& b : list) {
            if ((b.lit ? 1 : 0) != litState) {  // -1 at the start: always set once
                litState = b.lit ? 1 : 0;
                useScene(litState);
            }
            if (b.outlined != stencilOn) {
                // Outlined items mark the stencil; the outline pass draws only outside it.
                stencilOn = b.outlined;
                if (stencilOn) {
                    glEnable(GL_STENCIL_TEST);
                    glStencilFunc(GL_ALWAYS, 1, 0xFF);
                    // Writes 1 only where the depth test passes too, so parts of an outlined item
                    // hidden at that moment leave no mark.
                    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                } else {
                    glDisable(GL_STENCIL_TEST);
                }
            }
            drawBatch(b, st.sceneDrawCalls);
        }
    };
    sceneBatches(m.opaque);

    // --- Outlines: the welded hull pushed out in screen space, where the stencil is clear.
    bool anyOutline = std::any_of(m.opaque.begin(), m.opaque.end(),
                                  [](const Batch& b) { return b.outlined; });
    if (anyOutline) {
        glEnable(GL_STENCIL_TEST);
        // Passes where the stencil is not 1, which leaves just the rim that sticks out past the
        // item. Depth is still tested but not written, so nearer geometry covers an outline and
        // the outline blocks nothing drawn later.
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(m.outline);
        glUniformMatrix4fv(m.outlineViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
        glUniform2f(m.outlineViewport, static_cast<float>(inner.width), static_cast<float>(inner.height));
        for (const Batch& b : m.opaque)
            if (b.outlined) drawBatch(b, st.outlineDrawCalls);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        litState = -1;  // the next scene batch binds its program again
    }
    glDisable(GL_STENCIL_TEST);
    stencilOn = false;

    // --- Blended items, back to front.
    if (!m.blended.empty()) {
        glEnable(GL_BLEND);
        // Colour only: the target's alpha keeps the brightness of what lies below.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        // Blended items are still hidden by opaque ones in front, but write no depth, so they do
        // not cut out others or particles behind them.
        glDepthMask(GL_FALSE);
        // Clears the flag so that sceneBatches leaves the stencil alone; outlines are drawn from
        // the opaque list, which was done above.
        for (Batch& b : m.blended) b.outlined = false;
        sceneBatches(m.blended);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // --- Particles: camera-facing quads, alpha ones sorted back to front, additive ones after.
    m.quads.clear();
    m.particleData.clear();
    struct Run { ParticleBlend blend; ParticleSprite sprite; std::uint32_t first, count; };
    std::vector<Run> runs;
    // Collects quads in four groups, alpha before additive and by sprite within each, and appends
    // them to one array. Each group that is not empty becomes a run with its own draw call.
    // Sorting works within a group, across all emitters that feed it.
    for (int pass = 0; pass < 2; ++pass) {
        ParticleBlend blend = pass == 0 ? ParticleBlend::Alpha : ParticleBlend::Additive;
        for (int sprite = 0; sprite < 2; ++sprite) {
            m.quads.clear();
            for (const ParticleEmitter* e : f.particles)
                if (e && e->Settings().blend == blend &&
                    static_cast<int>(e->Settings().sprite) == sprite)
                    e->AppendQuads(m.quads);
            if (m.quads.empty()) continue;
            m.particleOrder.clear();
            for (std::uint32_t q = 0; q < m.quads.size(); ++q)
                m.particleOrder.push_back({Dot(m.quads[q].position - cam.position, fwd), q});
            // Additive light adds up the same in any order, so only alpha quads pay for the sort.
            if (blend == ParticleBlend::Alpha)
                std::sort(m.particleOrder.begin(), m.particleOrder.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
            auto first = static_cast<std::uint32_t>(m.particleData.size());
            for (auto& [depth, q] : m.particleOrder) {
                // Drops quads whose centre lies in front of the near plane, which also takes out
                // those behind the camera.
                if (depth < cam.nearClip) continue;
                const ParticleQuad& p = m.quads[q];
                m.particleData.push_back({{p.position.x, p.position.y, p.position.z, p.size},
                                          {p.color.r, p.color.g, p.color.b, p.color.a},
                                          p.rotation * kDegToRad});
            }
            auto count = static_cast<std::uint32_t>(m.particleData.size()) - first;
            if (count) runs.push_back({blend, static_cast<ParticleSprite>(sprite), first, count});
        }
    }
    st.particles = static_cast<int>(m.particleData.size());
    if (!runs.empty()) {
        m.Stream(m.particleBuffer, m.particleCapacity, m.particleData.data(),
                 m.particleData.size() * sizeof(ParticleInstance));
        glUseProgram(m.particle);
        glUniformMatrix4fv(m.particleViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
        Vec3 right = cam.rotation * Vec3::right(), up = cam.rotation * Vec3::up();
        glUniform3f(m.particleRight, right.x, right.y, right.z);
        glUniform3f(m.particleUp, up.x, up.y, up.z);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        // The quads are built from the camera's right and up vectors, so they have no back side to
        // cull.
        glDisable(GL_CULL_FACE);
        glBindVertexArray(m.particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, m.particleBuffer);
        constexpr GLsizei ps = sizeof(ParticleInstance);
        for (const Run& r : runs) {
            glBlendFuncSeparate(GL_SRC_ALPHA, r.blend == ParticleBlend::Alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE,
                                GL_ZERO, GL_ONE);
            glUniform1i(m.particleSprite, static_cast<int>(r.sprite));
            // Moves the attribute pointers to the run, as BindInstances does for meshes: a run
            // starting at quad 100 begins at byte 3600.
            auto base = static_cast<std::uintptr_t>(r.first) * ps;
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(base));
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(base + 16));
            glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(base + 32));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(r.count));
            ++st.particleDrawCalls;
        }
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // --- Post: optional depth-of-field blur at quarter resolution, then colour grading and
    // sRGB encoding into the back buffer.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(m.emptyVao);
    const DepthOfField& dof = f.post.depthOfField;
    float maxBlurPx = std::max(dof.maxBlur, 0.0f) * innerPerCanvas;
    // A blur below half a pixel would not show, so its passes are skipped. An aperture of zero is
    // ruled out too, as the lens formula divides by it.
    bool dofOn = dof.enabled && maxBlurPx >= 0.5f && dof.aperture > 0;
    if (dofOn) {
        // Down to a quarter in two bilinear halvings (a clean 4x4 average), then a separable
        // Gaussian whose 6 taps either side reach the blur radius.
        auto pass = [&](GLuint fbo, PixelSize size, GLuint source) {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, size.width, size.height);
            glBindTexture(GL_TEXTURE_2D, source);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++st.postDrawCalls;
        };
        PixelSize half = Half(inner), quarter = Quarter(inner);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(m.copy);
        glUniform1i(m.copySource, 0);
        pass(m.halfFbo, half, m.sceneColor);
        pass(m.quarterFbo[0], quarter, m.halfColor);
        glUseProgram(m.blur);
        glUniform1i(m.blurSource, 0);
        // A largest blur of 24 scene pixels is 6 at quarter size, so the 6 taps lie 1 pixel apart.
        float stepPx = maxBlurPx * 0.25f / 6.0f;  // quarter-resolution pixels per tap
        glUniform2f(m.blurStep, stepPx / static_cast<float>(quarter.width), 0);
        // Blurs across into target 1, then down and back into target 0, because a pass cannot read
        // the texture it writes. The result ends in quarterColor[0], the one the composite binds.
        pass(m.quarterFbo[1], quarter, m.quarterColor[0]);
        glUniform2f(m.blurStep, 0, stepPx / static_cast<float>(quarter.height));
        pass(m.quarterFbo[0], quarter, m.quarterColor[1]);
    }
    std::string compileError;
    const bool exact = inner == drawable;
    // Below the drawable's size, edges are smoothed at the scene's own size first; the final
    // pass then only scales up.
    GLuint finalSource = m.sceneColor;
    // Cleared once the separate smoothing has run. If that variant cannot be built, the flag stays
    // set and the final pass smooths instead.
    bool smoothInFinal = f.post.antialias;
    if (f.post.antialias && !exact) {
        const Impl::Composite* sp = m.CompositeVariant(1 | 4 | 8, compileError);
        if (sp) {
            // EnsureTargets drops this target whenever the size changes, so one that exists has
            // the current inner size.
            if (!m.smoothFbo) {
                m.smoothColor = MakeTexture(kColourFormat, GL_RGBA, GL_HALF_FLOAT, inner.width, inner.height, GL_LINEAR);
                glGenFramebuffers(1, &m.smoothFbo);
                glBindFramebuffer(GL_FRAMEBUFFER, m.smoothFbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m.smoothColor, 0);
                st.targetBytes += static_cast<std::size_t>(inner.width) * inner.height * 8;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, m.smoothFbo);
            glViewport(0, 0, inner.width, inner.height);
            glUseProgram(sp->program);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, m.sceneColor);
            glUniform1i(sp->scene, 0);
            glUniform2f(sp->texel, 1.0f / static_cast<float>(inner.width), 1.0f / static_cast<float>(inner.height));
            glUniform2i(sp->last, inner.width - 1, inner.height - 1);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++st.postDrawCalls;
            finalSource = m.smoothColor;
            smoothInFinal = false;
        }
    }
    // The back buffer is plain bytes: the composite pass encodes sRGB itself.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawable.width, drawable.height);
    // A plain frame at full size with smoothing and no depth of field asks for 1 | 4 = 5, the
    // variant Init has already built.
    const Impl::Composite* cp = m.CompositeVariant((smoothInFinal ? 1 : 0) | (dofOn ? 2 : 0) | (exact ? 4 : 0), compileError);
    if (!cp) {
        // Built at creation for the common case; a variant failing later is a driver fault.
        static bool reported = false;
        if (!reported) SDL_LogError(SDL_LOG_CATEGORY_RENDER, "%s", compileError.c_str());
        reported = true;
        return;
    }
    glUseProgram(cp->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, finalSource);
    glActiveTexture(GL_TEXTURE1);
    // Bound even without depth of field; that variant is compiled with DOF 0 and the texture's
    // content then plays no part.
    glBindTexture(GL_TEXTURE_2D, m.quarterColor[0]);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, m.sceneDepth);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(cp->scene, 0);
    glUniform1i(cp->blur, 1);
    glUniform1i(cp->depth, 2);
    if (dofOn) {
        // Thin lens: blur diameter on the frame = f² / (N (S - f)) · |z - S| / z, with the
        // frame 24 mm tall mapped onto the drawable's height.
        float focal = std::max(dof.focalLength, 1.0f) * 0.001f;
        // Keeps the focus distance beyond the focal length, so the difference in the divisor below
        // stays above zero.
        float focus = std::max(dof.focusDistance, focal * 1.05f);
        // A 50 mm lens at aperture 2.8 focused at 10 m gives 0.0025 / (2.8 × 9.95) / 0.024, about
        // 0.00374 of the frame height. On a target 1080 high, half of that is a radius of about 2
        // pixels.
        float lens = focal * focal / (dof.aperture * (focus - focal)) / 0.024f *
                     static_cast<float>(inner.height) * 0.5f;  // radius, not diameter
        glUniform3f(cp->lens, focus, lens, maxBlurPx);
    }
    glUniform2f(cp->clip, cam.nearClip, cam.farClip);
    glUniform2f(cp->texel, 1.0f / static_cast<float>(inner.width),
                1.0f / static_cast<float>(inner.height));
    PixelSize blurSize = Quarter(inner);
    glUniform2f(cp->blurTexel, 1.0f / static_cast<float>(blurSize.width),
                1.0f / static_cast<float>(blurSize.height));
    glUniform1f(cp->saturation, std::clamp(f.post.saturation, -1.0f, 1.0f));
    glUniform2i(cp->last, inner.width - 1, inner.height - 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++st.postDrawCalls;
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Counts the storage allocated for both streams, not the bytes filled this frame.
    st.streamBytes = m.instanceCapacity + m.particleCapacity;
    st.drawCalls = st.shadowDrawCalls + st.sceneDrawCalls + st.outlineDrawCalls +
                   st.particleDrawCalls + st.postDrawCalls;

    // Runs last and in drawable pixels, so it stays sharp whatever the render scale, and its draw
    // calls are not in the totals above. Depth testing, culling and blending are off when it
    // starts.
    if (m.overlay) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, drawable.width, drawable.height);
        m.overlay(drawable);
    }
}

// Copies the back buffer of the last Render. Call it before the window is presented, since GL
// leaves the back buffer undefined after a swap. Returns an empty image if nothing was rendered.
Image Renderer::ReadFrame() const {
    Image img;
    PixelSize s = impl_->drawableSize;
    if (s.width <= 0 || s.height <= 0) return img;
    img.width = s.width;
    img.height = s.height;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(s.width) * s.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows start at the bottom; ours at the top.
    img.pixels.resize(raw.size());
    std::size_t row = static_cast<std::size_t>(s.width) * 4;
    // Flips the rows while copying: with a height of 4, output row 0 comes from GL row 3 and
    // output row 3 from GL row 0.
    for (int y = 0; y < s.height; ++y)
        std::memcpy(&img.pixels[static_cast<std::size_t>(y) * row],
                    &raw[static_cast<std::size_t>(s.height - 1 - y) * row], row);
    return img;
}

// Does not draw by itself: it saves the frame that is already there and passes on the message of
// WritePng.
std::string Renderer::Screenshot(const std::string& path) const {
    Image img = ReadFrame();
    if (img.Empty()) return "cannot write " + path + ": nothing has been rendered yet";
    return WritePng(img, path);
}

}  // namespace engine
