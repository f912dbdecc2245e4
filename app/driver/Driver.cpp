/*
 * Lets a script operate the game: every line is a JSON command and every command gets a one-line
 * JSON reply. Register fills a table of handlers, HandleLine finds the right one and turns its
 * failures into error replies, and Run loops over a stream until it ends or a quit arrives.
 * Handlers check their arguments first and then act on the host's current world, so the host must
 * be launched. Injecting input runs no frame by itself, except in click; scripts move the game on
 * with step or advance.
 */
#include "app/driver/Driver.h"

#include <cmath>
#include <fstream>
#include <fmt/format.h>
#include <istream>
#include <ostream>
#include <spdlog/spdlog.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectPath.h"
#include "engine/core/ValueJson.h"
#include "engine/input/EventPump.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/render/RenderSubsystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSubsystem.h"
#include "platform/browser/Browser.h"
#include "platform/haptics/Haptics.h"

namespace app {

using nlohmann::json;

namespace {

/// A failed command: the reply's message.
struct CommandError {
    // Deliberately not a std::exception, so HandleLine can tell a refused command from an internal
    // error.
    std::string message;
};

// Being noreturn, it lets callers use a pointer right after the check that would have failed, and
// lets a handler end on it without a return.
[[noreturn]] void Fail(std::string msg) { throw CommandError{std::move(msg)}; }

// The fields are copied over {"ok": true}, so a field must not itself be called "ok" or it would
// replace the status.
json Ok(json fields = json::object()) {
    json r = {{"ok", true}};
    for (auto it = fields.begin(); it != fields.end(); ++it) r[it.key()] = it.value();
    return r;
}

/// Checks a command's arguments: known names only, each of the right kind.
class ArgReader {
public:
    // Misspelt arguments are refused on construction, before the handler has changed anything. The
    // object keeps a reference to the command, so it must not outlive the handler call.
    ArgReader(const std::string& cmd, const json& j, std::initializer_list<const char*> known) : cmd_(cmd), j_(j) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "cmd") continue;
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) Fail(fmt::format("{}: unknown argument \"{}\"", cmd, it.key()));
        }
    }
    // An explicit null counts as absent, so optional arguments then take their default.
    bool Has(const char* k) const { return j_.contains(k) && !j_[k].is_null(); }
    // Unlike Has, this accepts an explicit null and leaves it to the caller to refuse the type;
    // the set command relies on that to pass null on to the value conversion.
    const json& Raw(const char* k) const {
        if (!j_.contains(k)) Fail(fmt::format("{}: missing argument \"{}\"", cmd_, k));
        return j_[k];
    }
    std::string String(const char* k) const {
        const json& v = Raw(k);
        if (!v.is_string()) Fail(fmt::format("{}: \"{}\" must be a string", cmd_, k));
        return v.get<std::string>();
    }
    // Whole numbers written as floats are accepted: 3.0 gives 3, while 3.5 and "3" are refused. An
    // absent or null argument gives the default without a range check.
    std::int64_t Int(const char* k, std::int64_t def, std::int64_t lo, std::int64_t hi) const {
        if (!Has(k)) return def;
        const json& v = j_[k];
        double d = v.is_number() ? v.get<double>() : NAN;
        if (!v.is_number() || std::floor(d) != d || d < double(lo) || d > double(hi))
            Fail(fmt::format("{}: \"{}\" must be an integer from {} to {}, got {}", cmd_, k, lo, hi, v.dump()));
        // Integers are read directly and not through the double, which would round values beyond
        // 2^53, such as a large seed.
        return v.is_number_integer() ? v.get<std::int64_t>() : std::int64_t(d);
    }
    // The argument is required here, with no default. With loOpen the lower bound itself is
    // refused: for 0 to 10, 0 fails and 0.01 passes.
    double Number(const char* k, double lo, double hi, bool loOpen = false) const {
        const json& v = Raw(k);
        if (!v.is_number()) Fail(fmt::format("{}: \"{}\" must be a number, got {}", cmd_, k, v.dump()));
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi || (loOpen && d == lo))
            Fail(fmt::format("{}: \"{}\" must be {} {} and at most {}, got {}", cmd_, k, loOpen ? "above" : "at least", lo, hi, v.dump()));
        return d;
    }
    // Only JSON booleans count; 1 and "true" are refused and not converted.
    bool Bool(const char* k, bool def) const {
        if (!Has(k)) return def;
        if (!j_[k].is_boolean()) Fail(fmt::format("{}: \"{}\" must be true or false, got {}", cmd_, k, j_[k].dump()));
        return j_[k].get<bool>();
    }

private:
    std::string cmd_;
    const json& j_;
};

