/*
 * Runs the UI of a world: it registers canvases and other UI components, routes pointer, key and
 * wheel input to them, and paints them. Painting, hit testing, text preparation and action
 * dispatch share Walk, which visits active objects parent before child in drawing order, so what
 * is drawn last is also what a tap hits first. A press is remembered from Down to Up and may turn
 * into a scroll on the way. Each frame PumpServices has to run before HandleInput, because it sets
 * the flag that holds input back while a modal layer is up. Layers and immediate interfaces are
 * drawn above the canvases.
 */
#include "engine/ui/UiSubsystem.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSubsystem.h"
#include "engine/ui/ActionBinding.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VirtualJoystick.h"

namespace engine::ui {

namespace {

/// Further than this from where it went down (canvas units), a press on a button inside a
/// scroll area turns into a scroll.
constexpr float kDragThreshold = 24;

// Registering the same item twice leaves one entry, so the constructor's sweep and a component's
// own registration can overlap. Dead references are dropped on the way.
template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
    for (const auto& r : list)
        if (r.get() == &item) return;
    list.emplace_back(&item);
}

// Also clears out references whose component is already gone.
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == &item; });
}

Affine2 LocalAffine(const Transform& t) { return Affine2::From(Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale())); }

// Corners run in order around the rectangle, so the quad stays a proper outline after rotation.
std::array<Vec2, 4> QuadOf(const Affine2& w, Vec2 mn, Vec2 sz) {
    return {w(mn), w({mn.x, mn.y + sz.y}), w(mn + sz), w({mn.x + sz.x, mn.y})};
}

}  // namespace

// ---- the walk over what is on screen ---------------------------------------------------

struct UiSubsystem::Node {
    GameObject* object = nullptr;
    // Null when the object has no active RectTransform. Such an object is still walked, but it is
    // neither painted nor hit.
    RectTransform* rect = nullptr;
    // Local to canvas units, including the shrink of a pressed button here or on an ancestor.
    Affine2 world;
    Vec2 rectMin, rectSize;
    int rank = 0;  ///< drawing order of the object among everything walked
    // The object's UI components, sorted out once per walk.
    static constexpr int kMaxGraphics = 4;
    // In component order, which is also their painting order. Graphics beyond the fourth are
    // ignored.
    Graphic* graphics[kMaxGraphics] = {};
    int graphicCount = 0;
    ScrollRect* scroll = nullptr;
};

