// Values, keys and commits of the preferences store.
#include "engine/prefs/PreferencesStore.h"

#include <sys/resource.h>

#include <bit>
#include <chrono>
#include <cfloat>
#include <climits>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "tests/prefs/PrefsTestUtil.h"

namespace {

using engine::PreferencesStore;
using Status = PreferencesStore::OpenResult::Status;
using prefs_test::FileSize;
using prefs_test::RawDb;
using prefs_test::TempDir;

// Write-ahead log layout: a 32-byte header, then frames of a 24-byte header and a page.
constexpr long long kLogHeader = 32;
// One logged page takes 24 + 4096 = 4120 bytes, so a log holding a single page is 32 + 4120 = 4152
// bytes long. The sums hold for a page size of 4096.
constexpr long long kLogFrame = 24 + 4096;

class PrefsTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from `dir`, which must therefore stay declared above it, since members are initialised
    // in the order of their declaration. GoogleTest makes a new fixture for each test, so tests
    // don't share a store.
    std::string path = dir / "prefs.sqlite3";

    /// Closes `store` and opens the same file again, as the next run of the game does.
    void Reopen(PreferencesStore& store) {
        // Close commits what is pending, so values set without a Commit also reach the file
        // through this helper.
        store.Close();
        auto r = store.Open(path);
        ASSERT_EQ(r.status, PreferencesStore::OpenResult::Opened) << r.message;
    }
};

/// Records the store's log lines for the length of a test.
class LogCapture {
public:
    // The sink keeps the last 64 lines and drops older ones, so a count covers a whole test only
    // while it logs less than that.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogCapture() {
        auto& sinks = spdlog::default_logger()->sinks();
        // The default logger outlives the test and holds its own reference to the sink; unless it
        // is taken out here, it would go on collecting the lines of later tests.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    size_t Count(const std::string& needle) const {
        size_t n = 0;
        // Counts lines and not occurrences: the comparison adds 1 for a line that contains the
        // text, however often it does.
        for (const auto& line : sink_->last_formatted()) n += line.find(needle) != std::string::npos;
        return n;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

TEST_F(PrefsTest, OpensFreshFileAndCreatesDirectories) {
    PreferencesStore store;
    // None of the three directories exists yet, so Open has to create the whole chain.
    const std::string nested = dir / "a/b/c/prefs.sqlite3";
    auto r = store.Open(nested);
    ASSERT_EQ(r.status, Status::Opened) << r.message;
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.Path(), nested);
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(prefs_test::fs::is_regular_file(nested));
}

struct IntCase { const char* key; int value; };
struct FloatCase { const char* key; float value; };

TEST_F(PrefsTest, IntsAndFloatsRoundTripExactly) {
    const IntCase ints[] = {
        {"zero", 0}, {"one", 1}, {"minus one", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"big", 123456789},
    };
    const FloatCase floats[] = {
        {"f zero", 0.0f}, {"f negative zero", -0.0f}, {"f negative", -2.75f}, {"f tiny", FLT_TRUE_MIN},
        {"f small normal", FLT_MIN}, {"f large", 3.0e38f}, {"f max", FLT_MAX}, {"f lowest", -FLT_MAX},
        {"f third", 1.0f / 3.0f}, {"f infinity", std::numeric_limits<float>::infinity()},
        {"f nan", std::numeric_limits<float>::quiet_NaN()},
    };
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    for (const auto& c : ints) store.SetInt(c.key, c.value);
    for (const auto& c : floats) store.SetFloat(c.key, c.value);
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    for (const auto& c : ints) {
        EXPECT_TRUE(store.HasKey(c.key)) << c.key;
        EXPECT_EQ(store.GetInt(c.key), c.value) << c.key;
    }
    for (const auto& c : floats) {
        EXPECT_TRUE(store.HasKey(c.key)) << c.key;
        // Bit for bit: -0 stays -0 and NaN stays the same NaN.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(c.key)), std::bit_cast<std::uint32_t>(c.value))
            << c.key;
    }
    // 6 ints and 11 floats make 17 entries; a different total would mean that keys had been
    // merged, lost or added.
    EXPECT_EQ(store.All().size(), std::size(ints) + std::size(floats));
}

