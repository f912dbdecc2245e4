/*
 * Runs coroutines and named delayed calls against the frame clock. Start hands a coroutine to a
 * heap-held record and runs it; a wait inside it stores a deadline through BeginWait, and RunDue
 * resumes the innermost coroutine once that has passed. Stops only mark records, and Sweep frees
 * them later, so a coroutine on the stack keeps its frame. Delayed calls are likewise marked as
 * cancelled and erased at the end of their own RunDue.
 */
#include "engine/core/SequenceScheduler.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"

namespace engine {

// ---- coroutine plumbing -------------------------------------------------------------

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // A nested sequence passes control straight back to the one awaiting it, inside the same
    // resume() call, and `current` leaves the finished child, which must not be resumed again.
    if (p.continuation) {
        if (p.record) p.record->current = p.continuation;
        return p.continuation;
    }
    // The outermost sequence returns to the caller of resume() and stays suspended at its end, so
    // root.done() holds until Sweep destroys the frame.
    return std::noop_coroutine();
}

std::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
    // await_ready has ruled out an empty h_. The child takes over the parent's record, so a wait
    // at any depth lands in the one entry that RunDue checks.
    auto& cp = h_.promise();
    cp.record = parent.promise().record;
    cp.continuation = parent;
    if (cp.record) cp.record->current = h_;
    return h_;
}

void WaitAwaiter::await_suspend(Sequence::Handle h) noexcept {
    SequenceRecord* r = h.promise().record;
    if (!r) return;
    r->current = h;
    World::Current()->sequences().BeginWait(*r, kind, seconds);
}

// ---- scheduler ----------------------------------------------------------------------

SequenceScheduler::~SequenceScheduler() { Clear(); }

SequenceId SequenceScheduler::Start(Handle owner, Sequence s) {
    Sequence::Handle h = s.release();
    if (!h) return {};
    auto rec = std::make_unique<SequenceRecord>();
    rec->id = nextId_++;
    rec->owner = owner;
    rec->root = h;
    rec->current = h;
    h.promise().record = rec.get();
    SequenceRecord& r = *rec;
    records_.push_back(std::move(rec));
    // Copied first, because Sweep may free the record of a sequence that ended without waiting.
    SequenceId id{r.id};
    Resume(r);  // runs to its first wait at once
    Sweep();
    return id;
}

void SequenceScheduler::BeginWait(SequenceRecord& r, Wait::Kind kind, double seconds) {
    r.wait.kind = kind;
    double now = kind == Wait::Kind::RealSeconds ? time_.unscaledTime : time_.time;
    // Half a second of game time begun at 12.0 ends at 12.5. The frame bound below also holds back
    // a wait of zero seconds.
    r.wait.until = now + seconds;
    r.notBeforeFrame = time_.NextFrame();
}

void SequenceScheduler::Resume(SequenceRecord& r) {
    if (r.stopped || r.root.done()) return;
    r.running = true;
    ++depth_;
    r.current.resume();
    --depth_;
    r.running = false;
}

void SequenceScheduler::Stop(SequenceId id) {
    for (auto& r : records_)
        if (r->id == id.value) r->stopped = true;
    Sweep();
}

void SequenceScheduler::StopOwner(Handle owner) {
    for (auto& r : records_)
        if (r->owner == owner) r->stopped = true;
    Sweep();
}

void SequenceScheduler::RunDue() {
    std::size_t n = records_.size();  // sequences started while running wait for the next frame
    // The second bound matters when a running sequence calls Clear, which can shrink records_
    // mid-loop.
    for (std::size_t i = 0; i < n && i < records_.size(); ++i) {
        SequenceRecord& r = *records_[i];
        if (r.stopped || r.running || r.root.done()) continue;
        if (time_.frameCount < r.notBeforeFrame) continue;
        bool due = false;
        switch (r.wait.kind) {
            case Wait::Kind::Frame: due = true; break;
            case Wait::Kind::GameSeconds: due = time_.time >= r.wait.until - 1e-9; break;
            case Wait::Kind::RealSeconds: due = time_.unscaledTime >= r.wait.until - 1e-9; break;
        }
        if (!ResolveComponent(r.owner)) r.stopped = true;
        else if (due) Resume(r);
    }
    Sweep();
}

void SequenceScheduler::Sweep() {
    if (depth_ > 0) return;
    std::erase_if(records_, [](const std::unique_ptr<SequenceRecord>& r) {
        if (r->running) return false;
        if (!r->stopped && !r->root.done()) return false;
        r->root.destroy();
        return true;
    });
}

void SequenceScheduler::Clear() {
    for (auto& r : records_) r->stopped = true;
    // Zero depth lets Sweep erase at once even from inside a sequence; records still running are
    // kept by their own flag and go in a later sweep.
    int saved = depth_;
    depth_ = 0;
    Sweep();
    depth_ = saved;
}

std::size_t SequenceScheduler::Count() const {
    return std::size_t(std::count_if(records_.begin(), records_.end(),
                                     [](const auto& r) { return !r->stopped && !r->root.done(); }));
}

// ---- delayed calls ----------------------------------------------------------------------

void InvokeScheduler::Add(Handle component, std::string op, float delay, float repeat) {
    calls_.push_back({component, std::move(op), time_.time + std::max(0.0f, delay), repeat,
                      time_.NextFrame(), nextSeq_++});
}

// Only marks, because RunDue holds indexes into calls_ that an erase would shift.
void InvokeScheduler::Cancel(Handle component, std::string_view op) {
    for (auto& c : calls_)
        if (c.component == component && (op.empty() || c.op == op)) c.cancelled = true;
}

bool InvokeScheduler::Pending(Handle component, std::string_view op) const {
    for (const auto& c : calls_)
        if (!c.cancelled && c.component == component && (op.empty() || c.op == op)) return true;
    return false;
}

void InvokeScheduler::RunDue(std::vector<std::string>& errors) {
    // Due calls run oldest due time first; calls made while running wait for a later frame;
    // a call cancelled by an earlier one in the same batch does not run.
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        const Call& c = calls_[i];
        if (!c.cancelled && time_.frameCount >= c.notBeforeFrame && time_.time >= c.due - 1e-9) due.push_back(i);
    }
    std::stable_sort(due.begin(), due.end(), [&](std::size_t a, std::size_t b) {
        return calls_[a].due != calls_[b].due ? calls_[a].due < calls_[b].due : calls_[a].seq < calls_[b].seq;
    });
    for (std::size_t i : due) {
        if (calls_[i].cancelled) continue;
        if (calls_[i].repeat > 0) {
            // Counted from the old due time, so lateness does not add up: due 2.0, repeat 0.5 and
            // run at 2.3 gives 2.5. Calls missed in a long frame are made up one per frame.
            calls_[i].due += calls_[i].repeat;
            calls_[i].notBeforeFrame = time_.NextFrame();
        } else {
            // Marked before the call, so Pending no longer counts it inside the operation, which
            // may add itself again.
            calls_[i].cancelled = true;
        }
        Handle target = calls_[i].component;
        std::string name = calls_[i].op;  // copied: the call may add calls and move the vector
        Component* comp = ResolveComponent(target);
        if (!comp) {
            Cancel(target, {});  // delayed calls end with their object
            continue;
        }
        const OpDesc* op = comp->type().FindOp(name);
        if (!op || !op->params.empty()) {
            errors.push_back(fmt::format("delayed call: {} has no operation \"{}\" without arguments", comp->type().name, name));
            Cancel(target, name);
            continue;
        }
        op->invoke(*comp, {});
    }
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace engine
