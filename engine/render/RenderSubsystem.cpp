/*
 * Turns the state of a running world into one FrameDesc and has the renderer draw it. Collect
 * walks the objects once, appends draw items, emitters and outlines to member vectors, then fills
 * frame_ with spans over those vectors, so the result holds until the next Collect. Draw opens the
 * screen, makes its context current, installs a pending overlay, collects and renders. Render,
 * RenderImage and Screenshot all go through Draw and differ in what they do with the back buffer:
 * present it, read it back or write it to a file.
 */
#include "engine/render/RenderSubsystem.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/ConvexHull.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostVolume.h"

namespace engine {
namespace {

// Mixes towards the overlay by its alpha and keeps the alpha of `c`. With c.r = 0.2, overlay.r = 1
// and overlay.a = 0.5, the red becomes 0.2 + 0.8 × 0.5 = 0.6.
Color Painted(Color c, Color overlay) {
    float t = Clamp01(overlay.a);
    return {c.r + (overlay.r - c.r) * t, c.g + (overlay.g - c.g) * t, c.b + (overlay.b - c.b) * t, c.a};
}

// Takes the appearance by value, so the paint lands on a copy and the recipe shared by other
// characters keeps its colours.
CharacterAppearance PaintedAppearance(CharacterAppearance a, Color overlay) {
    if (overlay.a <= 0) return a;
    for (Color* c : {&a.skin, &a.shirt, &a.trousers, &a.shoes, &a.eyes, &a.hatColor, &a.hatBand, &a.batonColor, &a.belt})
        *c = Painted(*c, overlay);
    return a;
}

PrimitiveShape ShapeOf(MeshShape m) {
    switch (m) {
        case MeshShape::Sphere: return PrimitiveShape::Sphere;
        case MeshShape::Capsule: return PrimitiveShape::Capsule;
        case MeshShape::Cylinder: return PrimitiveShape::Cylinder;
        case MeshShape::Cone: return PrimitiveShape::Cone;
        case MeshShape::Plane: return PrimitiveShape::Plane;
        // Box lands here, and so would Convex, which MeshFor handles before it asks for a shape.
        default: return PrimitiveShape::Box;
    }
}

}  // namespace

RenderSubsystem::RenderSubsystem(Screen& screen) : screen_(screen) {}

void RenderSubsystem::SetOverlay(std::function<void(PixelSize)> overlay) {
    overlay_ = std::move(overlay);
    // The renderer may not exist until the screen opens, so the overlay is only stored here and
    // the next Draw hands it over.
    overlayInstalled_ = false;
}

CanvasMapping RenderSubsystem::Mapping() const {
    PixelSize s = screen_.DrawableSize();
    return CanvasMapping::ForDrawable(float(s.width), float(s.height));
}

MeshId RenderSubsystem::MeshFor(MeshRenderer& r) {
    Renderer* gl = screen_.renderer();
    // Returns before the hull cache is touched, so a hull asked for without a renderer is still
    // built once there is one.
    if (!gl) return {};
    if (r.mesh != MeshShape::Convex) return gl->Primitive(ShapeOf(r.mesh));
    // The key is the raw bytes of the points, so two lists share a hull when they hold the same
    // values in the same order.
    std::string key(r.points.size() * sizeof(Vec3), '\0');
    if (!r.points.empty()) std::memcpy(key.data(), r.points.data(), key.size());
    auto it = hulls_.find(key);
    if (it != hulls_.end()) return it->second;
    MeshId id;
    ConvexHullResult hull = MakeConvexHull(r.points);
    std::string error = hull.error;
    if (hull) id = gl->CreateMesh(hull.mesh, &error);
    if (!id.Valid()) {
        // Once per point list: the same broken mesh on many objects is one problem.
        World& w = r.gameObject().world();
        std::string line = w.PathOf(r.gameObject()) + ": MeshRenderer.points: " + error;
        spdlog::error("{}", line);
        w.errors().push_back(line);
    }
    // A failed hull is stored too, as an invalid id. That keeps later frames from building it and
    // reporting it again.
    hulls_[key] = id;
    return id;
}

// Appends one item even when its mesh id is invalid; the renderer then counts it as skipped. A
// material that is named but not found leaves the item with its default material and the
// component's own colour.
void RenderSubsystem::AddRenderer(MeshRenderer& r, const MaterialTable& materials) {
    DrawItem it;
    it.mesh = MeshFor(r);
    it.model = r.transform().localToWorld();
    Color c = r.color;
    const MaterialRecipe* m = r.material ? materials.Find(r.material.name) : nullptr;
    if (r.material && !m) {
        World& w = r.gameObject().world();
        // Each missing name is reported once in the life of this subsystem, with the path of the
        // first object that asked for it.
        if (std::find(missingMaterialsReported_.begin(), missingMaterialsReported_.end(), r.material.name) == missingMaterialsReported_.end()) {
            missingMaterialsReported_.push_back(r.material.name);
            std::string line = "looks/materials.json: " + w.PathOf(r.gameObject()) + ": MeshRenderer.material: no material named \"" +
                               r.material.name + "\"";
            spdlog::error("{}", line);
            w.errors().push_back(line);
        }
    }
    if (m) {
        // The component's colour tints the material channel by channel: 0.5 on the component and
        // 0.8 in the material give 0.4.
        c = {c.r * m->color.r, c.g * m->color.g, c.b * m->color.b, c.a * m->color.a};
        it.material.shading = m->unlit ? Shading::Unlit : Shading::Lit;
        it.material.emissive = m->emissive;
        it.material.castShadows = m->castShadows;
        it.material.receiveShadows = m->receiveShadows;
    }
    // Only transparent materials blend: an opaque one ignores the alpha it is given.
    if (!m || !m->transparent) c.a = 1;
    it.color = c;
    // Both the material and the component must allow a shadow; either one can switch it off.
    it.material.castShadows = it.material.castShadows && r.castShadows;
    it.material.receiveShadows = it.material.receiveShadows && r.receiveShadows;
    items_.push_back(it);
}

const FrameDesc& RenderSubsystem::Collect(World& w) {
    const TypeRegistry& types = Types();
    const TypeDesc* tMesh = types.Find<MeshRenderer>();
    const TypeDesc* tChar = types.Find<CharacterLook>();
    const TypeDesc* tParticles = types.Find<ParticleSystem>();
    const TypeDesc* tCamera = types.Find<Camera>();
    const TypeDesc* tLight = types.Find<Light>();
    const TypeDesc* tPost = types.Find<PostVolume>();
    const TypeDesc* tGrading = types.Find<ColorGrading>();
    const TypeDesc* tOutline = types.Find<Outline>();

    LoadResult materialErrors;
    std::shared_ptr<const MaterialTable> materials = LoadMaterialTable(w.project().contentDir, materialErrors);
    // The table's address is compared with the one seen last frame, so errors that come back with
    // the same cached table are not logged again each frame.
    if (!materialErrors.ok() && materialsReported_ != materials.get()) {
        for (const auto& e : materialErrors.errors) {
            spdlog::error("{}", e.Format());
            w.errors().push_back(e.Format());
        }
    }
    materialsReported_ = materials.get();

    items_.clear();
    itemObjects_.clear();
    particles_.clear();
    outlines_.clear();
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    Light* light = nullptr;
    PostVolume* post = nullptr;
    float grading = 0;
    const PrimitiveMeshes* meshes = screen_.renderer() ? &screen_.renderer()->Primitives() : nullptr;
    static const PrimitiveMeshes kNoMeshes{};

    w.ForEachObject(false, [&](GameObject& o) {
        const auto& comps = o.components();
        const std::size_t begin = items_.size();
        for (std::size_t k = 1; k < comps.size(); ++k) {
            Component* c = comps[k].get();
            if (!c->isActiveAndEnabled()) continue;
            // Types are matched by descriptor address, looked up once above, so the walk over each
            // component needs no string compare.
            const TypeDesc* t = &c->type();
            if (t == tMesh) {
                AddRenderer(static_cast<MeshRenderer&>(*c), *materials);
            } else if (t == tChar) {
                auto& look = static_cast<CharacterLook&>(*c);
                const CharacterRecipe* recipe = look.Recipe();
                if (!recipe) continue;
                const Transform& tr = o.transform();
                // Characters scale uniformly: the recipe's scale times the object's world Y scale.
                // A recipe scale of 1.1 on an object scaled 2 in Y gives 2.2, whatever X and Z
                // are.
                CharacterPlacement place{tr.position(), tr.rotation(), recipe->scale * tr.lossyScale().y};
                // BuildCharacter appends a varying number of items, so the start is remembered to
                // reach exactly those when shadows are off.
                std::size_t at = items_.size();
                BuildCharacter(meshes ? *meshes : kNoMeshes, PaintedAppearance(recipe->appearance, look.overlayColor),
                               look.CurrentPose(), place, items_);
                if (!look.castShadows)
                    for (std::size_t i = at; i < items_.size(); ++i) items_[i].material.castShadows = false;
            } else if (t == tParticles) {
                if (const ParticleEmitter* e = static_cast<ParticleSystem&>(*c).emitter()) particles_.push_back(e);
            } else if (t == tCamera) {
                auto* cam = static_cast<Camera*>(c);
                // The first active camera in walk order is the fallback; the first one tagged
                // MainCamera is preferred over it below.
                if (!first) first = cam;
                if (!tagged && o.tag == "MainCamera") tagged = cam;
            } else if (t == tLight) {
                if (!light) light = static_cast<Light*>(c);
            } else if (t == tPost) {
                if (!post) post = static_cast<PostVolume*>(c);
            } else if (t == tGrading) {
                // Every active ColorGrading adds up, whereas only the first light and the first
                // PostVolume found count.
                grading += static_cast<ColorGrading*>(c)->saturation;
            } else if (t == tOutline) {
                outlines_.push_back(static_cast<Outline*>(c));
            }
        }
        // The range is half open and covers what all components of this object added, which is how
        // outlines find their items without an object reference in each DrawItem.
        if (items_.size() > begin) itemObjects_.push_back({o.handle(), std::uint32_t(begin), std::uint32_t(items_.size())});
    });

    // Outlines reach every item their object and its descendants drew.
    if (!outlines_.empty()) {
        std::unordered_map<std::uint64_t, OutlineStyle> styles;
        for (Outline* ol : outlines_) {
            OutlineStyle s{ol->color, std::max(ol->width, 0.0f)};
            ol->gameObject().VisitTree(false, [&](const GameObject& g) {
                // Outlines nested in one tree: the inner one (visited later) wins.
                styles.insert_or_assign(g.handle().Packed(), s);
                return true;
            });
        }
        for (const ObjectItems& oi : itemObjects_) {
            auto it = styles.find(oi.object.Packed());
            if (it == styles.end()) continue;
            for (std::uint32_t i = oi.begin; i < oi.end; ++i) items_[i].outline = it->second;
        }
    }

    FrameDesc& f = frame_;
    // Starts from defaults each frame, so settings of a camera, light or volume that has gone do
    // not linger.
    f = FrameDesc{};
    Camera* cam = tagged ? tagged : first;
    if (cam) {
        f.camera = cam->View();
        f.sky = cam->backgroundColor;
        f.fog = {cam->fog, cam->fogColor, cam->fogStart, cam->fogEnd};
    } else {
        f.sky = {0, 0, 0, 1};  // nothing to look through: a black picture, as nothing is drawn
    }
    if (light) {
        f.sun.direction = light->transform().forward();
        f.sun.color = light->color;
        f.sun.intensity = light->intensity;
        f.sun.shadows = light->shadows;
        f.sun.shadowStrength = light->shadowStrength;
        f.sun.shadowDistance = light->shadowDistance;
        f.ambient = light->ambientColor;
    } else {
        f.sun.intensity = 0;
        f.sun.shadows = false;
    }
    float saturation = grading;
    if (post) {
        DepthOfField& d = f.post.depthOfField;
        d.enabled = post->depthOfField;
        d.focusDistance = post->focusDistance;
        d.aperture = post->aperture;
        d.focalLength = post->focalLength;
        d.maxBlur = post->maxBlur;
        saturation += post->saturation;
    }
    // The sum can leave the range: 0.8 from grading plus 0.5 from the volume is 1.3 and is held at
    // 1.
    f.post.saturation = std::clamp(saturation, -1.0f, 1.0f);
    f.renderScale = screen_.options().renderScale;
    // The spans point into the member vectors and copy nothing. Without a camera they are empty,
    // which leaves just the sky colour.
    f.items = cam ? std::span<const DrawItem>(items_) : std::span<const DrawItem>();
    f.particles = cam ? std::span<const ParticleEmitter* const>(particles_) : std::span<const ParticleEmitter* const>();
    return f;
}

// The order matters: Open has to succeed before the renderer and display are used, and the context
// must be current before Collect, which may create hull meshes on the GPU.
bool RenderSubsystem::Draw(World& w, std::string* error) {
    const std::string& why = screen_.Open();
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    Renderer& r = *screen_.renderer();
    screen_.display()->MakeCurrent();
    if (!overlayInstalled_) {
        r.SetOverlay(overlay_);
        overlayInstalled_ = true;
    }
    Collect(w);
    // Replaces the scale from the options that Collect stored with the one the screen picks for
    // this frame.
    frame_.renderScale = screen_.NextFrameScale();
    r.Render(frame_, screen_.DrawableSize());
    return true;
}

void RenderSubsystem::Render(World& w) {
    if (!Draw(w, nullptr)) {
        static bool warned = false;  // once: a missing GL stays missing
        if (!warned) spdlog::error("cannot draw: {}", screen_.Open());
        warned = true;
        return;
    }
    // Presenting comes last and is left out on a headless screen, which has no window to show.
    if (!screen_.headless()) screen_.display()->Swap();
}

Image RenderSubsystem::RenderImage(World& w, std::string* error) {
    if (!Draw(w, error)) return {};
    // Reads the back buffer straight after drawing, with no swap in between, so the picture
    // includes the overlay.
    return screen_.renderer()->ReadFrame();
}

std::string RenderSubsystem::Screenshot(World& w, const std::string& path) {
    std::string why;
    if (!Draw(w, &why)) return "cannot write " + path + ": nothing can be drawn (" + why + ")";
    return screen_.renderer()->Screenshot(path);
}

}  // namespace engine
