#pragma once
// The local analytics file: one JSON object per line, each an entry (EventEntry.h) with the
// UTC time it was sent, "time": "2025-03-01T12:00:00.250Z". Every event is written with
// its own append before the call returns, so a crash loses nothing that was sent.
//
// Missing folders are created. A file whose last line was cut short (a crash in the middle
// of a write) gets a line break first, so that line alone is lost. When the file cannot be
// written the event is dropped with one log line; the next event tries again, and only a
// new failure after a success is logged again. Nothing here ever stops the game.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/analytics/EventSink.h"

namespace platform {

class JsonlEventFile final : public EventSink {
public:
    explicit JsonlEventFile(std::filesystem::path path);
    ~JsonlEventFile() override;
    JsonlEventFile(const JsonlEventFile&) = delete;
    JsonlEventFile& operator=(const JsonlEventFile&) = delete;

    void Write(const nlohmann::json& entry) override;
    const std::filesystem::path& path() const { return path_; }
    /// Events that could not be written since the file was named.
    int dropped() const { return dropped_; }

    /// `$XDG_STATE_HOME/<app>/analytics.jsonl`, or `~/.local/state/<app>/analytics.jsonl`
    /// when XDG_STATE_HOME is unset, empty or relative (the XDG rule); home is $HOME, else
    /// the user's entry in the password database. Empty when there is no home either.
    static std::filesystem::path DefaultPath(std::string_view app);

private:
    bool Open(std::string& why);
    bool WriteAll(const std::string& bytes, std::string& why);
    void Close();

    std::filesystem::path path_;
    int fd_ = -1;
    bool failing_ = false;  ///< the last attempt failed and was logged
    int dropped_ = 0;
};

}  // namespace platform
