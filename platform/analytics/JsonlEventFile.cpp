/*
 * Appends each event to a local file as one stamped line of JSON. Write opens the file when it is
 * not already open, and the descriptor is then kept for later events. Any failure closes it, so
 * the next event goes through Open again, which makes the folders and ends a broken last line
 * before anything new is added.
 */
#include "platform/analytics/JsonlEventFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/analytics/EventEntry.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string UtcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    // time_t holds whole seconds, so the milliseconds come from the same `now`: 1740830400250
    // gives 250, printed as .250.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec, ms);
}

}  // namespace

fs::path JsonlEventFile::DefaultPath(std::string_view app) {
    fs::path base;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string h = home && *home ? home : "";
        if (h.empty()) {
            // The found entry points into `buf`, so the folder is copied into `h` before the
            // buffer goes out of scope.
            struct passwd pw, *found = nullptr;
            char buf[4096];
            if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) h = found->pw_dir;
        }
        // An empty path makes every later Open fail with "no file named", so events are dropped
        // and not written to some odd place.
        if (h.empty()) return {};
        base = fs::path(h) / ".local" / "state";
    }
    return base / std::string(app) / "analytics.jsonl";
}

JsonlEventFile::JsonlEventFile(fs::path path) : path_(std::move(path)) {}

JsonlEventFile::~JsonlEventFile() { Close(); }

void JsonlEventFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the file as closed, so a second Close does nothing and the next Open really opens it.
    fd_ = -1;
}

// On success fd_ is ready for writing; on failure it is -1 and `why` holds the reason.
bool JsonlEventFile::Open(std::string& why) {
    if (fd_ >= 0) return true;
    if (path_.empty()) {
        why = "no file named";
        return false;
    }
    std::error_code ec;
    if (path_.has_parent_path()) {
        fs::create_directories(path_.parent_path(), ec);
        if (ec) {
            why = fmt::format("cannot create {}: {}", path_.parent_path().string(), ec.message());
            return false;
        }
    }
    // Appends only: each line goes to the end whatever else wrote to the file. The events
    // are the player's own business: readable by them alone.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return false;
    }
    // Set before the repair below, because WriteAll writes to fd_.
    fd_ = fd;
    if (st.st_size > 0) {
        // A last line cut short by a crash: end it, so the next line stands on its own.
        char last = '\n';
        // fd_ is write-only, so reading the last byte takes a second descriptor. If that fails,
        // `last` stays a line break and nothing is added.
        int rd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (rd >= 0) {
            // Offsets start at 0: in a file of 120 bytes the last one is at 119.
            if (::pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
            ::close(rd);
        }
        if (last != '\n' && !WriteAll("\n", why)) {
            Close();
            return false;
        }
    }
    return true;
}

bool JsonlEventFile::WriteAll(const std::string& bytes, std::string& why) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // One write may take only part of the bytes: if 60 of 100 are taken, the next pass sends the
    // other 40.
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

void JsonlEventFile::Write(const nlohmann::json& entry) {
    // A copy, because the same entry may also go to other sinks, which must not see the time.
    nlohmann::json stamped = entry;
    stamped["time"] = UtcNow();
    std::string line = EntryLine(stamped) + '\n';
    std::string why;
    bool ok = Open(why) && WriteAll(line, why);
    if (ok) {
        failing_ = false;
        return;
    }
    // This matters after a partial write too: the next Open finds the unfinished line and ends it.
    Close();  // reopened (and the folders made again) at the next event
    ++dropped_;
    if (!failing_) {
        failing_ = true;
        spdlog::warn("analytics: cannot write {}: {}; events are not saved until it can be written", path_.string(), why);
    }
}

}  // namespace platform
