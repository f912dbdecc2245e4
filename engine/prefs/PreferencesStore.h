#pragma once
// The preferences store: named 32-bit integers and floats that survive between runs.
//
// Values live in memory (every read is a map lookup, never a file access) and are written
// through to an SQLite file in write-ahead-log mode. The frame loop calls Commit() once at
// the end of every frame; it writes everything changed since the last commit in one
// transaction, so a crash (even SIGKILL) loses at most the frame in progress and never
// leaves a half-written frame or a corrupt file. The log is copied into the main file by
// Checkpoint() (scene load) and Close() (quit), not inside a frame's commit: that costs
// fsyncs, milliseconds each.
//
// Keys are arbitrary byte strings compared byte for byte (UTF-8 in practice: Chinese keys,
// spaces, the empty string and embedded NUL bytes are all distinct, ordinary keys).
// The full contract is in docs/prefs.md.
//
// Not thread-safe: one thread (the frame loop's) owns a store.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferencesStore {
public:
    struct OpenResult {
        enum Status { Opened, Recovered, Failed };
        Status status = Failed;
        /// Recovered: which files were moved where and why; Failed: why nothing was opened.
        /// Empty for Opened. Meant for a human: the app prints it to standard error, after a
        /// prefix of its own.
        std::string message;
        explicit operator bool() const { return status != Failed; }
    };

    struct Entry {
        std::string key;
        bool isFloat = false;
        int i = 0;    ///< the value when !isFloat, else 0
        float f = 0;  ///< the value when isFloat, else 0
    };

    struct Options {
        /// A safety valve: a commit that leaves at least this many pages (4 KiB each) in the
        /// write-ahead log checkpoints as Checkpoint() does, inside its frame, and logs a
        /// warning. The default, 64 MiB, takes minutes of commits on every frame to reach;
        /// Checkpoint() at scene loads normally keeps the log far below it. 0: no limit.
        int logLimitPages = 16384;
    };

    /// Counters for tests and benchmarks.
    struct Stats {
        std::uint64_t transactions = 0;         ///< commits that wrote a transaction
        std::uint64_t rowsWritten = 0;          ///< upserts and deletes in those transactions
        std::uint64_t failedCommits = 0;        ///< commits that returned false
        std::uint64_t checkpoints = 0;          ///< checkpoints done (Open, Checkpoint, Close, valve)
        std::uint64_t logLimitCheckpoints = 0;  ///< of which forced by Options::logLimitPages
    };

    PreferencesStore();
    ~PreferencesStore();  ///< Close()
    /// A moved-from store may only be destroyed or assigned to.
    PreferencesStore(PreferencesStore&&) noexcept;
    PreferencesStore& operator=(PreferencesStore&&) noexcept;
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    /// `$XDG_DATA_HOME/<app>/prefs.sqlite3`, or `$HOME/.local/share/<app>/prefs.sqlite3` when
    /// XDG_DATA_HOME is unset, empty or relative (the XDG rule). Without HOME, the passwd
    /// entry's home directory; without that, a relative path in the working directory.
    static std::string DefaultPath(std::string_view app);

    /// Opens (creating the file and its parent directories) and loads every value, replacing
    /// whatever this store held. A file that is not a database, fails the integrity check or
    /// holds another schema is renamed aside with its -wal and -shm files as
    /// `<path>.corrupt-<YYYYmmdd-HHMMSS>[-N]` and a fresh store is created (Recovered).
    /// Failed when the file cannot be moved, is in use, is not writable or the disk fails:
    /// the player's file is then left exactly as it was.
    OpenResult Open(const std::string& path, const Options& options);
    OpenResult Open(const std::string& path) { return Open(path, Options{}); }

    /// A fresh store in a new file under $TMPDIR (or /tmp), removed with its -wal and -shm
    /// files by Close(). For the driver and tests.
    OpenResult OpenTemporary(const Options& options);
    OpenResult OpenTemporary() { return OpenTemporary(Options{}); }

    /// Commit(), checkpoint, close the file (which removes the -wal and -shm files). Values
    /// stay readable in memory afterwards; a store that is not open does nothing.
    void Close();

    bool IsOpen() const;
    /// The file's path; empty when not open.
    const std::string& Path() const;

    /// The value, or `def` when the key is absent or holds the other type.
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    /// True when the key holds a value of either type.
    bool HasKey(std::string_view key) const;

    /// Set in memory at once; written by the next Commit(). A key of the other type is
    /// replaced. Setting the value a key already holds (floats compared bit for bit) is not
    /// a change.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Every key and value, sorted by key bytes (unsigned).
    std::vector<Entry> All() const;

    /// True when a value changed since the last successful commit.
    bool HasPendingChanges() const;

    /// Writes every change since the last successful commit in one transaction; does
    /// nothing (not even a read) when nothing changed. Does not checkpoint (but see
    /// Options::logLimitPages) and, since Open() and Checkpoint() start each log, normally
    /// does no fsync (synchronous=NORMAL). False when not
    /// open or when the write failed (disk full, I/O error, file locked by another process):
    /// the changes are then kept for the next commit and the in-memory values are unchanged;
    /// the first failure of a run of failures is logged.
    bool Commit();

    /// Copies the committed write-ahead log into the main file, truncates the log and starts
    /// the next one (its header's fsync is paid here, not by the next commit). Milliseconds:
    /// call it at scene load, not during a frame (Close() does it at quit). Does not commit:
    /// uncommitted changes wait for the next Commit(), so a frame is never split.
    void Checkpoint();

    Stats GetStats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
