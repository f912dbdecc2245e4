#include "engine/prefs/PreferencesStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

// Stamped into the database header so a foreign SQLite file is recognised as such.
constexpr int kApplicationId = 0x50524546;  // "PREF"
// Bumped when the table changes; any other version is moved aside as a wrong schema.
constexpr int kSchemaVersion = 1;
// Kind column values.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
// Open and Checkpoint() may wait this long for another connection's lock (ms); commits never
// wait (a busy file fails the commit, which is retried next frame).
constexpr int kOpenBusyTimeoutMs = 2000;

// Keys are TEXT bound with their length, so any byte (NUL included) is kept, compared with
// the BINARY collation (memcmp, then length: the order of std::string here) and readable with
// `sqlite3 prefs.sqlite3 "SELECT * FROM prefs WHERE key='World'"`. Floats are stored as their
// 32-bit pattern so every value (NaN, -0, denormals) survives exactly; SQLite's REAL would
// turn NaN into NULL.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs("
    " key TEXT COLLATE BINARY PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"   // 0 int, 1 float
    " value INTEGER NOT NULL"   // the int, or the float's bits as a signed 32-bit int
    ") WITHOUT ROWID";

struct Slot {
    bool present = false;  ///< false: deleted in memory, row delete pending (a tombstone)
    bool dirty = false;    ///< listed in Impl::dirty
    bool isFloat = false;
    std::int32_t bits = 0;  ///< the int, or the float's bit pattern
};
using Map = std::map<std::string, Slot, std::less<>>;

std::string Errno(int e) { return std::strerror(e); }

bool FileExists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// rename() that refuses to replace an existing file, so moving a corrupt store aside can
// never destroy another file.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File system without RENAME_NOREPLACE: check, then rename (a race only with ourselves).
    if (FileExists(to)) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from.c_str(), to.c_str());
}

std::string LocalStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool IsCorruptCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s); }
};

