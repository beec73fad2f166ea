// The store on a real SQLite file: types and defaults, persistence,
// transactions, bad files and unusable save directories.
#include "engine/store/store.h"
#include "tests/store/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

using store_test::LogCapture;
using store_test::TempDir;

namespace {

ss::StoreDef def_in(const TempDir& d) { return ss::StoreDef{d.path()}; }

// Raw SQL on a file, for building fixtures that the store must cope with.
void raw_exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

}  // namespace

TEST(Store, ReadsByTypeWithDefaults) {
    TempDir dir;
    ss::Store s(def_in(dir));
    ASSERT_TRUE(s.persistent());
    s.set_int("coin", 42);
    s.set_float("scorecoin", 7.5f);
    s.set_int("level", 3);
    s.set_int("Level", 9);

    struct Case { const char* key; int32_t as_int; float as_float; bool present; };
    const Case cases[] = {
        {"coin", 42, 0.0f, true},          // an int read as a float: the float default
        {"scorecoin", 0, 7.5f, true},      // a float read as an int: the int default
        {"level", 3, 0.0f, true},
        {"Level", 9, 0.0f, true},          // keys are case-sensitive
        {"LEVEL", 0, 0.0f, false},
        {"absent", 0, 0.0f, false},
        {"", 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.get_int(c.key), c.as_int);
        EXPECT_EQ(s.get_float(c.key), c.as_float);
        EXPECT_EQ(s.has(c.key), c.present);
    }

    // The reset writes "scorecoin" as the integer 0; a float read yields 0.0.
    s.set_int("scorecoin", 0);
    EXPECT_EQ(s.type_of("scorecoin"), ss::StoreType::Int);
    EXPECT_EQ(s.get_float("scorecoin"), 0.0f);
    s.set_float("scorecoin", 12.0f);
    EXPECT_EQ(s.type_of("scorecoin"), ss::StoreType::Float);
    EXPECT_EQ(s.get_float("scorecoin"), 12.0f);
}

TEST(Store, EveryWriteIsInTheFileWhenItReturns) {
    TempDir dir;
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    {
        ss::Store s(def_in(dir));
        s.set_int("min", std::numeric_limits<int32_t>::min());
        s.set_int("max", std::numeric_limits<int32_t>::max());
        s.set_float("tiny", tiny);
        s.set_float("big", -big);
        s.set_float("third", 1.0f / 3.0f);
        s.set_int("gone", 5);
        s.remove("gone");
        s.set_int("retyped", 1);
        s.set_float("retyped", 2.5f);
        EXPECT_TRUE(s.remove("never there"));

        // A second connection sees every value while the store is still open:
        // nothing waits in memory for a flush.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(s.path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key || ' ' || type || ' ' || value FROM entries ORDER BY key", -1, &st,
                                     nullptr),
                  SQLITE_OK);
        std::vector<std::string> rows;
        while (sqlite3_step(st) == SQLITE_ROW) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[1], "max int 2147483647");
        EXPECT_EQ(rows[2], "min int -2147483648");
        EXPECT_EQ(rows[3], "retyped float 2.5");
    }
    ss::Store s(def_in(dir));
    EXPECT_EQ(s.get_int("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.get_int("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s.get_float("tiny"), tiny);
    EXPECT_EQ(s.get_float("big"), -big);
    EXPECT_EQ(s.get_float("third"), 1.0f / 3.0f);
    EXPECT_FALSE(s.has("gone"));
    EXPECT_EQ(s.type_of("retyped"), ss::StoreType::Float);
    EXPECT_EQ(s.get_float("retyped"), 2.5f);

    const auto entries = s.entries();
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"big", "max", "min", "retyped", "third", "tiny"}));

    s.remove_all();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(ss::Store(def_in(dir)).size(), 0u);
}

