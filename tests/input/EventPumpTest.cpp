// The event pump: injected and platform events reach listeners at the next poll, in
// arrival order, translated to engine values.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/input/EventPump.h"

namespace {

using engine::EventPump;
using engine::InputEvent;

// Turns an event into text so that whole sequences can be compared at once. Mouse positions are
// cut to whole numbers, while an axis value keeps the six decimals of std::to_string, hence
// -1.000000 below. Kinds not handled here become "other".
std::string Describe(const InputEvent& e) {
    if (auto* k = std::get_if<engine::KeyEvent>(&e)) return std::string(k->down ? "down " : "up ") + k->key + (k->repeat ? " repeat" : "");
    if (auto* w = std::get_if<engine::WindowEvent>(&e)) return "window " + std::to_string(int(w->kind));
    if (auto* m = std::get_if<engine::MouseButtonEvent>(&e))
        return "button " + std::to_string(int(m->button)) + (m->down ? " down " : " up ") + std::to_string(int(m->window.x)) + "," + std::to_string(int(m->window.y));
    if (auto* a = std::get_if<engine::ControllerAxisEvent>(&e)) return "axis " + a->axis + " " + std::to_string(a->value);
    return "other";
}

TEST(EventPump, InjectedEventsArriveAtTheNextPollInOrderAndNotBefore) {
    EventPump pump;
    std::vector<std::string> seen;
    pump.AddListener([&](const InputEvent& e) { seen.push_back(Describe(e)); });
    pump.Inject(engine::KeyEvent{true, "Space", false});
    pump.Inject(engine::WindowEvent{engine::WindowEventKind::FocusLost});
    pump.Inject(engine::KeyEvent{false, "Space", false});
    // Inject only queues. A pump that called its listeners directly would fail here.
    EXPECT_TRUE(seen.empty());
    pump.Poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"down Space", "window " + std::to_string(int(engine::WindowEventKind::FocusLost)), "up Space"}));
    seen.clear();
    pump.Poll();
    EXPECT_TRUE(seen.empty()) << "an event is delivered once";
}

TEST(EventPump, ListenersRunInOrderAndChangesFromInsideWaitForTheNextEvent) {
    EventPump pump;
    std::vector<std::string> log;
    // Zero stands for no listener to remove. The first listener captures this variable by
    // reference, so it sees the id assigned after its own registration.
    EventPump::ListenerId second = 0;
    pump.AddListener([&](const InputEvent&) {
        log.push_back("first");
        if (second) {
            pump.RemoveListener(second);
            // Resetting the id makes the removal happen once, during the delivery of the first
            // event.
            second = 0;
        }
        // Injected from inside a listener: not delivered in this poll.
        if (log.size() == 1) pump.Inject(engine::KeyEvent{true, "A", false});
    });
    second = pump.AddListener([&](const InputEvent&) { log.push_back("second"); });
    pump.Inject(engine::KeyEvent{true, "W", false});
    pump.Inject(engine::KeyEvent{true, "S", false});
    pump.Poll();
    // The removal inside the first event's delivery still lets the second listener see that
    // event, and none after it.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first"}));
    log.clear();
    pump.Poll();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    // Counts events and not listener calls: W, S and A make three, although the listeners ran four
    // times. Clearing the log made its size 1 again in the second poll, so another A was injected
    // there; it is still queued and not counted.
    EXPECT_EQ(pump.delivered(), 3u);
}

// SDL's own queue, fed by hand: the translation of keys, buttons, axes and window events.
TEST(EventPump, PlatformEventsAreTranslatedAndFollowInjectedOnes) {
    // SDL's event queue must exist before anything is pushed to it. The events subsystem is
    // enough, with no window or controller, because every event is built by hand.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    EventPump pump;
    std::vector<std::string> seen;
    pump.AddListener([&](const InputEvent& e) { seen.push_back(Describe(e)); });

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F11;
    key.key.keysym.scancode = SDL_SCANCODE_F11;
    key.key.repeat = 1;
    SDL_PushEvent(&key);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONUP;
    // SDL numbers the right button 3, while the expected text says button 2, so the pump must
    // translate the number and not pass it through.
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 12;
    click.button.y = 34;
    SDL_PushEvent(&click);
    SDL_Event fromTouch = click;  // SDL's mouse copy of a touch: dropped, the touch itself counts
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    SDL_PushEvent(&fromTouch);
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = -32768;  // one step past -32767: still -1
    SDL_PushEvent(&axis);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    // Injected after all the SDL events were pushed, yet expected first: a poll delivers injected
    // events ahead of the platform's.
    pump.Inject(engine::KeyEvent{true, "Escape", false});
    pump.Poll();
    // Six events went in and five come out, since the mouse copy of the touch is dropped. Dividing
    // -32768 by 32767 would give about -1.00003, so the expected -1.000000 also shows the axis
    // held within its range.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "down Escape", "down F11 repeat", "button 2 up 12,34", "axis leftx -1.000000",
                        "window " + std::to_string(int(engine::WindowEventKind::CloseRequested))}));
    // Balances the call at the start of the test, as SDL counts the uses of each subsystem.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Case is ignored but the whole name has to match: F1 is not accepted for F11, although it is the
// beginning of it.
TEST(EventPump, KeyNamesCompareWithoutCase) {
    EXPECT_TRUE(engine::KeyIs(engine::KeyEvent{true, "W", false}, "w"));
    EXPECT_TRUE(engine::KeyIs(engine::KeyEvent{true, "F11", false}, "F11"));
    EXPECT_FALSE(engine::KeyIs(engine::KeyEvent{true, "F1", false}, "F11"));
}

}  // namespace