// One-shot statement returning its first column of the first row as an integer.
int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
    Statement st;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(st.s, 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int QueryText(sqlite3* db, const char* sql, std::string& out) {
    Statement st;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st.s, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What Probe() found at a path.
struct ProbeResult {
    enum Kind { Good, Bad, Error } kind = Error;
    std::string reason;    ///< Bad: why the file is unusable; Error: why we cannot tell
    sqlite3* db = nullptr;  ///< Good: the open connection, in WAL mode, schema in place
    Map values;             ///< Good: every stored value
};

std::string SqliteError(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fmt::format("{} (SQLite code {})", msg ? msg : "unknown error", rc);
}

ProbeResult ProbeFail(sqlite3*& db, int rc, const std::string& what) {
    ProbeResult r;
    r.kind = IsCorruptCode(rc) ? ProbeResult::Bad : ProbeResult::Error;
    r.reason = what + ": " + SqliteError(db, rc);
    sqlite3_close_v2(db);
    db = nullptr;
    return r;
}

ProbeResult ProbeBad(sqlite3*& db, std::string reason) {
    ProbeResult r;
    r.kind = ProbeResult::Bad;
    r.reason = std::move(reason);
    sqlite3_close_v2(db);
    db = nullptr;
    return r;
}

// Opens the store at `path` without changing a file that turns out to be unusable: the
// validation runs before the file is switched to WAL mode, and a connection that closes after
// a failed validation does not checkpoint (SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE).
ProbeResult Probe(const std::string& path) {
    ProbeResult r;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            r.kind = ProbeResult::Bad;
            r.reason = "not a regular file";
            return r;
        }
        if (::access(path.c_str(), R_OK) != 0) {
            r.kind = ProbeResult::Bad;
            r.reason = "cannot be read: " + Errno(errno);
            return r;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            r.reason = "cannot be written: " + Errno(errno);
            return r;
        }
    } else if (errno != ENOENT) {
        r.reason = "cannot be examined: " + Errno(errno);
        return r;
    } else if (struct stat wst; ::stat((path + "-wal").c_str(), &wst) == 0 && wst.st_size > 0) {
        // SQLite would delete a log whose database is missing; it may be all that is left.
        r.kind = ProbeResult::Bad;
        r.reason = "a write-ahead log without its database";
        return r;
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                 SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) return ProbeFail(db, rc, "cannot open");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);

    std::int64_t tables = 0, appId = 0, version = 0;
    if ((rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables)) != SQLITE_OK)
        return ProbeFail(db, rc, "not a readable database");
    if ((rc = QueryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK ||
        (rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK)
        return ProbeFail(db, rc, "cannot read the database header");
    const bool fresh = tables == 0 && appId == 0 && version == 0;

    if (!fresh) {
        // The cheap header checks first: a foreign database need not be scanned.
        if (appId != kApplicationId)
            return ProbeBad(db, fmt::format("another application's database (application_id {:#x})", appId));
        if (version != kSchemaVersion)
            return ProbeBad(db, fmt::format("schema version {}, expected {}", version, kSchemaVersion));
        std::string check;
        if ((rc = QueryText(db, "PRAGMA integrity_check(1)", check)) != SQLITE_OK)
            return ProbeFail(db, rc, "integrity check failed");
        if (check != "ok") return ProbeBad(db, "integrity check failed: " + check);

        Statement all;
        rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &all.s, nullptr);
        if (rc != SQLITE_OK) return ProbeBad(db, "wrong schema: " + SqliteError(db, rc));
        while ((rc = sqlite3_step(all.s)) == SQLITE_ROW) {
            int keyType = sqlite3_column_type(all.s, 0);
            if (keyType != SQLITE_BLOB && keyType != SQLITE_TEXT)
                return ProbeBad(db, "wrong schema: a key that is not a string");
            // The bytes as stored, NUL included (column_text would stop at a NUL).
            const char* k = static_cast<const char*>(sqlite3_column_blob(all.s, 0));
            std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all.s, 0)));
            if (sqlite3_column_type(all.s, 1) != SQLITE_INTEGER ||
                sqlite3_column_type(all.s, 2) != SQLITE_INTEGER)
                return ProbeBad(db, "wrong schema: a kind or value that is not an integer");
            std::int64_t kind = sqlite3_column_int64(all.s, 1);
            std::int64_t value = sqlite3_column_int64(all.s, 2);
            if ((kind != kKindInt && kind != kKindFloat) || value < INT32_MIN || value > INT32_MAX)
                return ProbeBad(db, fmt::format("wrong schema: kind {} value {} out of range", kind, value));
            auto [it, added] = r.values.try_emplace(std::move(key));
            if (!added) return ProbeBad(db, "wrong schema: a key stored twice (as text and as a blob)");
            Slot& s = it->second;
            s.present = true;
            s.isFloat = kind == kKindFloat;
            s.bits = static_cast<std::int32_t>(value);
        }
        if (rc != SQLITE_DONE) return ProbeFail(db, rc, "cannot read the values");
    }

    std::string mode;
    if ((rc = QueryText(db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
        return ProbeFail(db, rc, "cannot switch to write-ahead logging");
    if (mode != "wal") {
        r.kind = ProbeResult::Error;
        r.reason = "the file system does not support write-ahead logging (journal mode " + mode + ")";
        sqlite3_close_v2(db);
        return r;
    }
    if (fresh) {
        const std::string create = fmt::format(
            "BEGIN IMMEDIATE; {}; PRAGMA application_id={}; PRAGMA user_version={}; COMMIT",
            kCreateSchema, kApplicationId, kSchemaVersion);
        char* err = nullptr;
        rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) return ProbeFail(db, rc, "cannot create the table");
    }
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return ProbeFail(db, rc, "cannot set synchronous=NORMAL");
    // No automatic checkpoint: it would run inside some frame's commit (14-18 ms stalls).
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db, 0);
    r.kind = ProbeResult::Good;
    r.db = db;
    return r;
}