/// "#12" (a handle from find) or a scene path.
engine::GameObject& ObjectAt(engine::World& w, const std::string& cmd, const std::string& path) {
    // The number after # is the packed handle that find returns as "id", so a script can keep hold
    // of one object even when its name or place in the scene changes.
    if (!path.empty() && path[0] == '#') {
        std::uint64_t id = 0;
        // The conversion throws for text without leading digits and for numbers too large; either
        // becomes an ordinary refusal instead of an internal error.
        try {
            id = std::stoull(path.substr(1));
        } catch (...) {
            Fail(fmt::format("{}: \"{}\" is not an object id", cmd, path));
        }
        // A handle can outlive its object, so a lookup that finds nothing is reported as an object
        // that is gone, not as a bad id.
        engine::GameObject* o = w.Resolve(engine::Handle::Unpack(id));
        if (!o) Fail(fmt::format("{}: object {} no longer exists", cmd, path));
        return *o;
    }
    engine::GameObject* o = w.FindPath(path);
    if (!o) Fail(fmt::format("{}: no object at \"{}\"", cmd, path));
    return *o;
}

/// "Class" or "Class[n]" on an object.
engine::Component& ComponentOn(engine::GameObject& o, const std::string& cmd, const std::string& target, engine::World& w) {
    auto [name, index] = engine::SplitPathPart(target);
    // The class name is checked before the object is searched, so a misspelt class and a class the
    // object lacks give different messages.
    if (!engine::Types().Find(name)) Fail(fmt::format("{}: unknown component \"{}\"", cmd, std::string(name)));
    // The transform is taken from the object itself and does not go through the component search.
    engine::Component* c = name == "Transform" ? &o.transform() : o.FindComponent(name, index);
    if (!c) Fail(fmt::format("{}: \"{}\" has no {}", cmd, w.PathOf(o), target));
    return *c;
}

// The "active" value is the effective state, parents included, and not the object's own flag,
// which get offers as "active" on GameObject.
json RefJson(engine::World& w, engine::GameObject& o) {
    return {{"id", o.handle().Packed()}, {"path", w.PathOf(o)}, {"name", o.name}, {"tag", o.tag}, {"active", o.activeInHierarchy()}};
}

// Used when a field or an operation's argument refers to an object. It accepts {"id":12},
// {"path":"A/B"}, or a plain string, which may itself be "#12". Failures come back as false with a
// message, so the conversion can add which field or argument was wrong.
engine::ObjectResolver DriverResolver(engine::World& w, const std::string& cmd) {
    return [&w, cmd](const json& target, engine::GameObject*& out, std::string& err) {
        try {
            if (target.is_object() && target.contains("id")) {
                if (!target["id"].is_number_unsigned()) { err = "\"id\" must be a non-negative integer"; return false; }
                out = w.Resolve(engine::Handle::Unpack(target["id"].get<std::uint64_t>()));
                if (!out) { err = fmt::format("object #{} no longer exists", target["id"].get<std::uint64_t>()); return false; }
                return true;
            }
            std::string path = target.is_string() ? target.get<std::string>()
                               : target.is_object() && target.contains("path") && target["path"].is_string() ? target["path"].get<std::string>()
                                                                                                     : "";
            // Anything that is neither a string nor an object with a usable path ends here as an
            // empty string, so one message covers every wrong shape.
            if (path.empty()) { err = "expected {\"id\":n}, {\"path\":...} or a path"; return false; }
            out = &ObjectAt(w, cmd, path);
            return true;
        } catch (const CommandError& e) {
            err = e.message;
            return false;
        }
    };
}

// Called just for its refusals; the values are read again by the caller.
void CheckPoint(const ArgReader& a) {
    // Canvas units: the 1080 × 1920 reference, origin at the bottom left.
    a.Number("x", -1e6, 1e6);
    a.Number("y", -1e6, 1e6);
}

}  // namespace

// The seed is kept for relaunches. The handlers made by Register hold a pointer to this driver, so
// it must stay where it is while they can be called.
Driver::Driver(GameHost& host, std::uint64_t seed) : host_(host), seed_(seed) { Register(); }

engine::InputSystem& Driver::Input(const char* cmd) {
    auto* in = W().Get<engine::InputSystem>();
    if (!in) Fail(fmt::format("{}: this build has no input layer", cmd));
    return *in;
}

void Driver::InjectPointer(engine::InputSystem& in, const std::string& action, engine::Vec2 canvas) {
    engine::EventPump& pump = engine::EnsureEventPump(W());
    // Events carry both window and drawable positions, since the two can differ on a high-density
    // display.
    engine::Vec2 win = in.CanvasToWindow(canvas), px = in.CanvasToDrawable(canvas);
    // The motion comes first, so the pointer is already at the spot when the button changes.
    pump.Inject(engine::MouseMotionEvent{win, px, {}});
    if (action == "down") pump.Inject(engine::MouseButtonEvent{true, engine::MouseButton::Left, win, px, 1});
    if (action == "up") pump.Inject(engine::MouseButtonEvent{false, engine::MouseButton::Left, win, px, 1});
    // Down sets the flag and up clears it; a move leaves it as it was. The pointer, joystick and
    // click commands use it to refuse impossible sequences.
    if (action != "move") pointerHeld_ = action == "down";
}

