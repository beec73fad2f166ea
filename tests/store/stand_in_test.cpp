// The store beside files it cannot use: a journal or index (-wal, -shm)
// that is a folder or a FIFO, an empty main file beside a good journal, and
// a second game on the same save.
#include "engine/store/store.h"
#include "engine/store/wal_file.h"
#include "tests/store/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using store_test::LogCapture;
using store_test::TempDir;
namespace fs = std::filesystem;

namespace {

// A store holding level = 4 and coin = 30 in its main file (checkpointed).
std::string saved_store(const TempDir& dir) {
    ss::Store s(ss::StoreDef{dir.path()});
    s.set_int("level", 4);
    s.set_int("coin", 30);
    s.checkpoint();
    return s.path();
}

}  // namespace

// Whatever stands in for the journal or its index, the store warns, keeps
// the main file's values in memory and starts; the stand-in is left alone.
TEST(StoreStandIns, AJournalOrIndexThatIsNoFileFallsBackToMemory) {
    struct Case {
        const char* suffix;
        bool fifo;
        const char* says;
    };
    const Case cases[] = {
        {"-wal", false, "-wal is a folder, not a file"},
        {"-shm", false, "-shm is a folder, not a file"},
        {"-wal", true, "-wal is not a regular file"},
        {"-shm", true, "-shm is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.fifo ? " FIFO" : " folder"));
        TempDir dir;
        const std::string path = saved_store(dir);
        fs::remove(path + "-wal");
        fs::remove(path + "-shm");
        const std::string stand_in = path + c.suffix;
        if (c.fifo) ASSERT_EQ(::mkfifo(stand_in.c_str(), 0644), 0);
        else fs::create_directories(stand_in);

        LogCapture log;
        ss::Store s(ss::StoreDef{dir.path()});
        EXPECT_FALSE(s.persistent());
        EXPECT_NE(s.open_problem().find(c.says), std::string::npos) << s.open_problem();
        EXPECT_NE(log.text().find("progress is kept in memory for this run only"), std::string::npos) << log.text();
        EXPECT_EQ(s.get_int("level"), 4);
        EXPECT_EQ(s.get_int("coin"), 30);
        EXPECT_TRUE(s.set_int("coin", 31));  // in memory
        EXPECT_EQ(s.get_int("coin"), 31);
        EXPECT_EQ(fs::is_directory(stand_in), !c.fifo);
        EXPECT_EQ(fs::is_fifo(stand_in), c.fifo);
    }
}

TEST(StoreStandIns, TheLogInspectorNeverOpensAStandIn) {
    TempDir dir;
    fs::create_directories(dir.file("folder-wal"));
    ASSERT_EQ(::mkfifo(dir.file("fifo-wal").c_str(), 0644), 0);
    for (const char* name : {"folder-wal", "fifo-wal"}) {
        const ss::WalReport r = ss::inspect_wal(dir.file(name));  // a FIFO opened for reading would block here
        EXPECT_TRUE(r.stand_in) << name;
        EXPECT_FALSE(r.damaged) << name;
    }
    EXPECT_FALSE(ss::inspect_wal(dir.file("missing-wal")).stand_in);
}

// An empty main file cannot take its journal back: both are kept aside,
// with a warning, never deleted, and a fresh store starts.
TEST(StoreStandIns, AnEmptyFileBesideAGoodJournalIsKeptAsideWithIt) {
    TempDir dir;
    std::string path;
    {
        ss::Store s(ss::StoreDef{dir.path()});
        s.set_int("level", 4);
        path = s.path();
    }
    // A second connection commits into the journal and leaves it there.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; INSERT OR REPLACE INTO entries VALUES ('coin', 'int', 9)",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const uintmax_t log_size = fs::file_size(path + "-wal");
    ASSERT_GT(log_size, 32u);
    fs::resize_file(path, 0);

    LogCapture log;
    ss::Store s(ss::StoreDef{dir.path()});
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.size(), 0u);
    ASSERT_FALSE(s.moved_aside().empty());
    EXPECT_NE(log.text().find("is empty beside a journal with saved writes"), std::string::npos) << log.text();
    EXPECT_EQ(fs::file_size(s.moved_aside() + "-wal"), log_size);  // the journal, whole
    EXPECT_TRUE(s.set_int("coin", 1));
}

// One game per save: a second exclusive store on the file opens nothing
// and names the first one's process; a tool's store beside it still works.
TEST(StoreStandIns, ASecondGameOnOneSaveIsRefusedAndToolsStillWork) {
    TempDir dir;
    ss::StoreDef game{dir.path()};
    game.exclusive = true;
    auto first = std::make_unique<ss::Store>(game);
    ASSERT_TRUE(first->persistent());
    EXPECT_TRUE(first->held_by().empty());
    ASSERT_TRUE(first->set_int("coin", 5));

    {
        ss::Store second(game);
        EXPECT_FALSE(second.persistent());
        EXPECT_EQ(second.held_by(), std::to_string(::getpid()));
        EXPECT_NE(second.open_problem().find("is in use by another slidestack game (process " + std::to_string(::getpid())),
                  std::string::npos) << second.open_problem();
    }
    {
        ss::Store tool(ss::StoreDef{dir.path()});  // `slidestack save` beside the game
        EXPECT_TRUE(tool.persistent());
        EXPECT_EQ(tool.get_int("coin"), 5);
        EXPECT_TRUE(tool.set_int("gems", 2));
    }
    first.reset();  // the game ends: the save is free again
    ss::Store next(game);
    EXPECT_TRUE(next.persistent());
    EXPECT_TRUE(next.held_by().empty());
    EXPECT_EQ(next.get_int("gems"), 2);
}
