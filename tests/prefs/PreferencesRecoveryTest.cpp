// An unusable file is moved aside (with its -wal and -shm), never overwritten or deleted; a
// file that cannot be moved makes Open fail and is left untouched.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <set>

#include "engine/prefs/PreferencesStore.h"
#include "tests/prefs/PrefsTestUtil.h"

namespace {

using engine::PreferencesStore;
using Status = PreferencesStore::OpenResult::Status;
using prefs_test::Garbage;
using prefs_test::RawDb;
using prefs_test::ReadBytes;
using prefs_test::TempDir;
using prefs_test::WriteBytes;
namespace fs = prefs_test::fs;

/// Writes a healthy store with `n` keys at `path` and closes it.
void WriteStore(const std::string& path, int n) {
    PreferencesStore store;
    // A fatal assertion returns from this helper alone; the failure is recorded, but the calling
    // test or damage recipe goes on.
    ASSERT_EQ(store.Open(path).status, Status::Opened);
    // Each value equals the number in its key, so a later test can read "key number 2" and expect
    // 2.
    for (int i = 0; i < n; ++i) store.SetInt("key number " + std::to_string(i), i);
    // There is no Commit here because Close commits. It also folds the log into the main file, so
    // callers can read, cut or overwrite that one file and have the whole store in hand.
    store.Close();
}

/// Opens `path`, expecting Recovered, and checks that the fresh store works and persists.
void ExpectRecoveredAndUsable(const std::string& path) {
    PreferencesStore store;
    auto r = store.Open(path);
    ASSERT_EQ(r.status, Status::Recovered) << r.message;
    // The message has to name the place the old file went to, since that is how the player's data
    // can be found again.
    EXPECT_NE(r.message.find(path + ".corrupt-"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("fresh store"), std::string::npos) << r.message;
    // Nothing from the unusable file may leak into the new store, not even rows that were still
    // readable.
    EXPECT_TRUE(store.All().empty());
    store.SetInt("金币", 12);
    ASSERT_TRUE(store.Commit());
    store.Close();
    // The second open has to report Opened: a fresh file that was itself judged corrupt would come
    // back as Recovered and be moved aside in turn.
    auto again = store.Open(path);
    ASSERT_EQ(again.status, Status::Opened) << again.message;
    EXPECT_EQ(store.GetInt("金币"), 12);
}

// Formats a local time the way the recovery names its files, so a test can occupy those names
// beforehand. The result has 8 + 1 + 6 = 15 characters, well within the buffer.
std::string Stamp(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

TEST(PrefsRecovery, GarbageAndAStrayLogAreMovedAsideByteForByte) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    // Different sizes and second arguments give the two files different contents, so a mix-up of
    // main file and log would show in the comparisons below.
    const std::string mainBytes = Garbage(10000, 1), walBytes = Garbage(5000, 2);
    WriteBytes(path, mainBytes);
    WriteBytes(path + "-wal", walBytes);

    ExpectRecoveredAndUsable(path);

    auto aside = dir.Matching("prefs.sqlite3.corrupt-");
    // The main file and its -wal must both be there; the count is a lower bound because a -shm may
    // have been moved with them.
    ASSERT_GE(aside.size(), 2u);
    const std::string& moved = aside[0];  // the main file sorts before its -wal and -shm
    EXPECT_EQ(ReadBytes(moved), mainBytes);
    EXPECT_EQ(ReadBytes(moved + "-wal"), walBytes);
    // <path>.corrupt-YYYYmmdd-HHMMSS
    const std::string suffix = moved.substr(path.size());
    // The time of the recovery isn't known exactly, so only the length is compared: 9 characters
    // for ".corrupt-" and 15 for the stamp make 24. A numbered name such as one ending in "-2"
    // would be 26 long and fail, as nothing occupies the first name here.
    EXPECT_EQ(suffix.size(), std::string(".corrupt-20260101-000000").size()) << suffix;
}

// One way to make a store unusable. `make` is a plain function pointer, so the lambdas in the
// table cannot capture anything and get the path as their argument.
struct Damage {
    const char* name;
    void (*make)(const std::string& path);
};

const Damage kDamages[] = {
    {"text file", [](const std::string& p) { WriteBytes(p, "player progress, but not a database\n"); }},
    {"header only", [](const std::string& p) { WriteBytes(p, std::string("SQLite format 3\0", 16) + Garbage(84, 3)); }},
    {"another application's database",
     [](const std::string& p) {
         RawDb db(p);
         db.Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
     }},
    {"an empty database of a newer schema",
     [](const std::string& p) {
         RawDb db(p);
         // The application_id is 0x50524546 in decimal, the same id the store writes into its own
         // files, so it is the version (2 where the store writes 1) and the table's shape that set
         // this file apart.
         db.Exec("PRAGMA application_id=1347568966; PRAGMA user_version=2; CREATE TABLE prefs(x)");
     }},
    {"our schema with a bad row",
     [](const std::string& p) {
         WriteStore(p, 3);
         RawDb db(p);
         // The columns are key, kind and value. Kind 0 is an int and kind 1 a float, so 7 is
         // neither, though SQLite itself reads the file without complaint.
         db.Exec("INSERT INTO prefs VALUES('k', 7, 1)");
     }},
    {"our schema with a value out of range",
     [](const std::string& p) {
         WriteStore(p, 3);
         RawDb db(p);
         // Kind 0 promises an int, but 4294967296 is 2^32 and does not fit in 32 bits; cut down to
         // an int it would silently read as 0.
         db.Exec("INSERT INTO prefs VALUES('k', 0, 4294967296)");
     }},
    {"our schema with a key both as text and as a blob",
     [](const std::string& p) {
         WriteStore(p, 3);
         RawDb db(p);
         // SQLite holds a text and a blob with equal bytes to be different values, so the insert
         // goes through beside the existing row. To the store, whose keys are byte strings, the
         // two are one key with two rows.
         db.Exec("INSERT INTO prefs VALUES(CAST('key number 1' AS BLOB), 0, 1)");
     }},
    {"our table dropped",
     [](const std::string& p) {
         WriteStore(p, 3);
         RawDb db(p);
         // Dropping the table leaves application_id and user_version in the file header, so the
         // header alone still looks like a healthy store.
         db.Exec("DROP TABLE prefs");
     }},
    {"damaged b-tree page",
     [](const std::string& p) {
         WriteStore(p, 2000);  // several pages
         std::string bytes = ReadBytes(p);
         // The damage below goes into the third page, so the file must be longer than three pages
         // for it to land inside the tree and not at the end.
         ASSERT_GT(bytes.size(), 3u * 4096);
         // SQLite counts pages from 1, so page 3 starts at byte 2 * 4096 = 8192; bytes 8192 to
         // 8491 are overwritten. Page 1 with the file header stays intact, which means a check of
         // the header would not notice.
         for (size_t i = 2 * 4096; i < 2 * 4096 + 300; ++i)  // page 3's header and cell pointers
             bytes[i] = static_cast<char>(0xA5);
         WriteBytes(p, bytes);
     }},
    {"truncated store",
     [](const std::string& p) {
         WriteStore(p, 2000);
         std::string bytes = ReadBytes(p);
         // The first page survives with a valid header, but the page count recorded there no
         // longer matches the length of the file.
         WriteBytes(p, bytes.substr(0, bytes.size() / 2));
     }},
    {"a directory in its place", [](const std::string& p) { fs::create_directory(p); }},
    {"a log without its database", [](const std::string& p) { WriteBytes(p + "-wal", Garbage(4000, 4)); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class PrefsDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PrefsDamage, IsMovedAsideAndAFreshStoreIsUsed) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    GetParam().make(path);
    // A directory, or a main file that doesn't exist, leaves this empty and skips the byte
    // comparison below; those cases still have to leave something aside.
    const std::string before = fs::is_regular_file(path) ? ReadBytes(path) : "";
    ExpectRecoveredAndUsable(path);
    auto aside = dir.Matching("prefs.sqlite3.corrupt-");
    ASSERT_FALSE(aside.empty());
    if (!before.empty()) {
        EXPECT_EQ(ReadBytes(aside[0]), before) << "the player's file is kept byte for byte";
    }
}

// GoogleTest accepts only letters, digits and underscores in test names, and they must be unique.
// "another application's database" becomes "another_application_s_database", so two descriptions
// that differ in punctuation alone would clash.
INSTANTIATE_TEST_SUITE_P(Table, PrefsDamage, ::testing::ValuesIn(kDamages), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// SQLite treats a file of zero bytes as a new, empty database, so there is no content to rescue
// and nothing should be moved.
TEST(PrefsRecovery, EmptyFileIsAFreshStoreNotACorruptOne) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    WriteBytes(path, "");
    PreferencesStore store;
    auto r = store.Open(path);
    EXPECT_EQ(r.status, Status::Opened) << r.message;
    EXPECT_TRUE(dir.Matching("prefs.sqlite3.corrupt-").empty());
}

TEST(PrefsRecovery, HealthyStoreWithAHotLogIsNotCorrupt) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    const std::string copy = dir / "copy.sqlite3";
    {
        PreferencesStore store;
        ASSERT_EQ(store.Open(path).status, Status::Opened);
        store.SetInt("committed", 5);
        ASSERT_TRUE(store.Commit());
        // Copy the files as a crash would leave them: the value only in the log.
        fs::copy_file(path, copy);
        // The copy is taken while the store is open, because closing it would empty the log into
        // the main file. The -shm is left out: it is an index that SQLite rebuilds from the -wal.
        fs::copy_file(path + "-wal", copy + "-wal");
    }
    PreferencesStore store;
    auto r = store.Open(copy);
    ASSERT_EQ(r.status, Status::Opened) << r.message;
    EXPECT_EQ(store.GetInt("committed"), 5);
}

TEST(PrefsRecovery, TakesTheNextNameWhenTheStampedOneExists) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    // Occupy the names of this second and the next few, as earlier recoveries would have.
    const std::time_t now = std::time(nullptr);
    // Three seconds are covered because the recovery takes its own stamp a little after `now`, and
    // the clock may tick over in between.
    std::vector<std::string> occupied;
    for (int s = 0; s < 3; ++s) {
        occupied.push_back(path + ".corrupt-" + Stamp(now + s));
        WriteBytes(occupied.back(), "earlier " + std::to_string(s));
    }
    WriteBytes(occupied[0] + "-2-wal", "earlier wal");  // a companion alone also blocks a name
    const std::string garbage = Garbage(3000, 5);
    WriteBytes(path, garbage);

    ExpectRecoveredAndUsable(path);

    for (int s = 0; s < 3; ++s) EXPECT_EQ(ReadBytes(occupied[s]), "earlier " + std::to_string(s));
    EXPECT_EQ(ReadBytes(occupied[0] + "-2-wal"), "earlier wal");
    int found = 0;
    for (const auto& f : dir.Matching("prefs.sqlite3.corrupt-"))
        if (ReadBytes(f) == garbage) {
            ++found;
            // In the first second the plain name is taken and "-2" is blocked by its lone -wal,
            // which leaves "-3". If the clock has moved on to the second or third one, only the
            // plain name is taken and "-2" is free.
            EXPECT_TRUE(f.ends_with("-2") || f.ends_with("-3")) << f;
        }
    EXPECT_EQ(found, 1);
}

TEST(PrefsRecovery, TwoRecoveriesKeepBothFiles) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    WriteBytes(path, Garbage(2000, 6));
    ExpectRecoveredAndUsable(path);
    WriteBytes(path, Garbage(2000, 7));
    // A -wal left from the store just used would not belong to the new garbage.
    // std::filesystem::remove returns false for a missing file, so it doesn't matter whether
    // either companion exists.
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    ExpectRecoveredAndUsable(path);
    std::vector<std::string> mains;
    for (const auto& f : dir.Matching("prefs.sqlite3.corrupt-"))
        if (!f.ends_with("-wal") && !f.ends_with("-shm")) mains.push_back(f);
    // Both recoveries may well fall into the same second, in which case the second file has to get
    // a numbered name instead of replacing the first.
    ASSERT_EQ(mains.size(), 2u);
    // Sets are compared because the order of the names says nothing certain about which recovery
    // came first.
    std::set<std::string> contents{ReadBytes(mains[0]), ReadBytes(mains[1])};
    EXPECT_EQ(contents, (std::set<std::string>{Garbage(2000, 6), Garbage(2000, 7)}));
}

