// The UI's drawing: Dear ImGui's context and OpenGL 3 back end, the font texture, the frame.
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdint>

#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/render/RenderSubsystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/ActionBinding.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSubsystem.h"
#include "engine/ui/VirtualJoystick.h"

namespace engine::ui {

struct UiSubsystem::Gl {
    ImGuiContext* context = nullptr;
    ImFontAtlas fallbackAtlas;  ///< when the UI font cannot be opened: sprites still draw
    bool backend = false;       ///< the OpenGL 3 back end is initialised (a context was current)
    bool failed = false;
    GLuint fontTexture = 0;
    std::uint32_t textureGeneration = 0;
    Screen* screen = nullptr;   ///< whose GL context the objects above live in

    ~Gl() {
        if (context) ImGui::DestroyContext(context);
    }
};

namespace {

/// Uploads the alpha atlas as a one-channel texture read as white with that alpha, a
/// quarter of the memory of the back end's RGBA copy.
GLuint UploadAlpha(const unsigned char* px, int w, int h, GLuint reuse) {
    GLint lastTexture = 0, lastAlign = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &lastAlign);
    GLuint tex = reuse;
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, px);
    glPixelStorei(GL_UNPACK_ALIGNMENT, lastAlign);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    return tex;
}

}  // namespace

void UiSubsystem::GlDeleter::operator()(Gl* g) const { delete g; }

UiSubsystem::~UiSubsystem() {
    input_.uiPointer = nullptr;
    input_.uiElementAt = nullptr;
    if (!gl_) return;
    // GL objects go only while their context can be made current; a screen that closed
    // first took them with it.
    if (gl_->backend && gl_->screen && gl_->screen->display() && gl_->screen->display()->MakeCurrent()) {
        ImGui::SetCurrentContext(gl_->context);
        ImGui_ImplOpenGL3_Shutdown();
        if (gl_->fontTexture) glDeleteTextures(1, &gl_->fontTexture);
    }
    // The context is destroyed with gl_; it must not point at an atlas that is gone.
    if (gl_->context) {
        ImGui::SetCurrentContext(gl_->context);
        ImGui::GetIO().Fonts = font_.imgui() ? font_.imgui() : &gl_->fallbackAtlas;
    }
    gl_.reset();
    ImGui::SetCurrentContext(nullptr);
}

void UiSubsystem::AttachRenderer(RenderSubsystem& render) {
    render_ = &render;
    render.SetOverlay([this](PixelSize drawable) { Draw(drawable); });
}

ImFontAtlas* UiSubsystem::PrepareFont(PixelSize drawable) {
    if (!gl_) gl_.reset(new Gl());
    FontAtlas& f = font();
    float want = AtlasPixelSize(drawable);
    std::string error;
    // Texts first, so characters asked for beyond the content's come in before drawing.
    if (f.font()) PrepareTexts();
    if (f.opened() && (f.needsRebuild() || std::fabs(f.pixelSize() / want - 1.0f) > 0.2f)) {
        ReportMissingGlyphs();
        if (!f.Rebuild(want, error)) spdlog::error("UI: {}", error);
        ReportMissingGlyphs();
    }
    ImFontAtlas* atlas = f.imgui() ? f.imgui() : &gl_->fallbackAtlas;
    if (!atlas->IsBuilt()) atlas->Build();
    if (!gl_->context) gl_->context = ImGui::CreateContext(atlas);
    ImGui::SetCurrentContext(gl_->context);
    ImGui::GetIO().Fonts = atlas;
    return atlas;
}

int UiSubsystem::BuildDrawLists(PixelSize drawable) {
    PrepareFont(drawable);
    FontAtlas& f = font_;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the UI is saved between runs
    io.LogFilename = nullptr;
    io.DisplaySize = {float(std::max(drawable.width, 1)), float(std::max(drawable.height, 1))};
    io.DisplayFramebufferScale = {1, 1};
    io.DeltaTime = std::max(world_.time().unscaledDeltaTime, 1e-4f);
    if (gl_->backend) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    CanvasMapping map = CanvasMapping::ForDrawable(float(drawable.width), float(drawable.height));
    UiPainter p(*ImGui::GetBackgroundDrawList(), map, f.font() ? &f : nullptr, sprites_);
    Paint(p);
    ImGui::Render();
    return ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0;
}

void UiSubsystem::Draw(PixelSize drawable) {
    if (!gl_) gl_.reset(new Gl());
    if (gl_->failed) return;
    ImFontAtlas* atlas = PrepareFont(drawable);
    if (!gl_->backend) {
        // The back end makes an RGBA font texture as it starts; let it make one of a
        // throwaway atlas, and give ours its own one-channel texture below.
        ImGuiIO& io = ImGui::GetIO();
        ImFontAtlas throwaway;
        io.Fonts = &throwaway;
        bool ok = ImGui_ImplOpenGL3_Init("#version 330 core") && ImGui_ImplOpenGL3_CreateDeviceObjects();
        io.Fonts = atlas;
        if (!ok) {
            gl_->failed = true;
            spdlog::error("UI: the OpenGL 3 back end of Dear ImGui did not start; the UI is not drawn");
            return;
        }
        gl_->backend = true;
        gl_->screen = render_ ? &render_->screen() : nullptr;
    }
    if (atlas == font_.imgui() && gl_->textureGeneration != font_.generation()) {
        int w = 0, h = 0;
        if (const unsigned char* px = font_.pixels(w, h)) {
            gl_->fontTexture = UploadAlpha(px, w, h, gl_->fontTexture);
            gl_->textureGeneration = font_.generation();
        }
    }
    if (atlas == font_.imgui()) atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(gl_->fontTexture)));
    BuildDrawLists(drawable);
    if (ImDrawData* dd = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(dd);
}

// ---- registration -------------------------------------------------------------------------

void RegisterUiComponents() {
    if (Types().Find<Canvas>()) return;
    DescribeEnum<FillMethod>({"None", "Horizontal", "Vertical", "Radial"});
    DescribeEnum<TextAnchor>({"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                              "LowerLeft", "LowerCenter", "LowerRight"});
    Types().Register<Canvas>("Canvas");
    TypeDesc& rt = Types().Register<RectTransform>("RectTransform");
    // The layout travels with copies, the anchored position last (after the anchors and the
    // pivot it depends on): a template's root keeps its offset from its anchors under
    // whatever parent it is spawned into. The size is derived, not copied.
    for (FieldDesc& f : rt.fields)
        if (f.name != "size") f.copied = true;
    Types().Register<Graphic>("Graphic");
    Types().Register<Image>("Image");
    Types().Register<Text>("Text");
    Types().Register<Button>("Button");
    Types().Register<Toggle>("Toggle");
    Types().Register<ScrollRect>("ScrollRect");
    Types().Register<VirtualJoystick>("VirtualJoystick");
    Types().Register<ActionBinding>("ActionBinding");
    Types().Register<FrameRateDisplay>("FrameRateDisplay");
}

UiSubsystem& InstallUi(World& world, UiOptions options) {
    if (auto* ui = world.Get<UiSubsystem>()) return *ui;
    InputSystem& input = InstallInput(world);
    auto& ui = world.AddSubsystem(std::make_unique<UiSubsystem>(world, input, std::move(options)));
    if (auto* render = world.Get<RenderSubsystem>()) ui.AttachRenderer(*render);
    return ui;
}

}  // namespace engine::ui