// Touch positions are fractions of the window: in a 540 by 960 window, the point (270, 240) is
// sent as (0.5, 0.25). One fixed finger id ties the down, move and up events into a single touch.
void Driver::InjectTouch(engine::InputSystem& in, engine::TouchPhase phase, engine::Vec2 canvas) {
    engine::Vec2 win = in.CanvasToWindow(canvas), size = in.windowSize();
    engine::TouchEvent t;
    t.phase = phase;
    t.finger = kDriverFinger;
    t.position = {win.x / size.x, win.y / size.y};
    engine::EnsureEventPump(W()).Inject(t);
}

void Driver::RunFrames(std::int64_t n) {
    // With a window (--windowed) every frame is drawn and shown; headless, none is.
    const bool draw = !host_.screen().headless();
    // Every frame advances by the set frame_dt and not by measured time, so a script's timing does
    // not depend on the speed of the machine. After a quit no more frames run.
    for (std::int64_t i = 0; i < n && !quit_; ++i) W().RunFrame(frameDt_, draw);
}

// Each entry follows the same pattern: ArgReader refuses bad arguments, the action runs, and the
// reply comes from Ok. To refuse at any point, call Fail.
void Driver::Register() {
    auto& c = commands_;

    // ---- time and scenes ----
    c["load"] = [this](Args j) {
        ArgReader a("load", j, {"scene", "index"});
        std::string name;
        // When both arguments are given, the scene name wins and the index is ignored.
        if (a.Has("scene")) name = a.String("scene");
        else if (a.Has("index")) {
            auto i = a.Int("index", 0, 0, 1 << 30);
            if (i >= std::int64_t(W().project().scenes.size()))
                Fail(fmt::format("load: build index {} out of range 0..{}", i, W().project().scenes.size() - 1));
            name = W().project().scenes[std::size_t(i)];
        } else Fail("load: give \"scene\" (a name) or \"index\" (a build index)");
        // Checked for both forms, so a scene outside the build list is refused here and never
        // reaches the loader.
        if (W().project().SceneIndex(name) < 0) Fail(fmt::format("load: unknown scene \"{}\" (not in the build list)", name));
        auto r = W().LoadSceneNow(name);
        if (!r.ok()) Fail("load: " + r.Format());
        RunFrames(1);  // the scene's first frame: set-up and start hooks have run
        return Ok({{"scene", W().activeScene()}, {"index", W().activeSceneIndex()}});
    };
    c["relaunch"] = [this](Args j) {
        ArgReader a("relaunch", j, {});
        // Uses the seed last set by the seed command, or else the one the driver was built with.
        auto r = host_.Relaunch(seed_);
        if (!r.ok()) Fail("relaunch: " + r.Format());
        // The new world starts its own list of loaded scenes, so reporting must begin again from
        // its start.
        scenesReported_ = 0;
        pointerHeld_ = stickHeld_ = false;  // a fresh input layer holds nothing
        return Ok();
    };
    c["scene"] = [this](Args j) {
        ArgReader a("scene", j, {});
        if (W().activeScene().empty()) return Ok({{"scene", nullptr}, {"index", nullptr}});
        return Ok({{"scene", W().activeScene()}, {"index", W().activeSceneIndex()}});
    };
    // Evaluated after the frames have run, so step and advance report the time they reached. The
    // handlers copy this lambda, because it is local to Register and they are called after it
    // returns.
    auto clocks = [this] { return json{{"frame", W().time().frameCount}, {"time", W().time().time}}; };
    c["step"] = [this, clocks](Args j) {
        ArgReader a("step", j, {"frames"});
        // Zero frames is allowed and simply reports the clocks.
        RunFrames(a.Int("frames", 1, 0, 10'000'000));
        return Ok(clocks());
    };
    c["advance"] = [this, clocks](Args j) {
        ArgReader a("advance", j, {"seconds"});
        double s = a.Number("seconds", 0, 1e7);
        // Rounds up to whole frames so that at least the requested time passes. The small
        // subtraction absorbs division error: a quotient of 6.0000000000001 gives 6 frames and not
        // 7, while 6.5 still gives 7.
        RunFrames(std::int64_t(std::ceil(s / frameDt_ - 1e-9)));
        return Ok(clocks());
    };
    c["time"] = [this](Args j) {
        ArgReader a("time", j, {});
        const auto& t = W().time();
        return Ok({{"frame", t.frameCount}, {"time", t.time}, {"unscaled_time", t.unscaledTime},
                   {"fixed_time", t.fixedTime}, {"time_scale", t.timeScale}});
    };
    c["frame_dt"] = [this](Args j) {
        ArgReader a("frame_dt", j, {"seconds"});
        // Zero is refused because advance divides by this value.
        frameDt_ = a.Number("seconds", 0, 10, true);
        return Ok();
    };
    c["seed"] = [this](Args j) {
        ArgReader a("seed", j, {"value"});
        // Without this check Int would fall back to its default, and a forgotten argument would
        // quietly seed with 0.
        if (!j.contains("value")) Fail("seed: missing argument \"value\"");
        // Negative seeds are allowed and wrap to the unsigned range: -1 becomes
        // 18446744073709551615.
        seed_ = std::uint64_t(a.Int("value", 0, INT64_MIN, INT64_MAX));
        W().random().Seed(seed_);
        return Ok();
    };
    c["clock"] = [this](Args j) {
        ArgReader a("clock", j, {"set"});
        std::string text = a.String("set");
        auto t = engine::LocalDateTime::Parse(text);
        if (!t) Fail(fmt::format("clock: \"set\" must be a valid local time YYYY-MM-DDTHH:MM:SS, got \"{}\"", text));
        // Changes the clock the world reads, not the machine's.
        W().deviceClock().Set(*t);
        return Ok();
    };
    c["hash"] = [this](Args j) {
        ArgReader a("hash", j, {});
        // Sent as text with sixteen padded digits, because many JSON readers cannot hold a 64-bit
        // integer exactly.
        return Ok({{"hash", fmt::format("{:016x}", W().StateHash())}});
    };
    c["quit"] = [this](Args j) {
        ArgReader a("quit", j, {});
        // Only raises the flag, so this command still gets its reply before Run leaves its loop
        // and closes the host.
        quit_ = true;
        return Ok();
    };

    // ---- preferences ----
    c["prefs.set"] = [this](Args j) {
        ArgReader a("prefs.set", j, {"key", "int", "float"});
        std::string key = a.String("key");
        // The two are equal when both or neither are given, and both cases are refused.
        if (a.Has("int") == a.Has("float")) Fail("prefs.set: give exactly one of \"int\" and \"float\"");
        if (a.Has("int")) host_.prefs().SetInt(key, int(a.Int("int", 0, INT32_MIN, INT32_MAX)));
        else host_.prefs().SetFloat(key, float(a.Number("float", -3.4e38, 3.4e38)));
        // Committed at once, so a successful reply means the write went through and does not
        // depend on a later commit by the game.
        if (!host_.prefs().Commit()) Fail("prefs.set: the store could not be written (see the log)");
        return Ok();
    };
    c["prefs.get"] = [this](Args j) {
        ArgReader a("prefs.get", j, {"key"});
        std::string key = a.String("key");
        auto& p = host_.prefs();
        // The "has" value tells a missing key from a stored zero, and the key is read as both
        // types whichever was stored.
        return Ok({{"has", p.HasKey(key)}, {"int", p.GetInt(key)}, {"float", p.GetFloat(key)}});
    };
    c["prefs.delete"] = [this](Args j) {
        ArgReader a("prefs.delete", j, {"key"});
        host_.prefs().DeleteKey(a.String("key"));
        if (!host_.prefs().Commit()) Fail("prefs.delete: the store could not be written (see the log)");
        return Ok();
    };
    c["prefs.all"] = [this](Args j) {
        ArgReader a("prefs.all", j, {});
        json keys = json::object();
        for (const auto& e : host_.prefs().All())
            keys[e.key] = e.isFloat ? json{{"float", e.f}} : json{{"int", e.i}};
        return Ok({{"keys", keys}});
    };

    // ---- input: injected into the event pump, so they take the path real input takes ----
    c["pointer"] = [this](Args j) {
        ArgReader a("pointer", j, {"action", "x", "y"});
        std::string action = a.String("action");
        if (action != "down" && action != "move" && action != "up")
            Fail(fmt::format("pointer: \"action\" must be \"down\", \"move\" or \"up\", got \"{}\"", action));
        CheckPoint(a);
        engine::Vec2 at{float(a.Number("x", -1e6, 1e6)), float(a.Number("y", -1e6, 1e6))};
        engine::InputSystem& in = Input("pointer");
        // A press needs a released pointer and a release needs a pressed one, while moves are
        // allowed in either state. The joystick's touch also rules out a press, so the two never
        // hold at once.
        if (action == "down" && pointerHeld_) Fail("pointer: the pointer is already down (send \"up\" first)");
        if (action == "down" && stickHeld_) Fail("pointer: the joystick holds the primary pointer (release it with \"held\": false)");
        if (action == "up" && !pointerHeld_) Fail("pointer: the pointer is not down");
        InjectPointer(in, action, at);
        return Ok();
    };
    c["joystick"] = [this](Args j) {
        ArgReader a("joystick", j, {"x", "y", "held"});
        // Holding is the default, so {"x":1,"y":0} alone pushes the stick; {"held":false} alone
        // lets it go.
        bool held = a.Bool("held", true);
        // Letting go needs no deflection; when one is given it is still checked.
        auto axis = [&](const char* k) { return held || a.Has(k) ? float(a.Number(k, -1, 1)) : 0.0f; };
        engine::Vec2 d{axis("x"), axis("y")};
        engine::InputSystem& in = Input("joystick");
        // A finger on the joystick: down at its resting place (the first time), then at the
        // deflection; like a finger, it cannot reach beyond the joystick's circle.
        engine::Vec2 anchor = in.stickAnchor;
        if (held && !stickHeld_) {
            if (pointerHeld_) Fail("joystick: the pointer is down (send pointer \"up\" first)");
            // Checked only when the finger first goes down; later moves belong to a touch that has
            // already begun. The lookup may be unset, and then nothing counts as covering the
            // spot.
            std::string covered = in.uiElementAt ? in.uiElementAt(anchor) : std::string();
            if (!covered.empty())
                Fail(fmt::format("joystick: the joystick's place ({:.0f}, {:.0f}) is covered by {}; a finger there would press it",
                                 anchor.x, anchor.y, covered));
            InjectTouch(in, engine::TouchPhase::Down, anchor);
            // From here on, further held commands send only moves, until a release clears the
            // flag.
            stickHeld_ = true;
        }
        if (!stickHeld_) return Ok();  // released and staying released
        // The deflection is scaled by the radius: with the anchor at (200, 300) and a radius of
        // 100, x 0.5 and y 0 put the finger at (250, 300).
        engine::Vec2 knob = anchor + d * in.stickRadius;
        InjectTouch(in, held ? engine::TouchPhase::Move : engine::TouchPhase::Up, held ? knob : anchor);
        if (!held) stickHeld_ = false;
        return Ok();
    };
    c["key"] = [this](Args j) {
        ArgReader a("key", j, {"action", "key"});
        std::string action = a.String("action");
        if (action != "down" && action != "up") Fail(fmt::format("key: \"action\" must be \"down\" or \"up\", got \"{}\"", action));
        std::string key = a.String("key");
        if (key.empty()) Fail("key: \"key\" must name a key, such as \"Space\"");
        // Scripts may say Enter, but the key is known by SDL's name, Return.
        if (key == "Enter" || key == "enter") key = "Return";
        if (!engine::IsKeyName(key)) Fail(fmt::format("key: unknown key \"{}\" (names such as Space, Escape, Return, W, Left, F1)", key));
        // The result is not needed; the call refuses the command when there is no input layer.
        Input("key");
        engine::EnsureEventPump(W()).Inject(engine::KeyEvent{action == "down", key, false});
        return Ok();
    };
    c["click"] = [this](Args j) -> json {
        ArgReader a("click", j, {"path"});
        engine::GameObject& o = ObjectAt(W(), "click", a.String("path"));
        // Taken before the tap, since the click may destroy the object and the messages below
        // still need its path.
        std::string path = W().PathOf(o);
        auto* ui = W().Get<engine::ui::UiSubsystem>();
        if (!ui) {
            if (!o.activeInHierarchy()) Fail(fmt::format("click: \"{}\" is inactive", path));
            Fail("click: this build has no UI layer");
        }
        engine::Vec2 centre;
        // An empty answer means the object can be clicked, and the centre has then been filled in
        // with the point to tap.
        std::string why = ui->WhyNotClickable(o, centre);
        if (!why.empty()) Fail(fmt::format("click: \"{}\" {}", path, why));
        if (pointerHeld_ || stickHeld_) Fail("click: the pointer is held (send pointer \"up\" or joystick \"held\": false first)");
        engine::InputSystem& in = Input("click");
        // Kept as a handle for the same reason as the path: it can still be compared after the
        // object is gone.
        engine::Handle target = engine::ui::UiSubsystem::SelectableFor(&o)->handle();
        // The count shows that a new click happened; the last target alone could be left over from
        // an earlier tap on the same control.
        std::uint64_t before = ui->clicks();
        InjectPointer(in, "down", centre);
        InjectPointer(in, "up", centre);
        // The tap is only queued so far; this frame lets the game handle it, so the check below
        // sees the outcome.
        RunFrames(1);
        if (ui->clicks() == before || ui->lastClicked() != target)
            Fail(fmt::format("click: the tap at ({:.0f}, {:.0f}) did not reach \"{}\"", centre.x, centre.y, path));
        return Ok();
    };

    // ---- objects ----
    c["find"] = [this](Args j) {
        ArgReader a("find", j, {"tag", "name", "path", "component", "inactive"});
        // An unset filter matches everything and set ones must all match, so a call without
        // arguments lists every active object.
        std::optional<std::string> tag, name, path, comp;
        if (a.Has("tag")) tag = a.String("tag");
        if (a.Has("name")) name = a.String("name");
        if (a.Has("path")) path = a.String("path");
        if (a.Has("component")) {
            comp = a.String("component");
            if (!engine::Types().Find(*comp)) Fail(fmt::format("find: unknown component \"{}\"", *comp));
        }
        bool inactive = a.Bool("inactive", false);
        // The two forms differ on a miss: an unknown # id fails the command, while an unknown path
        // leaves a null that no object equals, giving an empty list.
        engine::GameObject* atPath = !path ? nullptr : path->starts_with('#') ? &ObjectAt(W(), "find", *path) : W().FindPath(*path);
        json list = json::array();
        W().ForEachObject(inactive, [&](engine::GameObject& o) {
            if (tag && o.tag != *tag) return;
            if (name && o.name != *name) return;
            if (path && &o != atPath) return;
            // Transform is let through without a search, in line with ComponentOn, which takes it
            // from the object directly.
            if (comp && *comp != "Transform" && !o.FindComponent(*comp)) return;
            list.push_back(RefJson(W(), o));
        });
        return Ok({{"objects", list}});
    };
    c["get"] = [this](Args j) -> json {
        ArgReader a("get", j, {"path", "component", "field"});
        engine::GameObject& o = ObjectAt(W(), "get", a.String("path"));
        std::string comp = a.String("component"), field = a.String("field");
        // GameObject is not a component, so its few fields are answered here before the component
        // lookup could refuse the name.
        if (comp == "GameObject") {
            if (field == "name") return Ok({{"value", o.name}});
            if (field == "tag") return Ok({{"value", o.tag}});
            if (field == "layer") return Ok({{"value", o.layer()}});
            if (field == "active") return Ok({{"value", o.activeSelf()}});
            if (field == "activeInHierarchy") return Ok({{"value", o.activeInHierarchy()}});
            Fail(fmt::format("get: GameObject has no field \"{}\" (name, tag, layer, active, activeInHierarchy)", field));
        }
        engine::Component& c = ComponentOn(o, "get", comp, W());
        // Enabled belongs to every component and is handled apart from the fields its type
        // declares.
        if (field == "enabled") return Ok({{"value", c.enabled()}});
        const engine::FieldDesc* f = c.type().FindField(field);
        if (!f) Fail(fmt::format("get: {} has no field \"{}\"", c.type().name, field));
        return Ok({{"value", engine::ValueToJson(f->get(c), f->type, W())}});
    };
    c["set"] = [this](Args j) -> json {
        ArgReader a("set", j, {"path", "component", "field", "value"});
        engine::GameObject& o = ObjectAt(W(), "set", a.String("path"));
        std::string comp = a.String("component"), field = a.String("field");
        const json& v = a.Raw("value");
        if (comp == "GameObject") {
            // The first branches match a name together with a valid value. A known name with a bad
            // value falls through to the wrong-value message, as layer 32 does, and an unknown
            // name reaches the last branch.
            if (field == "name" && v.is_string()) o.name = v.get<std::string>();
            else if (field == "tag" && v.is_string()) o.tag = v.get<std::string>();
            else if (field == "layer" && v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 31) o.SetLayer(v.get<int>());
            else if (field == "active" && v.is_boolean()) o.SetActive(v.get<bool>());
            else if (field == "activeInHierarchy") Fail("set: GameObject.activeInHierarchy is read-only (set \"active\")");
            else if (field == "name" || field == "tag" || field == "layer" || field == "active")
                Fail(fmt::format("set: GameObject.{}: wrong value {}", field, v.dump()));
            else Fail(fmt::format("set: GameObject has no field \"{}\"", field));
            return Ok();
        }
        engine::Component& c = ComponentOn(o, "set", comp, W());
        if (field == "enabled") {
            if (!v.is_boolean()) Fail("set: \"enabled\" must be true or false");
            c.SetEnabled(v.get<bool>());
            return Ok();
        }
        const engine::FieldDesc* f = c.type().FindField(field);
        if (!f) Fail(fmt::format("set: {} has no field \"{}\"", c.type().name, field));
        // A field described without a setter can be read by get but not changed.
        if (!f->set) Fail(fmt::format("set: {}.{} is read-only", c.type().name, field));
        engine::Value val;
        std::string why;
        // The value is converted in full before the component is touched, so a bad one changes
        // nothing.
        if (!engine::JsonToValue(v, f->type, val, why, DriverResolver(W(), "set")))
            Fail(fmt::format("set: {}.{}: {}", c.type().name, field, why));
        f->set(c, val);
        return Ok();
    };
    c["call"] = [this](Args j) {
        ArgReader a("call", j, {"path", "component", "op", "args"});
        engine::GameObject& o = ObjectAt(W(), "call", a.String("path"));
        engine::Component& c = ComponentOn(o, "call", a.String("component"), W());
        std::string opName = a.String("op");
        const engine::OpDesc* op = c.type().FindOp(opName);
        if (!op) Fail(fmt::format("call: {} has no operation \"{}\"", c.type().name, opName));
        // Leaving out "args" means an empty list, which suits operations without parameters.
        json args = j.contains("args") ? j["args"] : json::array();
        if (!args.is_array()) Fail("call: \"args\" must be an array");
        // The count must match exactly; there are no default arguments.
        if (args.size() != op->params.size())
            Fail(fmt::format("call: {}.{} takes {} argument(s), got {}", c.type().name, opName, op->params.size(), args.size()));
        std::vector<engine::Value> values;
        // All arguments are converted before the operation is invoked, so an error in the last one
        // leaves the game unchanged.
        for (std::size_t i = 0; i < args.size(); ++i) {
            engine::Value v;
            std::string why;
            if (!engine::JsonToValue(args[i], op->params[i], v, why, DriverResolver(W(), "call")))
                Fail(fmt::format("call: {}.{} argument {}: {}", c.type().name, opName, i, why));
            values.push_back(std::move(v));
        }
        engine::Value result = op->invoke(c, values);
        // A reply without "value" means the operation returns nothing.
        if (op->returns) return Ok({{"value", engine::ValueToJson(result, op->result, W())}});
        return Ok();
    };

    // ---- what the game did ----
    c["events"] = [this](Args j) {
        ArgReader a("events", j, {});
        json list = json::array();
        // The recorder belongs to the host and not to the world, so events from before a relaunch
        // can still be here. It receives them only when the services were set up with record on.
        for (json& e : host_.events().Drain()) list.push_back(std::move(e));
        return Ok({{"events", list}});
    };
    c["sounds"] = [this](Args j) {
        ArgReader a("sounds", j, {});
        json list = json::array();
        // Without an audio system the reply is an empty list, not an error.
        if (auto* audio = W().Get<engine::AudioSystem>())
            for (const auto& s : audio->TakePlayed()) list.push_back({{"clip", s.clip}, {"source", s.source}});
        return Ok({{"sounds", list}});
    };
    c["haptics"] = [this](Args j) {
        ArgReader a("haptics", j, {});
        json list = json::array();
        if (auto* h = W().Get<platform::Haptics>())
            for (platform::HapticKind k : h->TakeRecorded()) list.push_back({{"kind", platform::HapticName(k)}});
        return Ok({{"haptics", list}});
    };
    c["scenes"] = [this](Args j) {
        ArgReader a("scenes", j, {});
        auto& all = W().scenesLoaded();
        json list = json::array();
        // Reports just the scenes loaded since the last request: with three reported and five
        // loaded, it lists the last two and then remembers five.
        for (std::size_t i = scenesReported_; i < all.size(); ++i) list.push_back(all[i]);
        scenesReported_ = all.size();
        return Ok({{"scenes", list}});
    };

    // ---- ads and outside services ----
    c["ads"] = [this](Args j) {
        ArgReader a("ads", j, {"rewarded", "interstitial", "banner"});
        // Every argument is checked before any is applied: a refused command changes nothing.
        std::optional<platform::AdAvailability> wanted[2];
        const platform::AdKind kinds[2] = {platform::AdKind::Rewarded, platform::AdKind::Interstitial};
        for (int i = 0; i < 2; ++i) {
            // The kind's own name doubles as the argument name, so one loop checks both arguments.
            const char* kind = platform::Name(kinds[i]);
            if (!a.Has(kind)) continue;
            std::string v = a.String(kind);
            wanted[i] = platform::ParseAdAvailability(v);
            if (!wanted[i]) Fail(fmt::format("ads: \"{}\" must be \"ready\", \"none\" or \"flaky\", got \"{}\"", kind, v));
        }
        // Left unset when the argument is absent, so the current banner setting is kept.
        std::optional<bool> banner;
        if (a.Has("banner")) banner = a.Bool("banner", true);
        auto& ads = host_.ads();
        for (int i = 0; i < 2; ++i)
            if (wanted[i]) ads.SetAvailability(kinds[i], *wanted[i]);
        if (banner) ads.SetBannerFill(*banner);
        return Ok();
    };
    c["ads.state"] = [this](Args j) {
        ArgReader a("ads.state", j, {});
        auto& ads = host_.ads();
        // With no video on screen, the three values that describe it are null; the banner and the
        // totals are reported regardless.
        auto showing = ads.showing();
        json shown = {{"rewarded", ads.shown(platform::AdKind::Rewarded)}, {"interstitial", ads.shown(platform::AdKind::Interstitial)}};
        return Ok({{"showing", showing ? json(platform::Name(*showing)) : json(nullptr)},
                   {"placement", showing ? json(ads.placement()) : json(nullptr)},
                   {"seconds_left", showing ? json(ads.secondsLeft()) : json(nullptr)},
                   {"banner", ads.bannerVisible()},
                   {"shown", shown}});
    };
    c["ads.finish"] = [this](Args j) -> json {
        ArgReader a("ads.finish", j, {"reward"});
        // Without the argument the video ends with no reward, so a script must ask for one
        // explicitly.
        bool reward = a.Bool("reward", false);
        if (!host_.ads().Finish(reward)) Fail("ads.finish: no video is on screen");
        return Ok();
    };
    c["review"] = [](Args j) { ArgReader a("review", j, {}); return Ok({{"requests", 0}}); };
    c["browser"] = [](Args j) {
        ArgReader a("browser", j, {});
        return Ok({{"opened", platform::TheBrowser().opened()}});
    };

    // ---- the process ----
    c["memory"] = [this](Args j) {
        ArgReader a("memory", j, {});
        // Resident memory now and at its peak, from the kernel's own accounting.
        std::ifstream status("/proc/self/status");
        // A figure stays at -1 if its line cannot be found, as on a system without this file.
        long rss = -1, peak = -1;
        for (std::string line; std::getline(status, line);) {
            // Both labels are six characters long. The conversion skips the blanks, reads the
            // number and stops at the unit, so "VmRSS:  2048 kB" gives 2048.
            if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
            if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
        }
        // What a level leaves behind shows as counts that grow from one level to the next:
        // live objects (inactive and long-lived ones included) and physics bodies.
        std::int64_t objects = 0;
        W().ForEachObject(true, [&](engine::GameObject&) { ++objects; });
        const auto* physics = W().Get<engine::PhysicsSubsystem>();
        // Reports -1 without a physics subsystem, to keep that apart from a world with no bodies.
        const std::int64_t bodies = physics ? std::int64_t(physics->physicsWorld().BodyCount()) : -1;
        return Ok({{"rss_kib", rss}, {"peak_kib", peak}, {"objects", objects}, {"bodies", bodies}});
    };

    // ---- pictures ----
    c["screenshot"] = [this](Args j) -> json {
        ArgReader a("screenshot", j, {"file"});
        std::string file = a.String("file");
        if (file.empty()) Fail("screenshot: \"file\" must name a PNG file");
        auto* render = W().Get<engine::RenderSubsystem>();
        if (!render) Fail("screenshot: this build draws nothing");
        std::string error = render->Screenshot(W(), file);
        if (!error.empty()) Fail("screenshot: " + error);
        // Read after the picture is taken, because a headless screen opens nothing until one is
        // asked for.
        engine::PixelSize size = host_.screen().DrawableSize();
        return Ok({{"file", file}, {"width", size.width}, {"height", size.height}});
    };
}

