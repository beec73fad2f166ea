// Store budgets: a read answers from memory (<= 100 ns); a write commits to
// the file (<= 0.5 ms) within 2x of a bare SQLite commit of one row, both
// measured here on the same disk with the same journal settings.
//
// The files live in a temporary folder under SLIDESTACK_BENCH_DIR (default:
// the current directory, so that the disk is a real one, not tmpfs).
#include "engine/store/store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct BenchDir {
    BenchDir() {
        const char* base = std::getenv("SLIDESTACK_BENCH_DIR");
        std::string tmpl = (fs::path(base ? base : ".") / "bench-store-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

// A store filled like a real save: about 50 progress keys.
void fill(ss::Store& s) {
    auto t = s.transaction();
    for (const char* k : {"level", "coin", "count", "countmap", "menu", "pourcentage", "activSkin", "activSkinmenu",
                          "activmap", "activmaterial", "activmaterialdiban", "firsttime", "showskin", "showskin1"})
        s.set_int(k, 1);
    s.set_float("scorecoin", 0.0f);
    for (int n = 0; n < 12; ++n) s.set_int("skin" + std::to_string(n), 0);
    for (int n = 0; n < 9; ++n) s.set_int("map" + std::to_string(n), 0);
    for (int n = 0; n < 12; ++n) s.set_int("showskin" + std::to_string(n), 0);
}

void BM_StoreReadInt(benchmark::State& state) {
    BenchDir dir;
    ss::Store s(ss::StoreDef{dir.path});
    fill(s);
    s.set_int("coin", 1234);
    int64_t sum = 0;
    for (auto _ : state) {
        sum += s.get_int("coin");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StoreReadInt);

// The shops' case: an indexed key built from a prefix and a number each time.
void BM_StoreReadIndexedKey(benchmark::State& state) {
    BenchDir dir;
    ss::Store s(ss::StoreDef{dir.path});
    fill(s);
    int n = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += s.get_int("showskin" + std::to_string(n));
        n = (n + 1) % 12;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StoreReadIndexedKey);

void BM_StoreWriteInt(benchmark::State& state) {
    BenchDir dir;
    ss::Store s(ss::StoreDef{dir.path, "progress.db", state.range(0) ? ss::StoreSync::Full : ss::StoreSync::Normal});
    fill(s);
    int32_t v = 0;
    for (auto _ : state) {
        if (!s.set_int("coin", ++v)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_StoreWriteInt)->ArgName("full_sync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same commit with SQLite alone: one prepared upsert of one row in
// autocommit, WAL, the same synchronous level and the same table.
void BM_BareSqliteCommit(benchmark::State& state) {
    BenchDir dir;
    const std::string path = (fs::path(dir.path) / "bare.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, state.range(0) ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                    : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL) WITHOUT ROWID;"
                 "INSERT INTO entries VALUES ('coin', 'int', 0);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
    int v = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, "coin", 4, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, ++v);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("write failed");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteCommit)->ArgName("full_sync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The full reset: about 30 writes in one transaction, one commit.
void BM_StoreGroupOf30(benchmark::State& state) {
    BenchDir dir;
    ss::Store s(ss::StoreDef{dir.path});
    fill(s);
    int32_t v = 0;
    for (auto _ : state) {
        auto t = s.transaction();
        ++v;
        for (int n = 0; n < 30; ++n) s.set_int("skin" + std::to_string(n % 12), v);
        if (!t.commit()) state.SkipWithError("commit failed");
    }
}
BENCHMARK(BM_StoreGroupOf30)->Unit(benchmark::kMicrosecond);

void BM_StoreOpen(benchmark::State& state) {
    BenchDir dir;
    { ss::Store s(ss::StoreDef{dir.path}); fill(s); }
    for (auto _ : state) {
        ss::Store s(ss::StoreDef{dir.path});
        benchmark::DoNotOptimize(s.size());
    }
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
