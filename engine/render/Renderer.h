#pragma once
// The forward renderer. Needs the GL context of a Display to be current on the calling
// thread for its whole life; every call is made from that thread. Destroy it before the
// Display; if the Display goes first, the destructor frees nothing (the context took it all).
//
// Order of one frame: Render(frame) draws shadows, the 3D pass, particles and the
// post-processing into the display's back buffer, then runs the overlay callback (UI);
// ReadFrame/Screenshot may then read that back buffer; Display::Swap presents it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Display.h"
#include "engine/render/Frame.h"
#include "engine/render/Image.h"
#include "engine/render/MeshData.h"
#include "engine/render/Primitives.h"

namespace engine {

/// Counters of the last Render call.
struct RenderStats {
    int drawCalls = 0;        ///< every draw call of the frame, all passes
    int shadowDrawCalls = 0;
    int sceneDrawCalls = 0;   ///< opaque and blended items
    int outlineDrawCalls = 0;
    int particleDrawCalls = 0;
    int postDrawCalls = 0;
    int itemsSubmitted = 0;
    int itemsDrawn = 0;       ///< after culling and skipping stale meshes
    int itemsSkipped = 0;     ///< items whose mesh was destroyed or never existed
    int particles = 0;
    std::size_t meshBytes = 0;    ///< vertex and index buffers of every live mesh
    std::size_t targetBytes = 0;  ///< render targets and the shadow map
    std::size_t streamBytes = 0;  ///< per-frame instance buffers
};

/// Shared ids of the built-in primitive meshes, for code that builds draw items.
struct PrimitiveMeshes {
    MeshId ids[kPrimitiveShapeCount];
    MeshId operator[](PrimitiveShape s) const { return ids[static_cast<int>(s)]; }
};

struct RendererOptions {
    int shadowMapSize = 2048;  ///< texels per side
};

class Renderer;
struct RendererCreateResult {
    std::unique_ptr<Renderer> renderer;
    std::string error;  ///< shader or framebuffer failure; empty on success
    explicit operator bool() const { return renderer != nullptr; }
};

class Renderer {
public:
    static RendererCreateResult Create(const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Uploads a mesh once. An empty or malformed mesh (index out of range, normals missing)
    /// gives an invalid id and `error` says why.
    MeshId CreateMesh(const MeshData& mesh, std::string* error = nullptr);
    void DestroyMesh(MeshId id);
    bool MeshAlive(MeshId id) const;
    /// Bounding radius of a mesh around its origin, metres; 0 for a dead id.
    float MeshRadius(MeshId id) const;
    const PrimitiveMeshes& Primitives() const;
    MeshId Primitive(PrimitiveShape shape) const { return Primitives()[shape]; }

    /// Draws one frame into the back buffer of a drawable of this size (Display::DrawableSize).
    void Render(const FrameDesc& frame, PixelSize drawable);
    const RenderStats& Stats() const;

    /// Called at the end of Render with the back buffer bound and the viewport set to the
    /// whole drawable: after the 3D pass and post-processing, before read-back and swap.
    /// It may change any GL state; Render sets what it needs again next frame.
    void SetOverlay(std::function<void(PixelSize drawable)> overlay);

    /// The back buffer as last rendered, rows from the top. Call before Display::Swap.
    Image ReadFrame() const;
    /// ReadFrame written as PNG. Empty string on success, else a message naming the file.
    std::string Screenshot(const std::string& path) const;

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