TEST(Store, TransactionsCommitTogetherOrNotAtAll) {
    TempDir dir;
    {
        ss::Store s(def_in(dir));
        s.set_int("coin", 10);
        {
            auto t = s.transaction();
            s.set_int("coin", 20);
            s.set_int("skin3", 1);
            {
                auto inner = s.transaction();  // joins the outer group
                s.set_float("scorecoin", 4.0f);
            }
            EXPECT_TRUE(t.commit());
        }
        // Leaving by an exception undoes the group in memory and in the file.
        try {
            auto t = s.transaction();
            s.set_int("coin", 999);
            s.remove("skin3");
            s.set_int("new", 1);
            throw std::runtime_error("purchase failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(s.get_int("coin"), 20);
        EXPECT_EQ(s.get_int("skin3"), 1);
        EXPECT_FALSE(s.has("new"));
        // An explicit rollback, also of a remove_all.
        {
            auto t = s.transaction();
            s.remove_all();
            EXPECT_EQ(s.size(), 0u);
            t.rollback();
        }
        EXPECT_EQ(s.size(), 3u);
    }
    ss::Store s(def_in(dir));
    EXPECT_EQ(s.get_int("coin"), 20);
    EXPECT_EQ(s.get_int("skin3"), 1);
    EXPECT_EQ(s.get_float("scorecoin"), 4.0f);
    EXPECT_FALSE(s.has("new"));
    EXPECT_EQ(s.size(), 3u);
}

// The commit observer (the web build copies the file from there) runs once
// per commit that reached the file, when a second reader already sees it:
// each write outside a group, one per outermost group, none for a rollback
// or for a store without a file.
TEST(Store, CommitObserverRunsOncePerCommitThatReachedTheFile) {
    TempDir dir;
    ss::Store s(def_in(dir));
    std::vector<int> coin_in_file;  // what a second connection reads at each call
    s.on_commit([&] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(s.path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = 'coin'", -1, &st, nullptr), SQLITE_OK);
        coin_in_file.push_back(sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
    s.set_int("coin", 1);
    s.set_int("coin", 2);
    {
        auto t = s.transaction();
        s.set_int("coin", 3);
        s.set_int("skin1", 1);
        auto inner = s.transaction();
        s.set_int("coin", 4);
    }
    {
        auto t = s.transaction();
        s.set_int("coin", 99);
        t.rollback();
    }
    s.remove("coin");
    EXPECT_EQ(coin_in_file, (std::vector<int>{1, 2, 4, -1}));

    int calls = 0;
    ss::Store memory;
    memory.on_commit([&] { ++calls; });
    memory.set_int("coin", 5);
    EXPECT_EQ(calls, 0);

    // An observer that throws is logged; the write still counts.
    LogCapture log;
    s.on_commit([] { throw std::runtime_error("copy refused"); });
    EXPECT_TRUE(s.set_int("coin", 6));
    EXPECT_NE(log.text().find("copy refused"), std::string::npos) << log.text();
}

// A bad file at start is moved aside (same bytes, timestamped name), a
// warning names both paths, and a fresh store starts and saves.
TEST(Store, BadFilesAreMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& path);
    };
    const Case cases[] = {
        {"not sqlite", [](const std::string& p) { store_test::write_file(p, "coin=5000\nlevel=12\n"); }},
        {"truncated", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); }},
        {"zeroed pages",
         [](const std::string& p) {
             std::string b = store_test::read_file(p);
             std::fill(b.begin() + 4096, b.begin() + 3 * 4096, '\0');
             store_test::write_file(p, b);
         }},
        {"garbled pages",
         [](const std::string& p) {
             std::string b = store_test::read_file(p);
             for (size_t i = 4096; i < b.size(); i += 7) b[i] = char(b[i] ^ 0x5a);
             store_test::write_file(p, b);
         }},
        {"damaged header", [](const std::string& p) {
             std::string b = store_test::read_file(p);
             b.replace(0, 16, "NOT A DATABASE!!");
             store_test::write_file(p, b);
         }},
        {"another program's file", [](const std::string& p) {
             std::filesystem::remove(p);
             raw_exec(p, "CREATE TABLE users (name TEXT); INSERT INTO users VALUES ('x');");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path;
        {
            // Enough entries for several pages, so that damage hits the tree.
            ss::Store s(def_in(dir));
            auto t = s.transaction();
            for (int i = 0; i < 400; ++i) s.set_int("a rather long key to fill pages " + std::to_string(i), i);
            t.commit();
            path = s.path();
        }
        ASSERT_GT(std::filesystem::file_size(path), 4u * 4096u);
        c.spoil(path);
        const std::string bad_bytes = store_test::read_file(path);

        LogCapture log;
        {
            ss::Store s(def_in(dir));
            EXPECT_TRUE(s.persistent());
            EXPECT_EQ(s.size(), 0u);
            ASSERT_FALSE(s.moved_aside().empty());
            EXPECT_NE(s.moved_aside().find("progress.db.bad-"), std::string::npos);
            EXPECT_EQ(store_test::read_file(s.moved_aside()), bad_bytes);
            EXPECT_NE(log.text().find("[warning] store: " + path), std::string::npos) << log.text();
            EXPECT_NE(log.text().find("moved it aside to " + s.moved_aside()), std::string::npos) << log.text();
            EXPECT_TRUE(s.set_int("coin", 7));
        }
        ss::Store again(def_in(dir));
        EXPECT_TRUE(again.moved_aside().empty());
        EXPECT_EQ(again.get_int("coin"), 7);
    }
}

TEST(Store, SecondBadFileInTheSameSecondKeepsTheFirst) {
    TempDir dir;
    const std::string path = dir.file("progress.db");
    store_test::write_file(path, "first");
    std::string first;
    { first = ss::Store(def_in(dir)).moved_aside(); }
    std::filesystem::remove(path);
    store_test::write_file(path, "second");
    std::string second;
    { second = ss::Store(def_in(dir)).moved_aside(); }
    EXPECT_NE(first, second);
    EXPECT_EQ(store_test::read_file(first), "first");
    EXPECT_EQ(store_test::read_file(second), "second");
}

TEST(Store, EmptyFileIsAFreshStore) {
    TempDir dir;
    store_test::write_file(dir.file("progress.db"), "");
    ss::Store s(def_in(dir));
    EXPECT_TRUE(s.persistent());
    EXPECT_TRUE(s.moved_aside().empty());
    EXPECT_TRUE(s.set_int("coin", 1));
}

TEST(Store, RowsThatAreNotOurValuesReadAsAbsent) {
    TempDir dir;
    std::string path;
    {
        ss::Store s(def_in(dir));
        s.set_int("good", 1);
        path = s.path();
    }
    // Written by another tool: too big for 32 bits, text, a float too big for a float.
    raw_exec(path,
             "INSERT INTO entries VALUES ('huge', 'int', 5000000000);"
             "INSERT INTO entries VALUES ('text', 'int', 'twelve');"
             "INSERT INTO entries VALUES ('wide', 'float', 1e300);");
    LogCapture log;
    ss::Store s(def_in(dir));
    EXPECT_TRUE(s.moved_aside().empty());
    EXPECT_EQ(s.get_int("good"), 1);
    for (const char* k : {"huge", "text", "wide"}) {
        EXPECT_FALSE(s.has(k)) << k;
        EXPECT_NE(log.text().find(std::string("entry '") + k + "'"), std::string::npos) << log.text();
    }
}

namespace {

// Commits rows (one commit each) through a second connection that leaves
// its journal behind without a checkpoint, as a game killed after its
// writes returned does.
void commit_without_checkpoint(const std::string& path, const std::vector<std::pair<std::string, int>>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const auto& [k, v] : rows) {
        const std::string sql = "INSERT OR REPLACE INTO entries VALUES ('" + k + "', 'int', " + std::to_string(v) + ")";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 32u);
}

// A store holding level = 4 in its main file, then level = 5, coin = 9 and
// shop = 2 committed to its journal only.
std::string store_with_journal(const TempDir& dir) {
    std::string path;
    {
        ss::Store s(def_in(dir));
        s.set_int("level", 4);
        path = s.path();
    }
    commit_without_checkpoint(path, {{"level", 5}, {"coin", 9}, {"shop", 2}});
    return path;
}

}  // namespace

TEST(Store, UnwritableSaveDirectoryFallsBackToMemory) {
    TempDir dir;
    store_test::write_file(dir.file("a file"), "x");
    struct Case { const char* name; std::string save_dir; };
    const Case cases[] = {
        {"below a regular file", dir.file("a file") + "/saves"},
        {"no directory given", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ss::Store s(ss::StoreDef{c.save_dir});
        EXPECT_FALSE(s.persistent());
        EXPECT_FALSE(s.open_problem().empty());
        EXPECT_NE(log.text().find("[warning] store:"), std::string::npos);
        EXPECT_NE(log.text().find("kept in memory"), std::string::npos) << log.text();
        EXPECT_TRUE(s.set_int("coin", 3));
        EXPECT_EQ(s.get_int("coin"), 3);
        {
            auto t = s.transaction();
            s.set_int("coin", 4);
            t.rollback();
        }
        EXPECT_EQ(s.get_int("coin"), 3);
        EXPECT_FALSE(s.checkpoint());
    }
}

TEST(Store, ReadOnlySaveKeepsItsValuesInMemory) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    TempDir dir;
    store_with_journal(dir);  // level 4 in the file, 5 in the journal
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::permissions(dir.file("progress.db"), std::filesystem::perms::owner_read);
    {
        LogCapture log;
        ss::Store s(def_in(dir));
        EXPECT_FALSE(s.persistent());
        EXPECT_EQ(s.get_int("level"), 5);
        EXPECT_EQ(s.get_int("coin"), 9);
        EXPECT_NE(log.text().find("kept in memory"), std::string::npos) << log.text();
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir.file("progress.db"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Store, CheckpointFoldsTheJournalIntoTheFile) {
    TempDir dir;
    ss::Store s(def_in(dir));
    for (int i = 0; i < 50; ++i) s.set_int(std::string("k").append(std::to_string(i)), i);
    EXPECT_TRUE(s.checkpoint());
    {
        auto t = s.transaction();
        EXPECT_FALSE(s.checkpoint());  // not inside a group
    }
    // The main file alone (without its journal) now holds every value.
    TempDir copy;
    std::filesystem::copy_file(s.path(), copy.file("progress.db"));
    ss::Store c(def_in(copy));
    EXPECT_EQ(c.get_int("k49"), 49);
}


// The read-only fallback reads the writes a killed game confirmed, which
// sit in the journal until a checkpoint.
TEST(Store, ReadOnlyFallbackReadsTheJournal) {
    TempDir dir;
    const std::string path = store_with_journal(dir);
    const std::string journal = store_test::read_file(path + "-wal");
    // The journal's index cannot be opened (SQLite refuses a link in its
    // place, even for root), so the file cannot be written and its journal
    // not read where it is.
    std::filesystem::remove(path + "-shm");
    std::filesystem::create_symlink(dir.file("nowhere"), path + "-shm");
    LogCapture log;
    {
        ss::Store s(def_in(dir));
        EXPECT_FALSE(s.persistent());
        EXPECT_NE(log.text().find("kept in memory"), std::string::npos) << log.text();
        EXPECT_EQ(s.get_int("level"), 5);
        EXPECT_EQ(s.get_int("coin"), 9);
        EXPECT_EQ(s.get_int("shop"), 2);
        EXPECT_TRUE(s.moved_aside().empty());
    }
    EXPECT_EQ(store_test::read_file(path + "-wal"), journal) << "the journal is left as it was";
}

// A damaged journal is kept beside the database with a warning; what can be
// read of it is read. A journal that only lost the tail a kill or a power
// cut leaves is not damage.
TEST(Store, DamagedJournalIsKeptAsideWithAWarning) {
    constexpr size_t kFrame = 24 + 4096;
    struct Case {
        const char* name;
        void (*spoil)(std::string& wal);
        bool damaged;
        int level, coin;  // what reads back
    };
    const Case cases[] = {
        {"a byte of the first commit's page", [](std::string& w) { w[32 + 24 + 200] ^= 0x40; }, true, 4, 0},
        {"the second commit's frame header", [](std::string& w) { w[32 + kFrame + 2] ^= 0x01; }, true, 5, 0},
        {"the journal's header", [](std::string& w) { w[18] ^= 0x10; }, true, 4, 0},
        {"untouched", [](std::string&) {}, false, 5, 9},
        {"the last frame cut in half", [](std::string& w) { w.resize(w.size() - kFrame / 2); }, false, 5, 9},
        {"the last commit cut off whole", [](std::string& w) { w.resize(w.size() - kFrame); }, false, 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = store_with_journal(dir);
        std::string wal = store_test::read_file(path + "-wal");
        ASSERT_EQ((wal.size() - 32) % kFrame, 0u) << "one page per commit";
        c.spoil(wal);
        store_test::write_file(path + "-wal", wal);
        LogCapture log;
        ss::Store s(def_in(dir));
        EXPECT_TRUE(s.persistent());
        EXPECT_EQ(s.get_int("level"), c.level);
        EXPECT_EQ(s.get_int("coin"), c.coin);
        if (c.damaged) {
            ASSERT_FALSE(s.kept_log().empty());
            EXPECT_NE(s.kept_log().find("progress.db-wal.bad-"), std::string::npos);
            EXPECT_EQ(store_test::read_file(s.kept_log()), wal);
            EXPECT_NE(log.text().find("[warning] store: the journal " + path + "-wal is damaged"), std::string::npos)
                << log.text();
            EXPECT_NE(log.text().find(s.kept_log()), std::string::npos) << log.text();
        } else {
            EXPECT_TRUE(s.kept_log().empty());
            EXPECT_EQ(log.text().find("[warning]"), std::string::npos) << log.text();
        }
        EXPECT_TRUE(s.set_int("coin", 11));  // and the store goes on
    }
}

TEST(Store, AFolderWhereTheFileShouldBeIsNamedAsOne) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("progress.db"));
    LogCapture log;
    ss::Store s(def_in(dir));
    EXPECT_FALSE(s.persistent());
    EXPECT_EQ(s.open_problem(), dir.file("progress.db") + " is a folder, not a save file");
    EXPECT_NE(log.text().find("is a folder, not a save file; progress is kept in memory"), std::string::npos) << log.text();
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("progress.db")));
}
