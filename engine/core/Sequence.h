#pragma once
// Resumable sequences: C++20 coroutines owned by a component.
//
//   engine::Sequence Blink() {
//       co_await engine::seconds(0.5f);      // game time: stops while the time scale is 0
//       co_await engine::real_seconds(1.0f); // real time: runs on at time scale 0
//       co_await engine::next_frame();
//       co_await OtherSequence();            // runs another sequence to its end
//   }
//   StartSequence(Blink());
//
// A started sequence runs at once up to its first wait. Waits resume in the frame
// loop's sequence stage, never in the frame they were made in. Stopping the owner's
// sequences, deactivating its object or destroying it ends the sequence (its frame is
// destroyed, so locals are cleaned up).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

struct SequenceRecord;

class Sequence {
public:
    struct promise_type {
        SequenceRecord* record = nullptr;          ///< the scheduler entry of the outermost sequence
        std::coroutine_handle<> continuation;      ///< the sequence awaiting this one, if nested

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return bool(h_); }

    // Awaiting a sequence runs it inside this one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

/// What a suspended sequence waits for.
struct Wait {
    enum class Kind : std::uint8_t { Frame, GameSeconds, RealSeconds };
    Kind kind = Kind::Frame;
    double until = 0;  ///< seconds on the matching clock
};

struct WaitAwaiter {
    Wait::Kind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept;
    void await_resume() const noexcept {}
};

/// Waits `t` seconds of game time (scaled; frozen while the time scale is 0).
inline WaitAwaiter seconds(float t) { return {Wait::Kind::GameSeconds, double(t)}; }
/// Waits `t` seconds of real time (not scaled, runs on while paused by the time scale).
inline WaitAwaiter real_seconds(float t) { return {Wait::Kind::RealSeconds, double(t)}; }
/// Waits until the next frame's sequence stage.
inline WaitAwaiter next_frame() { return {Wait::Kind::Frame, 0}; }

/// Identifies a running sequence, to stop just that one.
struct SequenceId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace engine