// Renames `path` and its -wal and -shm files to `<path>.corrupt-<stamp>[-N]` (and -wal,
// -shm beside it, so SQLite can still open the set). On failure every file already moved is
// moved back and `error` says why.
bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
    static constexpr const char* kSuffixes[] = {"", "-wal", "-shm"};
    const std::string stamp = LocalStamp();
    for (int n = 1; n < 10000; ++n) {
        aside = path + ".corrupt-" + stamp + (n > 1 ? fmt::format("-{}", n) : "");
        if (FileExists(aside) || FileExists(aside + "-wal") || FileExists(aside + "-shm")) continue;
        std::vector<const char*> moved;
        bool retry = false;
        for (const char* suffix : kSuffixes) {
            const std::string from = path + suffix, to = aside + suffix;
            if (!FileExists(from)) continue;
            if (RenameNoReplace(from, to) == 0) {
                moved.push_back(suffix);
                continue;
            }
            const int e = errno;
            for (const char* back : moved) RenameNoReplace(aside + back, path + back);
            if (e == EEXIST) {
                retry = true;  // appeared since the check: take the next name
                break;
            }
            error = fmt::format("cannot rename {} to {}: {}", from, to, Errno(e));
            return false;
        }
        if (!retry) return true;
    }
    error = "no free name for " + path + ".corrupt-" + stamp;
    return false;
}

}  // namespace

struct PreferencesStore::Impl {
    Map values;
    std::vector<Map::iterator> dirty;  ///< slots changed since the last successful commit
    bool clearAll = false;             ///< DeleteAll() since the last successful commit

    std::string path;
    bool temporary = false;
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    int logLimitPages = 0;
    int logPages = 0;      ///< pages in the write-ahead log after the last commit
    bool failing = false;  ///< the last commit failed (and was logged)
    Stats stats;

    void Forget() {
        values.clear();
        dirty.clear();
        clearAll = false;
        failing = false;
    }

    void Mark(Map::iterator it) {
        if (!it->second.dirty) {
            it->second.dirty = true;
            dirty.push_back(it);
        }
    }

    void Set(std::string_view key, bool isFloat, std::int32_t bits) {
        auto it = values.lower_bound(key);
        if (it == values.end() || it->first != key) it = values.emplace_hint(it, std::string(key), Slot{});
        Slot& s = it->second;
        if (s.present && s.isFloat == isFloat && s.bits == bits) return;
        s.present = true;
        s.isFloat = isFloat;
        s.bits = bits;
        Mark(it);
    }

    const Slot* Find(std::string_view key) const {
        auto it = values.find(key);
        return it != values.end() && it->second.present ? &it->second : nullptr;
    }