TEST_F(PrefsTest, OddKeysAreDistinctAndRoundTrip) {
    const std::string keys[] = {
        "",
        " ",
        "  ",
        "Sound",
        "sound",
        "Sound ",
        "金币",
        "两个球",
        "key with spaces",
        "a",
        std::string("a\0b", 3),  // embedded NUL is supported: keys are byte strings
        std::string("a\0c", 3),
        std::string("\0", 1),
        "\xff\xfe not UTF-8",
        std::string(1024, 'k'),
        std::string(1024, 'k') + "!",
        "Item_" + std::string("金币"),
    };
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    // Starting at 100 keeps the stored values away from 0, which is what a missing key reads as,
    // so a lost key can't pass for the first one.
    for (size_t i = 0; i < std::size(keys); ++i) store.SetInt(keys[i], static_cast<int>(i) + 100);
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    auto all = store.All();
    // An equal count shows that no two keys fell together, neither by case, by trailing spaces nor
    // by being cut at a NUL.
    ASSERT_EQ(all.size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_TRUE(store.HasKey(keys[i])) << i;
        EXPECT_EQ(store.GetInt(keys[i]), static_cast<int>(i) + 100) << i;
    }
    // Sorted by key bytes, unsigned: the order memcmp gives.
    for (size_t i = 1; i < all.size(); ++i) {
        const std::string &a = all[i - 1].key, &b = all[i].key;
        int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        // When one key is the beginning of the other, memcmp over the shorter length gives 0 and
        // the shorter key must come first: "Sound" before "Sound ".
        EXPECT_TRUE(c < 0 || (c == 0 && a.size() < b.size())) << i;
    }
    EXPECT_EQ(all.front().key, "");
    // 0xFF is the largest byte when read as unsigned. Compared as signed char it would be -1 and
    // sort before the letters.
    EXPECT_EQ(all.back().key, "\xff\xfe not UTF-8");
    EXPECT_FALSE(store.HasKey("b"));
    // These two bytes extend the stored key "a" and begin the stored "a\0b", yet were never set
    // themselves, so a prefix match or a cut at the NUL would show here.
    EXPECT_FALSE(store.HasKey(std::string("a\0", 2)));
}

TEST_F(PrefsTest, AbsentKeysReadZeroOrTheDefault) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetFloat("missing"), 0.0f);
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
}

TEST_F(PrefsTest, ReadingTheOtherTypeReturnsTheDefault) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("an int", 5);
    store.SetFloat("a float", 1.5f);
    for (int pass = 0; pass < 2; ++pass) {  // in memory, then after a reopen
        EXPECT_EQ(store.GetFloat("an int"), 0.0f);
        EXPECT_EQ(store.GetInt("a float"), 0);
        EXPECT_EQ(store.GetFloat("an int", 9.0f), 9.0f);
        EXPECT_EQ(store.GetInt("a float", 9), 9);
        EXPECT_TRUE(store.HasKey("an int"));
        EXPECT_TRUE(store.HasKey("a float"));
        EXPECT_EQ(store.GetInt("an int"), 5);
        EXPECT_EQ(store.GetFloat("a float"), 1.5f);
        // Nothing has been committed up to here; the Close inside Reopen saves both values, so the
        // second pass reads what came from the file.
        Reopen(store);
    }
}

