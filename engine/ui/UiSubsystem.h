#pragma once
// The UI as the frame loop sees it: which canvases are up and in what order, what a press at
// a point lands on, the buttons' and toggles' presses and clicks, the scroll areas, the
// Submit and Cancel actions, and the drawing of it all over the 3D picture (through the
// render subsystem's overlay, with Dear ImGui's draw lists and its OpenGL 3 back end).
//
// Drawing order, bottom to top: canvases by sorting order (equal orders in visiting order),
// each as a depth-first walk (a parent under its children, siblings in child order); then
// the joystick; then the layers (an ads video, a banner); then immediate-mode displays.
// A press goes to the topmost thing that takes the pointer, in the reverse order.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Display.h"
#include "engine/ui/Affine2.h"
#include "engine/ui/ContentGlyphs.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontSettings.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"

struct ImFontAtlas;

namespace engine {
class Screen;
class RenderSubsystem;
}  // namespace engine

namespace engine::ui {

class ActionBinding;
class Canvas;
class Graphic;
class ImmediateGui;
class Selectable;
class UiPainter;
class VirtualJoystick;

/// Simple drawing in canvas units for layers and immediate-mode displays.
class CanvasPainter {
public:
    explicit CanvasPainter(UiPainter& p) : p_(p) {}
    void Rect(Vec2 min, Vec2 size, Color c);
    /// A sprite recipe by name (nothing when unknown).
    void Sprite(const std::string& name, Vec2 min, Vec2 size, Color c);
    void Label(Vec2 min, Vec2 size, const std::string& text, float fontSize, Color c,
               TextAnchor align = TextAnchor::MiddleCenter, float outline = 0, Color outlineColor = {0, 0, 0, 1});

private:
    UiPainter& p_;
};

/// Something above every canvas: drawn last, asked first about presses.
struct UiLayer {
    std::function<void(CanvasPainter&)> draw;
    /// A press at a canvas point; true when the layer takes it.
    std::function<bool(Vec2)> press;
    /// While it holds, nothing below gets the pointer, the keys, the gamepad or the actions.
    std::function<bool()> modal;
};

struct UiOptions {
    std::filesystem::path contentDir;  ///< sprites, fonts.json and the texts to take glyphs from
};

/// What a press at a point lands on.
struct UiHit {
    GameObject* object = nullptr;  ///< the object of the topmost graphic that takes the pointer
    Graphic* graphic = nullptr;
    bool layer = false;            ///< a layer took it
    explicit operator bool() const { return object || layer; }
};

class UiSubsystem final : public Subsystem {
public:
    UiSubsystem(World& world, InputSystem& input, UiOptions options);
    ~UiSubsystem() override;
    UiSubsystem(const UiSubsystem&) = delete;
    UiSubsystem& operator=(const UiSubsystem&) = delete;

    /// Problems met loading sprites and font settings (the UI works with what loaded).
    const LoadResult& loadProblems() const { return problems_; }
    SpriteLibrary& sprites() { return sprites_; }
    /// The font atlas, built on first use (Chinese text from the content's characters).
    FontAtlas& font();
    /// Characters the content uses, with where each was first seen.
    const ContentGlyphs& contentGlyphs();

    // ---- what is up ----
    void AddCanvas(Canvas& c);
    void RemoveCanvas(Canvas& c);
    void AddJoystick(VirtualJoystick& j);
    void RemoveJoystick(VirtualJoystick& j);
    void AddBinding(ActionBinding& b);
    void RemoveBinding(ActionBinding& b);
    void AddImmediate(ImmediateGui& g);
    void RemoveImmediate(ImmediateGui& g);
    void AddLayer(UiLayer layer) { layers_.push_back(std::move(layer)); }

    // ---- the pointer ----
    UiHit HitTest(Vec2 canvasPoint);
    /// The selectable a press at this object would press (the nearest running one at or
    /// above it), or null.
    static Selectable* SelectableFor(GameObject* o);
    /// Why a tap at the centre of `o` would not click it ("" when it would): not a button or
    /// toggle, inactive, not interactable, covered by another element, off screen. `centre`
    /// is the tap point in canvas units.
    std::string WhyNotClickable(GameObject& o, Vec2& centre);
    /// The number of clicks `o`'s selectable has had.
    static int ClickCount(GameObject& o);
    /// Every click since launch (pointer taps and Submit presses), and the last one's
    /// selectable (which may be gone since).
    std::uint64_t clicks() const { return clicks_; }
    Handle lastClicked() const { return lastClicked_; }

    // ---- drawing ----
    /// Draws through this render subsystem's overlay (the screen must outlive this).
    void AttachRenderer(RenderSubsystem& render);
    /// Draws the UI into the current GL context's back buffer of this size (the overlay body).
    void Draw(PixelSize drawable);
    /// Builds the draw lists without GL (what Draw does before submitting): benchmarks.
    int BuildDrawLists(PixelSize drawable);

    /// True the first time a message is reported in this world (repeats stay out of the log).
    bool FirstReport(const std::string& message) { return reported_.insert(message).second; }

    void PumpServices(World& w) override;
    void HandleInput(World& w) override;

private:
    struct Node;
    struct Gl;
    template <class F> void Walk(F&& visit);
    bool OnPointer(const PointerEvent& e);
    void DispatchAction(InputAction a);
    void Paint(UiPainter& p);
    void ReportMissingGlyphs();
    void PrepareTexts();
    float AtlasPixelSize(PixelSize drawable) const;
    /// Builds or rebuilds the atlas for this drawable and the texts on screen; returns the
    /// atlas ImGui draws with (current context made).
    ::ImFontAtlas* PrepareFont(PixelSize drawable);

    /// The registered types the walk sorts components by.
    struct Kinds {
        const TypeDesc *transform = nullptr, *rect = nullptr, *graphic = nullptr, *image = nullptr, *text = nullptr,
                       *button = nullptr, *toggle = nullptr, *scroll = nullptr;
    };
    Kinds kinds_;
    World& world_;
    InputSystem& input_;
    UiOptions options_;
    LoadResult problems_;
    SpriteLibrary sprites_;
    FontSettings fontSettings_;
    FontAtlas font_;
    bool fontTried_ = false;
    ContentGlyphs glyphs_;
    bool glyphsScanned_ = false;

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<VirtualJoystick>> joysticks_;
    std::vector<Ref<ActionBinding>> bindings_;
    std::vector<Ref<ImmediateGui>> immediate_;
    std::vector<UiLayer> layers_;

    // The press in progress, if the UI holds one.
    struct Press {
        bool active = false;
        Ref<Selectable> selectable;  ///< pressed (interactable) selectable, if any
        Handle scroll;               ///< the scroll area a drag would move
        Vec2 start;
        bool layer = false;
    } press_;

    void NoteClick(Selectable& s);
    std::uint64_t clicks_ = 0;
    Handle lastClicked_;

    RenderSubsystem* render_ = nullptr;
    struct GlDeleter {
        void operator()(Gl* g) const;
    };
    std::unique_ptr<Gl, GlDeleter> gl_;
    std::set<std::string> reported_;
};

/// Component types of the UI (Canvas, RectTransform, Image, Text, Button, Toggle, ScrollRect,
/// VirtualJoystick, ActionBinding, FrameRateDisplay) and their enums, once.
void RegisterUiComponents();

/// Adds the UI (and the input it needs) to `world`, or returns the one it has. With a render
/// subsystem in the world it draws through its overlay.
UiSubsystem& InstallUi(World& world, UiOptions options);

}  // namespace engine::ui