// Calls Enter before an object's children and Leave after them, strictly paired, so visitors can
// keep a stack. It is not read-only: it drops dead canvases, places the live ones and updates the
// state colours of buttons and toggles.
template <class F>
void UiSubsystem::Walk(F&& visit) {
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*> order;
    for (const auto& r : canvases_) {
        Canvas* c = r.get();
        // Nested canvases are left out here because they are reached through their root.
        if (c->isActiveAndEnabled() && c->targetDisplay == 0 && c->isRoot()) order.push_back(c);
    }
    // Lower canvases come first and are therefore painted underneath. Equal sorting orders fall
    // back to scene order.
    std::stable_sort(order.begin(), order.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->gameObject().order() < b->gameObject().order();
    });
    int rank = 0;
    // `parentSize`: the parent's rectangle, which stretched anchors take fractions of.
    std::function<void(GameObject&, const Affine2&, Vec2, bool)> node = [&](GameObject& o, const Affine2& world, Vec2 parentSize, bool root) {
        // Leaves out the whole subtree without calling Enter or Leave, so a visitor's stack stays
        // balanced.
        if (!o.activeInHierarchy()) return;
        Node n;
        n.object = &o;
        n.world = world;
        // Sorted by registered type (a pointer compare), not by casts: this runs for every
        // element every frame.
        Selectable* pressed = nullptr;
        for (const auto& c : o.components()) {
            Component* comp = c.get();
            const TypeDesc* t = &comp->type();
            // A disabled component counts as absent. In particular, a disabled RectTransform
            // leaves the object without a rectangle.
            if (t == kinds_.transform || !comp->isActiveAndEnabled()) continue;
            if (t == kinds_.rect) {
                n.rect = static_cast<RectTransform*>(comp);
            } else if (t == kinds_.image || t == kinds_.text || t == kinds_.graphic) {
                if (n.graphicCount < Node::kMaxGraphics) n.graphics[n.graphicCount++] = static_cast<Graphic*>(comp);
            } else if (t == kinds_.button || t == kinds_.toggle) {
                auto* s = static_cast<Selectable*>(comp);
                // The colour is set before Enter, so a graphic on this object or below it is
                // already up to date when the painter reaches it.
                if (Graphic* g = s->stateGraphic()) g->tint = s->stateColor();
                if (t == kinds_.toggle) static_cast<Toggle*>(s)->RefreshGraphic();
                if (s->pressed() && s->pressedScale != 1) pressed = s;
            } else if (t == kinds_.scroll) {
                n.scroll = static_cast<ScrollRect*>(comp);
            }
        }
        if (n.rect) {
            // A root fills the whole canvas. Any other rectangle is the anchored fraction of its
            // parent plus sizeDelta: with a parent 1000 wide, anchors at 0.1 and 0.9 and a
            // sizeDelta of -20, it is 800 - 20 = 780 wide.
            n.rectSize = root ? Vec2{kCanvasWidth, kCanvasHeight}
                              : Vec2{parentSize.x * (n.rect->anchorMax().x - n.rect->anchorMin().x) + n.rect->sizeDelta().x,
                                     parentSize.y * (n.rect->anchorMax().y - n.rect->anchorMin().y) + n.rect->sizeDelta().y};
            // The local origin is the pivot, so a width of 200 with a pivot of 0.5 starts at -100.
            n.rectMin = {-n.rectSize.x * n.rect->pivot().x, -n.rectSize.y * n.rect->pivot().y};
        }
        // A pressed button shrinks a little about its centre, children included.
        if (pressed) n.world = n.world * Affine2::ScaleAbout(n.rectMin + n.rectSize * 0.5f, pressed->pressedScale);
        // Numbered on the way down, so a child ranks above its parent and a later sibling above
        // everything inside an earlier one.
        n.rank = rank++;
        visit.Enter(n);
        // An object without a rectangle passes on a zero parent size, so its children get their
        // sizeDelta alone.
        for (const ObjectRef& c : o.transform().children())
            if (GameObject* child = c.get()) node(*child, n.world * LocalAffine(child->transform()), n.rect ? n.rectSize : Vec2{}, false);
        visit.Leave(n);
    };
    for (Canvas* c : order) {
        // Has to come before the transform is read on the next line, so the walk starts from the
        // placed canvas.
        c->Place();
        node(c->gameObject(), Affine2::From(c->transform().localToWorld()), {}, true);
    }
}

// ---- set-up -----------------------------------------------------------------------------

UiSubsystem::UiSubsystem(World& world, InputSystem& input, UiOptions options)
    : world_(world), input_(input), options_(std::move(options)) {
    LoadResult s = sprites_.Load(options_.contentDir);
    LoadResult f = LoadFontSettings(options_.contentDir, fontSettings_);
    // Load errors do not stop construction. Sprite and font settings errors are gathered into one
    // list and logged together.
    problems_.errors = s.errors;
    problems_.errors.insert(problems_.errors.end(), f.errors.begin(), f.errors.end());
    for (const auto& e : problems_.errors) spdlog::error("{}", e.Format());
    // Looked up once so that Walk can compare pointers. The order must match the fields of kinds_.
    kinds_ = {Types().Find<Transform>(), Types().Find<RectTransform>(), Types().Find<Graphic>(), Types().Find<Image>(),
              Types().Find<Text>(), Types().Find<Button>(), Types().Find<Toggle>(), Types().Find<ScrollRect>()};
    // Both callbacks capture `this`, so they must not be called once this object is gone.
    input_.uiPointer = [this](const PointerEvent& e) { return OnPointer(e); };
    input_.uiElementAt = [this](Vec2 p) {
        UiHit h = HitTest(p);
        // A modal layer is checked first because it leaves `object` null, which would otherwise
        // read as nothing there.
        if (h.layer) return std::string("a full-screen layer (an ad)");
        return h.object ? world_.PathOf(*h.object) : std::string();
    };
    // Components that came up before the UI was installed.
    for (Canvas* c : world_.FindObjectsOfType<Canvas>()) AddCanvas(*c);
    for (VirtualJoystick* j : world_.FindObjectsOfType<VirtualJoystick>()) AddJoystick(*j);
    for (ActionBinding* b : world_.FindObjectsOfType<ActionBinding>()) AddBinding(*b);
    for (ImmediateGui* g : world_.FindObjectsOfType<ImmediateGui>()) AddImmediate(*g);
}