TEST_F(PrefsTest, SettingTheOtherTypeReplacesTheKey) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("k", 3);
    ASSERT_TRUE(store.Commit());
    store.SetFloat("k", 0.25f);
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    // The old int must be gone and not kept beside the float: a key has one type at a time, and
    // asking for the other gives the default.
    EXPECT_EQ(store.GetInt("k"), 0);
    EXPECT_EQ(store.GetFloat("k"), 0.25f);
    store.SetInt("k", -4);
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    EXPECT_EQ(store.GetInt("k"), -4);
    EXPECT_EQ(store.GetFloat("k"), 0.0f);
    // After int, float and int again there is still one entry, so each change of type replaced the
    // row instead of adding another.
    ASSERT_EQ(store.All().size(), 1u);
    EXPECT_FALSE(store.All()[0].isFloat);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAll) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("keep", 1);
    store.SetInt("gone", 2);
    store.SetFloat("gone too", 3);
    ASSERT_TRUE(store.Commit());
    store.DeleteKey("gone");
    store.DeleteKey("gone too");
    // Deleting a key that doesn't exist must neither fail nor disturb the other deletions in the
    // frame.
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetInt("gone"), 0);
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    EXPECT_TRUE(store.HasKey("keep"));
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_FALSE(store.HasKey("gone too"));

    // Deleted and set again in one frame: the last write wins.
    store.DeleteKey("keep");
    store.SetInt("keep", 11);
    store.SetInt("brief", 1);
    // The key never existed in the file, so setting and deleting it in one frame has to leave no
    // trace there.
    store.DeleteKey("brief");
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    EXPECT_EQ(store.GetInt("keep"), 11);
    EXPECT_FALSE(store.HasKey("brief"));

    // DeleteAll, then a key set in the same frame survives.
    store.SetInt("other", 5);
    ASSERT_TRUE(store.Commit());
    store.DeleteAll();
    // The deletion shows in memory at once, while the file keeps "keep" and "other" until the
    // commit.
    EXPECT_TRUE(store.All().empty());
    store.SetInt("after", 8);
    ASSERT_TRUE(store.Commit());
    Reopen(store);
    ASSERT_EQ(store.All().size(), 1u);
    EXPECT_EQ(store.GetInt("after"), 8);
}

TEST_F(PrefsTest, CommitWithNothingChangedWritesNothing) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("a", 1);
    store.SetFloat("b", 2);
    ASSERT_TRUE(store.Commit());
    EXPECT_FALSE(store.HasPendingChanges());

    // Opened after the first commit, so the version read next already includes it and any later
    // change of the number means a further commit.
    RawDb watcher(path);  // data_version changes when another connection commits
    const long long version = watcher.Int("PRAGMA data_version");
    const long long walSize = FileSize(path + "-wal");
    // `auto` makes this a copy, so the numbers stay as they were while the store goes on counting.
    const auto before = store.GetStats();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(store.Commit());
    store.SetInt("a", 1);    // the value it holds already
    store.SetFloat("b", 2);  // same bits
    store.DeleteKey("not there");
    // Pending means different from what is stored, not merely that a setter was called; a game
    // that writes the same values each frame therefore costs no disk write.
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(watcher.Int("PRAGMA data_version"), version);
    EXPECT_EQ(FileSize(path + "-wal"), walSize);
    EXPECT_EQ(store.GetStats().transactions, before.transactions);

    store.SetInt("a", 2);  // a real change is seen by the same watcher
    EXPECT_TRUE(store.HasPendingChanges());
    EXPECT_TRUE(store.Commit());
    EXPECT_NE(watcher.Int("PRAGMA data_version"), version);
    EXPECT_EQ(store.GetStats().transactions, before.transactions + 1);
    // Two keys are held but one row is written: a commit covers the changed keys and not the whole
    // store.
    EXPECT_EQ(store.GetStats().rowsWritten, before.rowsWritten + 1);
}

TEST_F(PrefsTest, AFrameIsOneTransaction) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    RawDb watcher(path);
    const long long version = watcher.Int("PRAGMA data_version");
    for (int i = 0; i < 30; ++i) store.SetInt("k" + std::to_string(i), i);
    // The watcher is a connection of its own and sees committed rows only, so the 30 values can't
    // be visible to it yet.
    EXPECT_EQ(watcher.Int("SELECT count(*) FROM prefs"), 0) << "nothing is written before the commit";
    const auto before = store.GetStats().transactions;
    ASSERT_TRUE(store.Commit());
    // The 30 changes go in as one transaction, so a crash leaves all of them or none.
    EXPECT_EQ(store.GetStats().transactions, before + 1);
    EXPECT_EQ(watcher.Int("SELECT count(*) FROM prefs"), 30);
    EXPECT_NE(watcher.Int("PRAGMA data_version"), version);
}

