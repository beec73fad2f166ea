// Crash safety for real: a child process writes a counter in a loop and is
// killed with SIGKILL at random moments, round after round. After every kill
// the file must be intact, hold at least the last value whose setter had
// returned, and show each grouped write whole or not at all.
#include "engine/store/store.h"
#include "tests/store/store_fixture.h"
#include "tests/support/killed_child.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

// The child: counts on from the stored value. Every fourth value is written
// as a group of three keys; after each setter returns the value goes to `fd`.
[[noreturn]] void count_forever(const std::string& dir, int fd) {
    ss::Store s(ss::StoreDef{dir});
    int32_t v = s.get_int("counter");
    for (;;) {
        ++v;
        if (v % 4 == 0) {
            auto t = s.transaction();
            s.set_int("a", v);
            s.set_int("counter", v);
            s.set_int("b", v);
            t.commit();
        } else {
            s.set_int("counter", v);
        }
        if (write(fd, &v, sizeof v) != sizeof v) _exit(3);
    }
}

std::string quick_check(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // leave the file as the kill left it
    std::string result = "no answer";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        result = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

}  // namespace

TEST(StoreCrash, KilledWriterLosesNothingThatHadReturned) {
    store_test::TempDir dir;
    const std::string path = dir.file("progress.db");
    { ss::Store(ss::StoreDef{dir.path()}).set_int("counter", 0); }

    std::mt19937 rng(20240611);
    // The moment of a kill: after a random number of the writer's own
    // reported values (its progress, whatever the machine's speed), then a
    // random part of a write.
    std::uniform_int_distribution<int> more_values(0, 3);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    const int rounds = 80;
    int32_t floor = 0;   // highest value known to be stored
    int total_reported = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test_support::KilledChild child([&](int fd) { count_forever(dir.path(), fd); });
        ASSERT_TRUE(child.piped());
        ASSERT_GE(child.pid(), 0);
        // Every eighth round dies at once (while opening the store); the
        // others once one to four values have been written, at a random
        // moment after that.
        int32_t reported = floor, v = 0;
        if (round % 8 != 0) {
            for (int n = 1 + more_values(rng); n > 0; --n) {
                ASSERT_TRUE(child.next(v));
                reported = v;
                ++total_reported;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        }
        int status = 0;
        ASSERT_EQ(child.kill_and_wait(status), child.pid());
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

        while (child.next(v)) {
            reported = v;
            ++total_reported;
        }

        ASSERT_EQ(quick_check(path), "ok");
        ss::Store s(ss::StoreDef{dir.path()});
        ASSERT_TRUE(s.persistent());
        ASSERT_TRUE(s.moved_aside().empty()) << s.open_problem();
        ASSERT_TRUE(s.kept_log().empty()) << "the journal a kill leaves is not damage";
        const int32_t counter = s.get_int("counter");
        ASSERT_GE(counter, reported);
        ASSERT_LE(counter, reported + 1);  // at most the write in flight
        // The group of three is whole: a and b belong to the last multiple of 4.
        EXPECT_EQ(s.get_int("a"), counter - counter % 4);
        EXPECT_EQ(s.get_int("b"), counter - counter % 4);
        floor = counter;
    }
    EXPECT_GT(total_reported, rounds);  // the kills landed among writes
    EXPECT_GT(floor, 0);
}