// The path leads through an ordinary file, so no directory can be made there. That file isn't the
// store's own and must not be moved out of the way, hence Failed and not Recovered.
TEST(PrefsRecovery, ParentThatIsAFileFails) {
    TempDir dir;
    const std::string blocker = dir / "not a directory";
    WriteBytes(blocker, "keep me");
    PreferencesStore store;
    auto r = store.Open(blocker + "/prefs.sqlite3");
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(ReadBytes(blocker), "keep me");
}

// Permissions do not stop root: these cases need an ordinary user.
bool RunningAsRoot() { return ::geteuid() == 0; }

TEST(PrefsRecovery, CorruptFileThatCannotBeMovedFailsAndIsUntouched) {
    if (RunningAsRoot()) GTEST_SKIP() << "root ignores directory permissions";
    for (bool strayLog : {false, true}) {
        SCOPED_TRACE(strayLog ? "with a stray -wal" : "alone");
        TempDir dir;
        const std::string sub = dir / "locked";
        fs::create_directory(sub);
        const std::string path = sub + "/prefs.sqlite3";
        const std::string garbage = Garbage(6000, 8);
        WriteBytes(path, garbage);
        if (strayLog) WriteBytes(path + "-wal", "stray");
        // Creating and renaming entries needs write permission on the directory, so 0555 stops
        // both while the file itself stays readable.
        ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);

        // No fatal assertion may come between here and the second chmod: a test that returned
        // early would leave the directory locked.
        PreferencesStore store;
        auto r = store.Open(path);
        ::chmod(sub.c_str(), 0755);
        EXPECT_EQ(r.status, Status::Failed) << r.message;
        // With a -wal SQLite already fails to create the -shm index, before it reads the file.
        if (!strayLog) {
            EXPECT_NE(r.message.find("could not be moved"), std::string::npos) << r.message;
        }
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(ReadBytes(path), garbage);
        if (strayLog) {
            EXPECT_EQ(ReadBytes(path + "-wal"), "stray");
        }
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sub)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names.size(), strayLog ? 2u : 1u) << "nothing was created or moved";
    }
}