void UiSubsystem::AddCanvas(Canvas& c) { AddOnce(canvases_, c); }
void UiSubsystem::RemoveCanvas(Canvas& c) { RemoveFrom(canvases_, c); }
void UiSubsystem::AddJoystick(VirtualJoystick& j) { AddOnce(joysticks_, j); }
void UiSubsystem::RemoveJoystick(VirtualJoystick& j) { RemoveFrom(joysticks_, j); }
void UiSubsystem::AddBinding(ActionBinding& b) { AddOnce(bindings_, b); }
void UiSubsystem::RemoveBinding(ActionBinding& b) { RemoveFrom(bindings_, b); }
void UiSubsystem::AddImmediate(ImmediateGui& g) { AddOnce(immediate_, g); }
void UiSubsystem::RemoveImmediate(ImmediateGui& g) { RemoveFrom(immediate_, g); }

const ContentGlyphs& UiSubsystem::contentGlyphs() {
    // The flag is set before the scan, so the content is read and its errors are logged only once,
    // even if the scan fails.
    if (!glyphsScanned_) {
        glyphsScanned_ = true;
        glyphs_ = ScanContentGlyphs(options_.contentDir);
        for (const auto& e : glyphs_.errors) spdlog::error("{}", e.Format());
    }
    return glyphs_;
}

// Opens and builds the font on first use. A failure is not retried: later calls return the same
// unopened font, and the painter then draws no text.
FontAtlas& UiSubsystem::font() {
    if (fontTried_) return font_;
    fontTried_ = true;
    std::string error;
    if (!font_.Open(fontSettings_.font, fontSettings_.face, error)) {
        spdlog::error("UI: {}; text is not drawn", error);
        return font_;
    }
    std::set<char32_t> chars;
    for (const auto& [c, use] : contentGlyphs().firstUse) chars.insert(c);
    // The atlas is sized for the real drawable when there is a renderer, and for 1080×1920
    // otherwise.
    if (!font_.Build(chars, AtlasPixelSize(render_ ? render_->screen().DrawableSize() : PixelSize{1080, 1920}), error))
        spdlog::error("UI: {}", error);
    else
        spdlog::debug("UI: font atlas of {} glyphs at {} px in {:.1f} ms", font_.glyphCount(), font_.pixelSize(),
                      font_.lastBuildMilliseconds());
    for (char32_t c : font_.unavailable()) {
        // Looks the character up where the content first uses it, to name the place in the
        // message. at() throws for a character that did not come from the content scan.
        const TextUse& u = contentGlyphs().firstUse.at(c);
        spdlog::error("{}: {}: {}: {} has no glyph in the UI font; it is left out", u.file, u.objectPath, u.field, DescribeCodePoint(c));
    }
    return font_;
}

float UiSubsystem::AtlasPixelSize(PixelSize drawable) const {
    float scale = CanvasMapping::ForDrawable(float(drawable.width), float(drawable.height)).scale;
    // Whole pixels between 12 and 128: a setting of 64 at scale 1.5 gives 96, at scale 3 it would
    // be 192 and is held at 128.
    return std::clamp(std::round(fontSettings_.atlasSize * scale), 12.0f, 128.0f);
}

