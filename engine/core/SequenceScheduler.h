#pragma once
// Runs the resumable sequences of every component, in the order they were started.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/FrameTime.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"

namespace engine {

struct SequenceRecord {
    std::uint64_t id = 0;
    Handle owner;                       ///< the component that started it
    Sequence::Handle root;              ///< the outermost coroutine (owned here)
    std::coroutine_handle<> current;    ///< the innermost one, to resume
    Wait wait;
    std::int64_t notBeforeFrame = 0;    ///< never resumed in the frame its wait began
    bool stopped = false;
    bool running = false;
};

class SequenceScheduler {
public:
    explicit SequenceScheduler(const FrameTime& time) : time_(time) {}
    ~SequenceScheduler();
    SequenceId Start(Handle owner, Sequence s);
    void Stop(SequenceId id);
    void StopOwner(Handle owner);
    /// Resumes every sequence whose wait is over (stage 5 of the frame).
    void RunDue();
    void Clear();
    std::size_t Count() const;
    /// Called by the awaiters of the sequence being run.
    void BeginWait(SequenceRecord& r, Wait::Kind kind, double seconds);

private:
    void Resume(SequenceRecord& r);
    void Sweep();
    const FrameTime& time_;
    std::vector<std::unique_ptr<SequenceRecord>> records_;
    std::uint64_t nextId_ = 1;
    int depth_ = 0;  ///< >0 while resuming: records are only marked, never erased
};

/// Delayed calls by operation name.
class InvokeScheduler {
public:
    explicit InvokeScheduler(const FrameTime& time) : time_(time) {}
    void Add(Handle component, std::string op, float delay, float repeat);
    void Cancel(Handle component, std::string_view op);  ///< empty op: all of the component's
    bool Pending(Handle component, std::string_view op) const;
    void RunDue(std::vector<std::string>& errors);
    void CancelOwner(Handle component) { Cancel(component, {}); }
    void Clear() { calls_.clear(); }

private:
    struct Call {
        Handle component;
        std::string op;
        double due;          ///< game time
        float repeat;        ///< seconds; ≤ 0 once only
        std::int64_t notBeforeFrame;
        std::uint64_t seq;   ///< ties broken by the order calls were made
        bool cancelled = false;
    };
    const FrameTime& time_;
    std::vector<Call> calls_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace engine