TEST_F(PrefsTest, FileUsesWalWithoutAutomaticCheckpoint) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    RawDb watcher(path);
    EXPECT_EQ(watcher.Int("PRAGMA application_id"), 0x50524546);
    EXPECT_EQ(watcher.Int("PRAGMA user_version"), 1);
    // journal_mode is a property of the file; WAL reads back as the text "wal".
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(watcher.db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    // The text returned by sqlite3_column_text belongs to the statement and is gone after this
    // call, so the comparison has to come first.
    sqlite3_finalize(st);

    // Far past SQLite's automatic threshold of 1000 pages: the log only grows, since the
    // commits never checkpoint (and the safety valve is off here).
    store.Close();
    PreferencesStore::Options noLimit;
    noLimit.logLimitPages = 0;
    ASSERT_EQ(store.Open(path, noLimit).status, Status::Opened);
    long long last = 0;
    for (int frame = 0; frame < 1200; ++frame) {
        store.SetInt("frame", frame);
        ASSERT_TRUE(store.Commit());
        long long size = FileSize(path + "-wal");
        ASSERT_GE(size, last) << "a checkpoint restarted the log at frame " << frame;
        last = size;
    }
    // Each of the 1200 commits logs at least one page, which gives 1200 * 4120 = 4944000 bytes or
    // more, above the 4096000 asked for here. A checkpoint at 1000 pages would have kept the log
    // near that size.
    EXPECT_GT(last, 1000LL * 4096);
    EXPECT_EQ(store.GetStats().logLimitCheckpoints, 0u);
    store.Checkpoint();
    // Truncated, then started again with one page, so that the next commit need not write
    // (and fsync) a new log header.
    EXPECT_EQ(FileSize(path + "-wal"), kLogHeader + kLogFrame);
    store.SetInt("frame", 5000);
    ASSERT_TRUE(store.Commit());
    // Changing one key adds a single page after the one the checkpoint left: 32 + 2 * 4120 = 8272
    // bytes.
    EXPECT_EQ(FileSize(path + "-wal"), kLogHeader + 2 * kLogFrame);
    Reopen(store);
    EXPECT_EQ(store.GetInt("frame"), 5000);
}

TEST_F(PrefsTest, FileIsReadableAndEditableWithPlainSql) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("金币", 250);
    store.SetFloat("PercentageGiftBalls", 0.5f);
    ASSERT_TRUE(store.Commit());
    {
        RawDb raw(path);
        EXPECT_EQ(raw.Int("SELECT value FROM prefs WHERE key = '金币' AND kind = 0"), 250);
        // A float is stored as its 32 bits read as a signed integer, so 0.5 appears as 1056964608
        // (0x3F000000). Anyone editing the file by hand has to write that form, not 0.5.
        EXPECT_EQ(raw.Int("SELECT value FROM prefs WHERE key = 'PercentageGiftBalls' AND kind = 1"),
                  std::bit_cast<std::int32_t>(0.5f));
        // The store works from values in memory and reads the file when it is opened, so it is
        // closed before the edit and opened again to pick the new row up.
        store.Close();
        raw.Exec("INSERT INTO prefs VALUES('World', 0, 3)");
    }
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    EXPECT_EQ(store.GetInt("World"), 3);
}

TEST_F(PrefsTest, LogLimitIsASafetyValve) {
    PreferencesStore::Options options;
    options.logLimitPages = 40;
    PreferencesStore store;
    ASSERT_EQ(store.Open(path, options).status, Status::Opened);
    // Started after Open so that the lines counted below come from the commits.
    LogCapture log;
    for (int frame = 1; frame <= 200; ++frame) {
        for (int k = 0; k < 10; ++k) store.SetInt("key " + std::to_string(k), frame);
        ASSERT_TRUE(store.Commit());
        // The log may run one page past the limit, to 32 + 41 * 4120 = 168952 bytes. The check
        // comes after each commit because a log that grew too long in between would be hidden by
        // the next checkpoint.
        ASSERT_LE(FileSize(path + "-wal"), kLogHeader + 41 * kLogFrame) << "frame " << frame;
    }
    // With at least one page per commit, 200 commits pass the limit of 40 several times over. Two
    // is a modest lower bound that still shows the valve works more than once.
    EXPECT_GE(store.GetStats().logLimitCheckpoints, 2u);
    EXPECT_GE(log.Count("reached"), 2u);
    Reopen(store);
    EXPECT_EQ(store.GetInt("key 9"), 200);
}