// ---- hit testing ------------------------------------------------------------------------

UiHit UiSubsystem::HitTest(Vec2 p) {
    UiHit hit;
    // Searched from the last layer, the topmost, downwards. One modal layer is enough to hide
    // every canvas from the pointer.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (it->modal && it->modal()) {
            hit.layer = true;
            return hit;
        }
    struct Visitor {
        Vec2 p;
        UiHit& hit;
        // One quad for each object on the path from the root, so Leave can pop without asking
        // whether the object clips.
        std::vector<std::array<Vec2, 4>> clips;
        void Enter(const Node& n) {
            bool inside = true;
            // The point must lie inside every enclosing clip, so content scrolled out of view
            // cannot be tapped.
            for (const auto& c : clips) inside = inside && QuadContains(c, p);
            if (inside && n.rect)
                for (int i = 0; i < n.graphicCount; ++i)
                    if (n.graphics[i]->raycastTarget && QuadContains(QuadOf(n.world, n.rectMin, n.rectSize), p)) {
                        hit.object = n.object;  // later (higher) ones overwrite earlier
                        hit.graphic = n.graphics[i];
                    }
            // Pushed after the object's own graphics were tested, so the clip applies to its
            // children only. An object that does not clip pushes a quad large enough to contain
            // any canvas point.
            if (n.scroll && n.scroll->clipContent)
                clips.push_back(QuadOf(n.world, n.rectMin, n.rectSize));
            else
                clips.push_back({Vec2{-1e9f, -1e9f}, Vec2{-1e9f, 1e9f}, Vec2{1e9f, 1e9f}, Vec2{1e9f, -1e9f}});
        }
        void Leave(const Node&) { clips.pop_back(); }
    } v{p, hit, {}};
    Walk(v);
    return hit;
}