    int Prepare(const char* sql, sqlite3_stmt*& out) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr);
    }

    void FinalizeAll() {
        for (sqlite3_stmt** s : {&begin, &commit, &rollback, &upsert, &remove, &removeAll}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }

    static int StepReset(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    int WriteAll() {
        int rc = StepReset(begin);
        if (rc != SQLITE_OK) return rc;
        if (clearAll && (rc = StepReset(removeAll)) != SQLITE_OK) return rc;
        for (const auto& it : dirty) {
            const std::string& key = it->first;
            const Slot& s = it->second;
            sqlite3_stmt* st = s.present ? upsert : remove;
            // std::string::data() is never null, so an empty key binds as '' (not NULL).
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (s.present) {
                sqlite3_bind_int(st, 2, s.isFloat ? kKindFloat : kKindInt);
                sqlite3_bind_int(st, 3, s.bits);
            }
            rc = StepReset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_OK) return rc;
        }
        return StepReset(commit);
    }

    bool Commit() {
        if (!db) return false;
        if (!clearAll && dirty.empty()) return true;
        int rc = WriteAll();
        if (rc != SQLITE_OK) {
            const std::string why = SqliteError(db, rc);
            if (!sqlite3_get_autocommit(db)) StepReset(rollback);
            ++stats.failedCommits;
            if (!failing) {
                spdlog::error("preferences: cannot write {}: {}; {} changes kept in memory and retried every frame",
                              path, why, dirty.size() + (clearAll ? 1 : 0));
                failing = true;
            }
            return false;
        }
        ++stats.transactions;
        stats.rowsWritten += dirty.size() + (clearAll ? 1 : 0);
        for (auto it : dirty) {
            it->second.dirty = false;
            if (!it->second.present) values.erase(it);
        }
        dirty.clear();
        clearAll = false;
        if (failing) {
            spdlog::info("preferences: writing {} works again", path);
            failing = false;
        }
        if (logLimitPages > 0 && logPages >= logLimitPages) {
            // A safety valve, not the normal path: Checkpoint() at scene loads keeps the log
            // far below the limit unless something commits on every frame for minutes.
            spdlog::warn("preferences: the log of {} reached {} pages since the last Checkpoint(); "
                         "checkpointing inside this frame",
                         path, logPages);
            if (Checkpoint(true)) ++stats.logLimitCheckpoints;
        }
        return true;
    }

    /// Copies the log into the main file and truncates it. With `prime`, then writes one
    /// page so that the log's new header (and its fsync, which SQLite does on the first write
    /// to an empty log) is paid here and not by the next frame's commit.
    bool Checkpoint(bool prime) {
        if (!db) return false;
        sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);  // another process may be reading
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_busy_timeout(db, 0);
        if (rc != SQLITE_OK) {
            spdlog::warn("preferences: checkpoint of {} failed: {}", path, SqliteError(db, rc));
            return false;
        }
        ++stats.checkpoints;
        logPages = 0;
        if (prime) {
            rc = sqlite3_exec(db, fmt::format("PRAGMA user_version={}", kSchemaVersion).c_str(), nullptr,
                              nullptr, nullptr);
            if (rc != SQLITE_OK)
                spdlog::warn("preferences: cannot start the log of {}: {}", path, SqliteError(db, rc));
        }
        return true;
    }

    static int OnWal(void* self, sqlite3*, const char*, int pages) {
        static_cast<Impl*>(self)->logPages = pages;
        return SQLITE_OK;
    }

    void Close() {
        if (!db) return;
        Commit();
        Checkpoint(false);  // closing deletes the log
        FinalizeAll();
        sqlite3_close_v2(db);
        db = nullptr;
        if (temporary) {
            for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
            temporary = false;
        }
        path.clear();
    }
};

PreferencesStore::PreferencesStore() : impl_(std::make_unique<Impl>()) {}
PreferencesStore::~PreferencesStore() {
    if (impl_) Close();
}
PreferencesStore::PreferencesStore(PreferencesStore&&) noexcept = default;
PreferencesStore& PreferencesStore::operator=(PreferencesStore&& o) noexcept {
    if (this != &o) {
        if (impl_) Close();
        impl_ = std::move(o.impl_);
    }
    return *this;
}

std::string PreferencesStore::DefaultPath(std::string_view app) {
    namespace fs = std::filesystem;
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string h = home && *home ? home : "";
        if (h.empty()) {
            struct passwd pw, *found = nullptr;
            char buf[4096];
            if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
                h = found->pw_dir;
        }
        base = fs::path(h) / ".local" / "share";
        if (h.empty()) base.clear();
    }
    return (base / std::string(app) / "prefs.sqlite3").string();
}

