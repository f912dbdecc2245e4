#pragma once
// Draws the world: each rendered frame it gathers what the running components describe
// (mesh renderers, characters, particle systems, outlines, the camera, the light, post
// volumes) into one FrameDesc and hands it to the renderer, then presents the window.
// Headless it draws only when a picture is asked for (Screenshot, RenderImage).
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Subsystem.h"
#include "engine/render/Frame.h"
#include "engine/render/Image.h"
#include "engine/render/LookRecipes.h"
#include "engine/render/Screen.h"

namespace engine {

class MeshRenderer;
class Outline;
struct TypeDesc;

class RenderSubsystem final : public Subsystem {
public:
    /// `screen` must outlive this subsystem.
    explicit RenderSubsystem(Screen& screen);

    /// Stage 10: draws the current state and presents it (windowed).
    void Render(World& w) override;

    /// Draws the current state and writes it as PNG. Empty on success, else a message naming
    /// the file (or saying why nothing could be drawn).
    std::string Screenshot(World& w, const std::string& path);
    /// Draws the current state and reads it back; empty with `error` set when nothing can be drawn.
    Image RenderImage(World& w, std::string* error = nullptr);

    /// What the next frame would draw, gathered from the world now (needs an open screen
    /// for mesh ids; without one the items are still counted but carry no mesh).
    const FrameDesc& Collect(World& w);

    /// Drawn after the 3D picture, before presenting (the UI). Kept across screen opening.
    void SetOverlay(std::function<void(PixelSize drawable)> overlay);

    Screen& screen() { return screen_; }
    /// Canvas units ↔ drawable pixels for the drawable the game draws into.
    CanvasMapping Mapping() const;
    /// Counters of the last drawn frame.
    const RenderStats* Stats() const { return screen_.renderer() ? &screen_.renderer()->Stats() : nullptr; }

private:
    bool Draw(World& w, std::string* error);
    MeshId MeshFor(MeshRenderer& r);
    void AddRenderer(MeshRenderer& r, const MaterialTable& materials);

    Screen& screen_;
    std::function<void(PixelSize)> overlay_;
    bool overlayInstalled_ = false;
    FrameDesc frame_;
    std::vector<DrawItem> items_;
    std::vector<const ParticleEmitter*> particles_;
    /// The items of each object that drew any, in order, for outlines.
    struct ObjectItems {
        Handle object;
        std::uint32_t begin, end;
    };
    std::vector<ObjectItems> itemObjects_;
    std::vector<Outline*> outlines_;
    const MaterialTable* materialsReported_ = nullptr;
    /// Convex hulls by their point list (bytes), shared by every renderer with the same points.
    std::map<std::string, MeshId> hulls_;
    std::vector<std::string> missingMaterialsReported_;
};

}  // namespace engine