// Climbs to the nearest enabled selectable, so a tap on a button's label finds the button. One
// that is not interactable is returned too, and so shields whatever selectable lies above it.
Selectable* UiSubsystem::SelectableFor(GameObject* o) {
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        for (Selectable* s : t->gameObject().GetComponents<Selectable>())
            if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

namespace {
// The nearest enabled scroll area at or above the object, or null, also for a null object.
ScrollRect* ScrollFor(GameObject* o) {
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        if (auto* s = t->gameObject().GetComponent<ScrollRect>(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}
}  // namespace

// Returns true when the event belongs to the UI. Down picks the targets, Move may change a press
// into a scroll, and Up completes the click.
bool UiSubsystem::OnPointer(const PointerEvent& e) {
    using P = PointerEvent::Phase;
    if (e.phase == P::Down) {
        press_ = {};
        press_.active = true;
        press_.start = e.canvas;
        for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
            // Read before the press handler runs, so a layer that closes itself in its handler
            // still takes this press.
            bool modal = it->modal && it->modal();
            if ((it->press && it->press(e.canvas)) || modal) {
                // The press stays active but has neither selectable nor scroll area, so the Move
                // and Up that follow do nothing to the canvases.
                press_.layer = true;
                return true;
            }
        }
        UiHit hit = HitTest(e.canvas);
        if (!hit.object) {
            press_ = {};
            return false;  // outside the UI: the game's
        }
        Selectable* s = SelectableFor(hit.object);
        // A selectable that is not interactable gets no press, yet the event is still consumed
        // below.
        if (s && s->interactable) {
            press_.selectable = s;
            s->BeginPress();
        }
        // Kept as a handle and resolved again for every event, since the scroll area may be
        // destroyed while the finger is down.
        if (ScrollRect* sr = ScrollFor(hit.object)) press_.scroll = sr->handle();
        return true;  // on the UI, pressed or not: never the game's
    }
    if (!press_.active) return true;
    auto* scroll = dynamic_cast<ScrollRect*>(world_.ResolveComponent(press_.scroll));
    Selectable* s = press_.selectable.get();
    // Repeats the full hit test, so an element that has moved on top of the pressed one in the
    // meantime counts as leaving it.
    auto over = [&] { return s && SelectableFor(HitTest(e.canvas).object) == s; };
    if (e.phase == P::Move) {
        // A move of (20, 15) is 25 units long and starts the drag, while (15, 15) is about 21 and
        // remains a press.
        if (scroll && !scroll->dragging() && (e.canvas - press_.start).length() > kDragThreshold) {
            // The button gives up its press for good, so releasing after a scroll never clicks it.
            if (s) s->EndPress();
            press_.selectable = {};
            s = nullptr;
            // Begins at the point where the press went down, and the current position follows in
            // the same event through Drag.
            scroll->BeginDrag(press_.start);
        }
        if (scroll && scroll->dragging()) scroll->Drag(e.canvas);
        if (s) s->SetPointerOver(over());
        return true;
    }
    // Up: a tap completes when it is released over what it pressed.
    if (scroll && scroll->dragging()) scroll->EndDrag();
    if (s) {
        // Decided before EndPress changes the state. `interactable` is checked again because it
        // may have changed since the press began.
        bool click = over() && s->interactable;
        s->EndPress();
        if (click) {
            // Recorded before the click's handler runs.
            NoteClick(*s);
            s->Click();
        }
    }
    press_ = {};
    return true;
}

// Returns an empty string when a tap at the centre would reach the element, otherwise the first
// obstacle found. Checks go from the object itself to its surroundings, so the message names the
// most basic cause. `centre` is written only once the RectTransform has been found.
std::string UiSubsystem::WhyNotClickable(GameObject& o, Vec2& centre) {
    Selectable* s = nullptr;
    for (Selectable* c : o.GetComponents<Selectable>()) s = s ? s : c;
    if (!s) return "is not a button or toggle";
    if (!o.activeInHierarchy()) {
        // Name the object that hides it.
        const GameObject* hidden = &o;
        // Does not stop at the first inactive object, so the outermost one is named: with a hidden
        // panel inside a hidden screen, it is the screen.
        for (const Transform* t = &o.transform(); t; t = t->parent())
            if (!t->gameObject().activeSelf()) hidden = &t->gameObject();
        return hidden == &o ? "is inactive" : fmt::format("is inactive ({} is hidden)", world_.PathOf(*hidden));
    }
    if (!s->enabled()) return fmt::format("is inactive (its {} is disabled)", s->type().name);
    Canvas* canvas = RootCanvasOf(o);
    if (!canvas) return "is not under a canvas";
    if (!canvas->isActiveAndEnabled()) return fmt::format("is inactive (its canvas {} is disabled)", world_.PathOf(canvas->gameObject()));
    if (canvas->targetDisplay != 0) return fmt::format("is on display {}, which is not shown", canvas->targetDisplay);
    if (!s->interactable) return "is not interactable";
    auto* rt = o.GetComponent<RectTransform>();
    if (!rt) return "has no RectTransform to tap";
    centre = rt->CanvasCentre();
    UiHit hit = HitTest(centre);
    if (hit.layer) return "is covered by a full-screen layer (an ad)";
    if (!hit.object) return fmt::format("takes no pointer at its centre ({:.0f}, {:.0f}): no graphic there has raycastTarget", centre.x, centre.y);
    // A hit on a child such as the label is fine as long as it leads back to the same selectable.
    if (SelectableFor(hit.object) != s)
        return fmt::format("is covered by another element, {}, at its centre ({:.0f}, {:.0f})", world_.PathOf(*hit.object), centre.x, centre.y);
    // Hit testing does not stop at the canvas edge, so an element outside it can pass every check
    // above and needs this one.
    if (centre.x < 0 || centre.y < 0 || centre.x > kCanvasWidth || centre.y > kCanvasHeight)
        return fmt::format("is off the canvas (its centre is at {:.0f}, {:.0f})", centre.x, centre.y);
    return "";
}

void UiSubsystem::NoteClick(Selectable& s) {
    ++clicks_;
    // A handle, because the clicked component may be gone by the time it is looked up.
    lastClicked_ = s.handle();
}

int UiSubsystem::ClickCount(GameObject& o) {
    // Reports on the first selectable only, or 0 when there is none.
    for (Selectable* s : o.GetComponents<Selectable>()) return s->clickCount();
    return 0;
}

// ---- the frame --------------------------------------------------------------------------

void UiSubsystem::PumpServices(World&) {
    // The window the pointer's positions come from, before this frame's events are read.
    // Headless there is no window: positions are whatever the injector used.
    if (render_ && !render_->screen().headless()) {
        if (Display* d = render_->screen().display()) {
            // The two sizes differ on high-density screens, for example a 540×960 window with a
            // 1080×1920 drawable, and pointer positions need both. Widths of zero are not passed
            // on.
            PixelSize w = d->WindowSize(), px = d->DrawableSize();
            if (w.width > 0 && px.width > 0)
                input_.SetWindowGeometry({float(w.width), float(w.height)}, {float(px.width), float(px.height)});
        }
    }
    bool modal = false;
    for (const auto& l : layers_) modal = modal || (l.modal && l.modal());
    // Asked afresh every frame and read again by HandleInput, so the block lifts as soon as no
    // layer is modal.
    input_.steeringBlocked = modal;
}

// Gives one press to a single receiver: the highest-ranked submit button or action binding.
// Buttons take part only for Submit.
void UiSubsystem::DispatchAction(InputAction a) {
    const char* name = a == InputAction::Submit ? "Submit" : "Cancel";
    // The topmost candidate by drawing order handles the press.
    std::unordered_map<const GameObject*, int> rank;
    std::vector<Button*> submitButtons;
    struct Visitor {
        std::unordered_map<const GameObject*, int>& rank;
        std::vector<Button*>& buttons;
        bool submit;
        void Enter(const Node& n) {
            // Every walked object is recorded, not just those with buttons, so a binding can take
            // the rank of any ancestor.
            rank[n.object] = n.rank;
            if (submit)
                for (Button* b : n.object->GetComponents<Button>())
                    if (b->submit && b->interactable && b->isActiveAndEnabled()) buttons.push_back(b);
        }
        void Leave(const Node&) {}
    } v{rank, submitButtons, a == InputAction::Submit};
    Walk(v);
    auto rankOf = [&](const GameObject& o) -> double {
        // Uses the object itself or the nearest ancestor that was walked.
        for (const Transform* t = &o.transform(); t; t = t->parent())
            if (auto it = rank.find(&t->gameObject()); it != rank.end()) return it->second;
        // With an order of 5 this gives -1e12 + 5, below any walk rank but above the starting
        // value of -1e18, so such a binding can still win when nothing else competes.
        return -1e12 + double(o.order());  // outside every canvas: below them, in visiting order
    };
    double best = -1e18;
    ActionBinding* bestBinding = nullptr;
    Button* bestButton = nullptr;
    std::erase_if(bindings_, [](const Ref<ActionBinding>& b) { return !b; });
    for (const auto& r : bindings_) {
        ActionBinding* b = r.get();
        if (!b->isActiveAndEnabled() || b->action != name) continue;
        double k = rankOf(b->gameObject());
        // On equal ranks the later candidate wins.
        if (k >= best) {
            best = k;
            bestBinding = b;
        }
    }
    for (Button* b : submitButtons) {
        double k = rank[&b->gameObject()];
        // Buttons are compared after the bindings and also win ties: when a button and a binding
        // sit on the same object, only the button is clicked.
        if (k >= best) {
            best = k;
            bestButton = b;
            bestBinding = nullptr;
        }
    }
    if (bestButton) {
        NoteClick(*bestButton);
        bestButton->Click();
    }
    else if (bestBinding) bestBinding->Fire();
}

void UiSubsystem::HandleInput(World&) {
    bool modal = input_.steeringBlocked;
    if (!modal) {
        // Each press is dispatched separately and walks the UI again, so a second press sees
        // whatever the first one changed.
        for (int i = 0; i < input_.actionPresses(InputAction::Submit); ++i) DispatchAction(InputAction::Submit);
        for (int i = 0; i < input_.actionPresses(InputAction::Cancel); ++i) DispatchAction(InputAction::Cancel);
        // Key bindings: once per key that went down.
        std::erase_if(bindings_, [](const Ref<ActionBinding>& b) { return !b; });
        std::vector<ActionBinding*> fire;
        for (const auto& r : bindings_) {
            ActionBinding* b = r.get();
            // Submit and Cancel were handled above by rank, and taking them here as well would
            // fire them twice.
            if (b->action == "Submit" || b->action == "Cancel" || !b->isActiveAndEnabled()) continue;
            // Collected first and fired after the loop, since a handler could add or remove
            // bindings while the list is being read.
            if (input_.keyDown(b->action)) fire.push_back(b);
        }
        // Several bindings of one key: only the last in visiting order (the topmost
        // among equals) fires; keys are rare enough that the canvas order is not needed.
        std::sort(fire.begin(), fire.end(), [](ActionBinding* x, ActionBinding* y) { return x->gameObject().order() < y->gameObject().order(); });
        std::vector<std::string> done;
        for (auto it = fire.rbegin(); it != fire.rend(); ++it) {
            std::string key = (*it)->action;
            // Names are compared in lower case, so "Space" and "space" are one key and fire once.
            // The unsigned char parameter keeps tolower within its valid range.
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (std::find(done.begin(), done.end(), key) != done.end()) continue;
            done.push_back(key);
            (*it)->Fire();
        }
    }
    Vec2 wheel = input_.wheel();
    if ((wheel.x != 0 || wheel.y != 0) && !modal) {
        // The wheel goes to the scroll area under the pointer, independent of any press. Without a
        // hit, ScrollFor returns null and the wheel is ignored.
        UiHit h = HitTest(input_.pointerPosition());
        if (ScrollRect* s = ScrollFor(h.object)) s->Wheel(wheel);
    }
}

// ---- painting ---------------------------------------------------------------------------

void UiSubsystem::Paint(UiPainter& p) {
    struct Visitor {
        UiPainter& p;
        const Kinds& kinds;
        std::vector<bool> clipped;
        void Enter(const Node& n) {
            if (n.rect) {
                // The exact type is compared, so only images and texts are painted. Other graphics
                // can still take the pointer in HitTest.
                for (int i = 0; i < n.graphicCount; ++i) {
                    Graphic* g = n.graphics[i];
                    if (&g->type() == kinds.image) p.DrawImage(*static_cast<Image*>(g), n.world, n.rectMin, n.rectSize);
                    else if (&g->type() == kinds.text) p.DrawText(*static_cast<Text*>(g), n.world, n.rectMin, n.rectSize);
                }
            }
            // Pushed after the object's own graphics, so the scroll area's background is drawn
            // whole and only its children are cut.
            bool clip = n.scroll && n.scroll->clipContent && n.rect;
            if (clip) p.PushClip(p.Bounds(n.world, n.rectMin, n.rectSize));
            clipped.push_back(clip);
        }
        void Leave(const Node&) {
            // Pops only what this object pushed. The flag itself is removed either way, to match
            // Enter.
            if (clipped.back()) p.PopClip();
            clipped.pop_back();
        }
    } v{p, kinds_, {}};
    Walk(v);

    std::erase_if(joysticks_, [](const Ref<VirtualJoystick>& j) { return !j; });
    for (const auto& r : joysticks_) {
        VirtualJoystick* j = r.get();
        Vec2 base, knob;
        // Placement supplies the centres of base and knob. When it returns false the joystick is
        // not drawn.
        if (!j->isActiveAndEnabled() || !j->Placement(base, knob)) continue;
        CanvasPainter cp(p);
        Vec2 b{j->baseSize, j->baseSize}, k{j->knobSize, j->knobSize};
        cp.Sprite(j->baseSprite.name, base - b * 0.5f, b, j->color);
        cp.Sprite(j->knobSprite.name, knob - k * 0.5f, k, j->color);
    }
    CanvasPainter cp(p);
    // Drawn first to last, so the last layer ends up on top, the reverse of the order in which
    // HitTest and OnPointer ask them.
    for (const auto& l : layers_)
        if (l.draw) l.draw(cp);
    std::erase_if(immediate_, [](const Ref<ImmediateGui>& g) { return !g; });
    auto gui = immediate_;  // OnGui may switch displays on or off
    for (const auto& r : gui)
        if (ImmediateGui* g = r.get(); g && g->isActiveAndEnabled()) g->OnGui(cp);

    // FirstReport keeps a missing sprite from being logged every frame. The message also goes into
    // the world's error list.
    if (!p.missingSprite().empty() && FirstReport("sprite " + p.missingSprite())) {
        std::string msg = fmt::format("UI: no sprite recipe named \"{}\" (content/ui/sprites/*.json); the image is not drawn", p.missingSprite());
        spdlog::error("{}", msg);
        world_.errors().push_back(msg);
    }
}

// Filters every visible text without painting, so characters the atlas lacks are queued before
// they have to be drawn. It uses font_ directly and does not open the font itself.
void UiSubsystem::PrepareTexts() {
    struct Visitor {
        FontAtlas& f;
        const TypeDesc* text;
        void Enter(const Node& n) {
            for (int i = 0; i < n.graphicCount; ++i)
                if (&n.graphics[i]->type() == text) UiPainter::PrepareText(f, *static_cast<Text*>(n.graphics[i]));
        }
        void Leave(const Node&) {}
    } v{font_, kinds_.text};
    Walk(v);
}

void UiSubsystem::ReportMissingGlyphs() {
    // Once per character: what a running game asked for beyond the content's texts.
    std::string added, lost;
    // Each character is reported once, and the new ones are gathered into a single message rather
    // than one line each.
    for (char32_t c : font_.requested())
        if (FirstReport("glyph added " + DescribeCodePoint(c))) added += " " + DescribeCodePoint(c);
    for (char32_t c : font_.unavailable())  // content's own were reported with their place
        if (!glyphs_.firstUse.count(c) && FirstReport("glyph lost " + DescribeCodePoint(c))) lost += " " + DescribeCodePoint(c);
    // Nothing is logged when no new character has turned up since the last call.
    if (!added.empty())
        spdlog::warn("UI: text drawn by code uses{}, which no content text has: added to the font atlas "
                     "(list such strings in content/ui/fonts.json \"extraText\" to have them from the start)", added);
    if (!lost.empty()) spdlog::warn("UI: the UI font has no glyph for{}; text shows without them", lost);
}

// ---- CanvasPainter ------------------------------------------------------------------------

void CanvasPainter::Rect(Vec2 min, Vec2 size, Color c) { p_.DrawSprite(nullptr, c, {}, min, size, false, FillRegion::All()); }

// The empty transform means that positions are plain canvas units. The sprite keeps its aspect
// inside the box, and an unknown name draws nothing without being recorded as missing.
void CanvasPainter::Sprite(const std::string& name, Vec2 min, Vec2 size, Color c) {
    if (const SpriteRecipe* r = p_.sprites().Find(name)) p_.DrawSprite(r, c, {}, min, size, true, FillRegion::All());
}

void CanvasPainter::Label(Vec2 min, Vec2 size, const std::string& text, float fontSize, Color c, TextAnchor align, float outline,
                          Color outlineColor) {
    if (!p_.font()) return;
    std::string shown;
    // Filtered on every call, as there is no Text component here to hold a cached copy.
    p_.font()->Filter(text, shown);
    // Fields not set below keep their defaults: labels wrap at the box width, do not shrink to fit
    // and use single line spacing.
    TextStyle st;
    st.fontSize = fontSize;
    st.alignment = int(align);
    st.color = c;
    st.outlineWidth = outline;
    st.outlineColor = outlineColor;
    p_.DrawString(shown, st, {}, min, size);
}

}  // namespace engine::ui