TEST_F(PrefsTest, CloseCheckpointsAndRemovesTheLog) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("x", 1);  // not committed by hand: Close commits
    store.Close();
    EXPECT_FALSE(store.IsOpen());
    // SQLite deletes both companions when the last connection to the database closes, so their
    // absence also shows that the store kept no connection open.
    EXPECT_FALSE(prefs_test::fs::exists(path + "-wal"));
    EXPECT_FALSE(prefs_test::fs::exists(path + "-shm"));
    EXPECT_EQ(store.GetInt("x"), 1) << "values stay readable after Close";
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    EXPECT_EQ(store.GetInt("x"), 1);
}

TEST_F(PrefsTest, OpenReplacesWhatTheStoreHeld) {
    PreferencesStore a;
    ASSERT_EQ(a.Open(path).status, Status::Opened);
    a.SetInt("in a", 1);
    a.Close();
    PreferencesStore b;
    ASSERT_EQ(b.Open(dir / "other.sqlite3").status, Status::Opened);
    b.SetInt("in b", 2);
    ASSERT_EQ(b.Open(path).status, Status::Opened);  // closes (and commits) other.sqlite3 first
    // Opening another file must drop the old values from memory, otherwise the next commit could
    // write them into the wrong store.
    EXPECT_FALSE(b.HasKey("in b"));
    EXPECT_EQ(b.GetInt("in a"), 1);
    ASSERT_EQ(b.Open(dir / "other.sqlite3").status, Status::Opened);
    // Nobody committed "in b" by hand, so finding it proves that opening the other file saved it
    // first.
    EXPECT_EQ(b.GetInt("in b"), 2);
}

TEST_F(PrefsTest, CommitOnAStoreThatIsNotOpenFails) {
    PreferencesStore store;
    store.SetInt("x", 1);
    EXPECT_EQ(store.GetInt("x"), 1);
    EXPECT_FALSE(store.Commit());
    // The change stays pending after the failed commit instead of being dropped; the setters and
    // getters work on memory and need no file.
    EXPECT_TRUE(store.HasPendingChanges());
}

TEST_F(PrefsTest, MovedStoreKeepsWorking) {
    PreferencesStore a;
    ASSERT_EQ(a.Open(path).status, Status::Opened);
    a.SetInt("x", 3);
    // The value is still uncommitted at this point, so the move has to carry the pending change
    // along with the open database. The test doesn't touch `a` again.
    PreferencesStore b = std::move(a);
    EXPECT_TRUE(b.Commit());
    b.Close();
    PreferencesStore c;
    ASSERT_EQ(c.Open(path).status, Status::Opened);
    EXPECT_EQ(c.GetInt("x"), 3);
}

TEST_F(PrefsTest, CommitBlockedByAnotherWriterKeepsChangesAndRetries) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("before", 1);
    ASSERT_TRUE(store.Commit());

    LogCapture log;
    RawDb other(path);
    // IMMEDIATE takes the write lock at once, without waiting for a first write. Under WAL this
    // blocks other writers but not readers.
    other.Exec("BEGIN IMMEDIATE");  // another process holding the write lock
    for (int frame = 0; frame < 5; ++frame) {
        store.SetInt("during", frame);
        EXPECT_FALSE(store.Commit());
        EXPECT_TRUE(store.HasPendingChanges());
        EXPECT_EQ(store.GetInt("during"), frame) << "in-memory values are never lost";
    }
    EXPECT_EQ(store.GetStats().failedCommits, 5u);
    // Five failed commits but one line: a lock held for long would otherwise fill the log with a
    // message per frame.
    EXPECT_EQ(log.Count("cannot write"), 1u) << "a run of failures is logged once";
    other.Exec("ROLLBACK");
    // One successful commit is enough to catch up. It writes the newest value, 4, and the values 0
    // to 3 never reach the file.
    EXPECT_TRUE(store.Commit());
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(log.Count("works again"), 1u);
    Reopen(store);
    EXPECT_EQ(store.GetInt("during"), 4);
    EXPECT_EQ(store.GetInt("before"), 1);
}