TEST(PrefsRecovery, UnreadableFileIsMovedAside) {
    if (RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    WriteStore(path, 3);
    // With mode 0 the file cannot be opened, but renaming it depends on the directory's
    // permissions, so it can still be moved aside.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ExpectRecoveredAndUsable(path);
    auto aside = dir.Matching("prefs.sqlite3.corrupt-");
    ASSERT_FALSE(aside.empty());
    ::chmod(aside[0].c_str(), 0644);
    PreferencesStore old;
    ASSERT_EQ(old.Open(aside[0]).status, Status::Opened) << "the moved file is the player's store, intact";
    EXPECT_EQ(old.GetInt("key number 2"), 2);
}

// Unlike the unreadable file, this one can be read and is healthy. Moving it aside would make the
// player's progress vanish from the game, so Open has to fail instead.
TEST(PrefsRecovery, ReadOnlyFileFailsAndIsUntouched) {
    if (RunningAsRoot()) GTEST_SKIP() << "root writes every file";
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    WriteStore(path, 3);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    PreferencesStore store;
    auto r = store.Open(path);
    EXPECT_EQ(r.status, Status::Failed) << r.message;
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_TRUE(dir.Matching("prefs.sqlite3.corrupt-").empty());
}

TEST(PrefsRecovery, HealthyStoreInAReadOnlyDirectoryFailsAndIsUntouched) {
    if (RunningAsRoot()) GTEST_SKIP() << "root ignores directory permissions";
    TempDir dir;
    const std::string sub = dir / "locked";
    fs::create_directory(sub);
    const std::string path = sub + "/prefs.sqlite3";
    // The store has to be written and closed before the directory is locked, as it needs to create
    // its own files there.
    WriteStore(path, 3);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    PreferencesStore store;
    auto r = store.Open(path);  // the -wal and -shm cannot be created
    ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(r.status, Status::Failed) << r.message;
    EXPECT_EQ(ReadBytes(path), bytes);
    for (const auto& e : fs::directory_iterator(sub))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
    // The same object is opened again on purpose: a failed Open must not leave it in a state that
    // blocks a later one.
    EXPECT_EQ(store.Open(path).status, Status::Opened) << "fine again once the directory is writable";
    EXPECT_EQ(store.GetInt("key number 2"), 2);
}

}  // namespace