// Every failure, from malformed text to an exception in a handler, comes back as a reply with "ok"
// false, so callers such as the bot's channel need no handling of their own.
json Driver::HandleLine(const std::string& line) {
    // Parsing with exceptions turned off marks bad input as discarded, which the next line tests.
    json cmd = json::parse(line, nullptr, false);
    if (cmd.is_discarded()) return {{"ok", false}, {"error", "malformed line: not JSON"}};
    if (!cmd.is_object()) return {{"ok", false}, {"error", "malformed line: expected a JSON object like {\"cmd\":\"step\"}"}};
    if (!cmd.contains("cmd") || !cmd["cmd"].is_string()) return {{"ok", false}, {"error", "malformed line: missing \"cmd\" (a string)"}};
    std::string name = cmd["cmd"].get<std::string>();
    auto it = commands_.find(name);
    if (it == commands_.end()) return {{"ok", false}, {"error", fmt::format("unknown command \"{}\"", name)}};
    try {
        return it->second(cmd);
    } catch (const CommandError& e) {
        return {{"ok", false}, {"error", e.message}};
    } catch (const std::exception& e) {
        // A command must never take the driver down.
        return {{"ok", false}, {"error", fmt::format("{}: internal error: {}", name, e.what())}};
    }
}

int Driver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    // The flag is tested before reading, so lines after a quit are left unread.
    while (!quit_ && std::getline(in, line)) {
        // Accepts scripts with Windows line endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines get no reply, so a script that counts replies must not count them.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        json reply = HandleLine(line);
        // Invalid UTF-8, for example in an echoed argument, is replaced; by default dump would
        // throw, and nothing here would catch it.
        out << reply.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        // Flushed after each reply, because the other side may wait for it before sending its next
        // command.
        out.flush();
    }
    // End of input or quit: a player's clean quit.
    host_.Close();
    // The status is 0 even when commands were refused; a script learns of those from the replies.
    return 0;
}

}  // namespace app