TEST_F(PrefsTest, CommitThatCannotWriteTheDiskKeepsChangesAndRetries) {
    PreferencesStore store;
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    store.SetInt("before", 1);
    ASSERT_TRUE(store.Commit());
    store.Checkpoint();  // the log now holds one page: the next commit must grow it
    const long long logSize = FileSize(path + "-wal");
    ASSERT_GT(logSize, 0);

    // A file size limit makes every write that grows a file fail, as a full disk does.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG instead, and the store gets an error it can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // The soft limit is set to the present size of the log, so appending even one byte fails. The
    // hard limit stays as it was, because an ordinary process could not raise it again afterwards.
    tight.rlim_cur = static_cast<rlim_t>(logSize);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
        store.SetInt("during", frame);
        store.SetFloat("f", frame * 0.5f);
        EXPECT_FALSE(store.Commit());
        EXPECT_EQ(store.GetInt("during"), frame);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(log.Count("cannot write"), 1u);

    // The failed attempts must not have damaged the log or the connection: the same store has to
    // commit as soon as there is room, without being opened again.
    EXPECT_TRUE(store.Commit());
    Reopen(store);
    EXPECT_EQ(store.GetInt("before"), 1);
    EXPECT_EQ(store.GetInt("during"), 2);
    // The last frame was number 2, and 2 * 0.5 = 1.0; together with "during" it shows that the
    // newest values were the ones kept.
    EXPECT_EQ(store.GetFloat("f"), 1.0f);
}

TEST(PrefsTemporary, LivesUnderTmpdirAndIsRemovedOnClose) {
    TempDir dir;
    const char* old = std::getenv("TMPDIR");
    // Copied because the setenv call below may overwrite or free the text that getenv points to.
    // After that, `old` serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    PreferencesStore store;
    auto r = store.OpenTemporary();
    // The variable is put back before the first assertion, so a failure can't leave TMPDIR changed
    // for later tests. The store has to remember its path from here on.
    if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    ASSERT_EQ(r.status, Status::Opened) << r.message;
    const std::string path = store.Path();
    EXPECT_EQ(prefs_test::fs::path(path).parent_path(), dir.path());
    store.SetInt("x", 1);
    ASSERT_TRUE(store.Commit());
    EXPECT_TRUE(prefs_test::fs::exists(path));
    EXPECT_TRUE(prefs_test::fs::exists(path + "-wal"));
    store.Close();
    EXPECT_TRUE(dir.Matching("").empty()) << "the file and its -wal and -shm are gone";
}

TEST(PrefsDefaultPath, FollowsXdgDataHomeThenHome) {
    // Saves a variable and puts it back when the test's scope ends, also after a failed assertion,
    // so other tests in the process see the environment they started with.
    struct Env {
        const char* name;
        std::string saved;
        bool had;
        explicit Env(const char* n) : name(n), had(std::getenv(n) != nullptr) {
            // std::string must not be built from a null pointer, so the value is read only when
            // the variable exists.
            if (had) saved = std::getenv(n);
        }
        // A variable that was unset is removed again and not set to an empty text, as programs may
        // treat the two differently.
        ~Env() { had ? ::setenv(name, saved.c_str(), 1) : ::unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(PreferencesStore::DefaultPath("chainbreak"), "/data/xdg/chainbreak/prefs.sqlite3");
    ::setenv("XDG_DATA_HOME", "", 1);
    // An empty XDG_DATA_HOME counts as unset; taken literally it would give
    // "/chainbreak/prefs.sqlite3" at the root of the file system.
    EXPECT_EQ(PreferencesStore::DefaultPath("chainbreak"), "/home/player/.local/share/chainbreak/prefs.sqlite3");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PreferencesStore::DefaultPath("chainbreak"), "/home/player/.local/share/chainbreak/prefs.sqlite3");
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // the XDG rule: relative paths are ignored
    EXPECT_EQ(PreferencesStore::DefaultPath("chainbreak"), "/home/player/.local/share/chainbreak/prefs.sqlite3");
    // The argument becomes the directory name, so programs with different names keep separate
    // stores.
    EXPECT_EQ(PreferencesStore::DefaultPath("other"), "/home/player/.local/share/other/prefs.sqlite3");
}

}  // namespace
