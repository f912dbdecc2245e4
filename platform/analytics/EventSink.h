#pragma once
// Where the desktop analytics services put each event they are sent: a file, memory, or
// several of these at once. An entry is one JSON object in the shape EventEntry.h builds.
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class EventSink {
public:
    virtual ~EventSink() = default;
    /// Never throws and never fails the caller: a sink that cannot keep an event says so
    /// in the log.
    virtual void Write(const nlohmann::json& entry) = 0;
};

/// Passes every entry to each of its sinks, in the order they were added.
class EventFanOut final : public EventSink {
public:
    void Add(EventSink& sink) { sinks_.push_back(&sink); }
    void Write(const nlohmann::json& entry) override {
        for (EventSink* s : sinks_) s->Write(entry);
    }

private:
    std::vector<EventSink*> sinks_;
};

}  // namespace platform