PreferencesStore::OpenResult PreferencesStore::Open(const std::string& path, const Options& options) {
    Close();
    Impl& m = *impl_;
    m.Forget();
    OpenResult result;
    if (path.empty()) {
        result.message = "no path given";
        return result;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            result.message = fmt::format("cannot create the directory {}: {}", parent.string(), ec.message());
            return result;
        }
    }

    ProbeResult probe = Probe(path);
    std::string recovered;
    if (probe.kind == ProbeResult::Bad) {
        std::string aside, error;
        if (!MoveAside(path, aside, error)) {
            result.message = fmt::format(
                "{} is unusable ({}) and could not be moved aside ({}); it was left untouched",
                path, probe.reason, error);
            return result;
        }
        recovered = fmt::format(
            "{} was unusable ({}); moved it (with its -wal and -shm files, if any) to {} "
            "and started a fresh store",
            path, probe.reason, aside);
        probe = Probe(path);
        if (probe.kind != ProbeResult::Good) {
            result.message = recovered + "; but the fresh store failed too: " + probe.reason;
            return result;
        }
    }
    if (probe.kind != ProbeResult::Good) {
        result.message = fmt::format("cannot open {}: {}", path, probe.reason);
        return result;
    }

    m.db = probe.db;
    m.values = std::move(probe.values);
    m.path = path;
    int rc = SQLITE_OK;
    if ((rc = m.Prepare("BEGIN IMMEDIATE", m.begin)) != SQLITE_OK ||
        (rc = m.Prepare("COMMIT", m.commit)) != SQLITE_OK ||
        (rc = m.Prepare("ROLLBACK", m.rollback)) != SQLITE_OK ||
        (rc = m.Prepare("INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                        m.upsert)) != SQLITE_OK ||
        (rc = m.Prepare("DELETE FROM prefs WHERE key = ?1", m.remove)) != SQLITE_OK ||
        (rc = m.Prepare("DELETE FROM prefs", m.removeAll)) != SQLITE_OK) {
        result.message = fmt::format("cannot prepare statements on {}: {}", path, SqliteError(m.db, rc));
        m.FinalizeAll();
        sqlite3_close_v2(m.db);
        m.db = nullptr;
        m.path.clear();
        m.Forget();
        return result;
    }
    // Replaces SQLite's automatic checkpoint (already off) with a page count.
    sqlite3_wal_hook(m.db, &Impl::OnWal, &m);
    m.logLimitPages = options.logLimitPages;
    m.logPages = 0;
    // Pay for the log's header now, not in the first frame that writes.
    m.Checkpoint(true);
    result.status = recovered.empty() ? OpenResult::Opened : OpenResult::Recovered;
    result.message = std::move(recovered);
    return result;
}

PreferencesStore::OpenResult PreferencesStore::OpenTemporary(const Options& options) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/prefs-XXXXXX.sqlite3";
    int fd = ::mkstemps(pattern.data(), 8);
    if (fd < 0) {
        OpenResult r;
        r.message = fmt::format("cannot create a temporary file {}: {}", pattern, Errno(errno));
        return r;
    }
    ::close(fd);
    OpenResult r = Open(pattern, options);
    if (r.status == OpenResult::Failed)
        ::unlink(pattern.c_str());
    else
        impl_->temporary = true;
    return r;
}

void PreferencesStore::Close() { impl_->Close(); }
bool PreferencesStore::IsOpen() const { return impl_->db != nullptr; }
const std::string& PreferencesStore::Path() const { return impl_->path; }

int PreferencesStore::GetInt(std::string_view key, int def) const {
    const Slot* s = impl_->Find(key);
    return s && !s->isFloat ? s->bits : def;
}

float PreferencesStore::GetFloat(std::string_view key, float def) const {
    const Slot* s = impl_->Find(key);
    return s && s->isFloat ? std::bit_cast<float>(s->bits) : def;
}

bool PreferencesStore::HasKey(std::string_view key) const { return impl_->Find(key) != nullptr; }

void PreferencesStore::SetInt(std::string_view key, int value) { impl_->Set(key, false, value); }

void PreferencesStore::SetFloat(std::string_view key, float value) {
    impl_->Set(key, true, std::bit_cast<std::int32_t>(value));
}

void PreferencesStore::DeleteKey(std::string_view key) {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !it->second.present) return;
    it->second.present = false;
    impl_->Mark(it);
}

void PreferencesStore::DeleteAll() {
    impl_->values.clear();
    impl_->dirty.clear();
    impl_->clearAll = true;
}

std::vector<PreferencesStore::Entry> PreferencesStore::All() const {
    std::vector<Entry> out;
    out.reserve(impl_->values.size());
    for (const auto& [key, s] : impl_->values) {
        if (!s.present) continue;
        Entry e;
        e.key = key;
        e.isFloat = s.isFloat;
        if (s.isFloat)
            e.f = std::bit_cast<float>(s.bits);
        else
            e.i = s.bits;
        out.push_back(std::move(e));
    }
    return out;
}

bool PreferencesStore::HasPendingChanges() const { return impl_->clearAll || !impl_->dirty.empty(); }

bool PreferencesStore::Commit() { return impl_->Commit(); }

void PreferencesStore::Checkpoint() { impl_->Checkpoint(true); }

PreferencesStore::Stats PreferencesStore::GetStats() const { return impl_->stats; }

}  // namespace engine
