// The persistent key/value store: the player's saved progress.
//
// One SQLite 3 file, `progress.db`, in the save directory, one row per key:
//   entries(key TEXT PRIMARY KEY, type TEXT 'int'|'float', value)
// Keys are case-sensitive ("Level" and "level" are two entries). An entry
// holds a 32-bit signed integer or a 32-bit float.
//
// Reads are answered from an in-memory copy loaded at open and never touch
// the file. Every set and remove is committed to the file before it returns
// (the game never flushes). A transaction() scope groups writes that belong
// together (a reset, a purchase) into one commit.
//
// Durability: WAL journal with synchronous=NORMAL. A commit has handed its
// pages to the operating system before the setter returns, so a value whose
// setter returned survives the process being killed at any moment, and the
// file is never left damaged. Only an operating-system crash or a power cut
// can take back the newest commits (never a partial one); checkpoint() makes
// everything durable against that too, for the moment the app goes to the
// background. StoreSync::Full pays one fsync per write to close that gap.
//
// Bad files: a file that is damaged, truncated, not SQLite or not a
// slidestack store is moved aside at open (kept as
// "progress.db.bad-YYYYMMDD-HHMMSS", never deleted), a warning names both
// paths, and a fresh store starts. A damaged journal (commits that SQLite
// would silently skip) is copied aside as "progress.db-wal.bad-..." with a
// warning, and the store goes on with what can be read. A save directory
// that cannot be created or written, or a folder where the file should be,
// falls back to an in-memory store with a warning (values of a readable
// file are kept, with the journal's confirmed writes); the game still runs,
// persistent() is then false. So does a journal or index (-wal, -shm) that
// SQLite could not use: a folder, a FIFO, a file it may not write (the main
// file's values are then read without the journal). An empty main file
// beside a journal with commits is moved aside with the journal, with a
// warning, and a fresh store starts.
// A write that fails later (disk full, I/O error) keeps the value in memory
// for this run, logs an error and returns false.
//
// One game per save: an exclusive store (StoreDef::exclusive) whose file is
// held by another exclusive store, in this or another process, opens
// nothing: it stays in memory, held_by() names the other process and
// open_problem() says so. Two games on one save would each write back their
// own copy of the values and lose the other's writes.
//
// Ownership: a Store owns its SQLite connection and closes it when
// destroyed. It is used from the main thread only. Reached from components
// as engine().service<ss::Store>().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ss {

enum class StoreType : uint8_t { Int, Float };
const char* store_type_name(StoreType t);  // "int" / "float"

enum class StoreSync : uint8_t {
    Normal,  // WAL + synchronous=NORMAL: survives a killed process; see above
    Full,    // WAL + synchronous=FULL: one fsync per commit, survives power loss
};

struct StoreDef {
    std::string dir;                       // save directory (created if needed); empty: in memory
    std::string file_name = "progress.db";
    StoreSync sync = StoreSync::Normal;
    int busy_timeout_ms = 2000;            // wait this long for another process's write lock
    // True for a running game, which keeps the values in memory and writes
    // them back: only one such store per file at a time (a lock on
    // "progress.db.lock" holding the process id). Tools that read or write
    // single entries (slidestack save) open without it, beside a game.
    bool exclusive = false;
};

struct StoreEntry {
    std::string key;
    StoreType type = StoreType::Int;
    int32_t i = 0;    // when type is Int
    float f = 0.0f;   // when type is Float
};

class Store {
public:
    // Opens or creates the store described by `def`; never throws for bad
    // files or directories (see above for what happens instead).
    explicit Store(const StoreDef& def);
    // A store kept in memory only.
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // --- reads: from memory --------------------------------------------------
    // The integer under `key`; 0 when absent or stored as a float.
    int32_t get_int(std::string_view key) const;
    // The float under `key`; 0.0 when absent or stored as an integer.
    float get_float(std::string_view key) const;
    bool has(std::string_view key) const;
    // The stored type of `key`, or nothing when absent.
    std::optional<StoreType> type_of(std::string_view key) const;
    size_t size() const { return values_.size(); }
    // Every entry, sorted by key (byte order).
    std::vector<StoreEntry> entries() const;

    // --- writes: committed before they return --------------------------------
    // Each returns true when the change reached the file (or, for an
    // in-memory store, memory); false when the file refused it (logged).
    bool set_int(std::string_view key, int32_t value);
    bool set_float(std::string_view key, float value);
    bool remove(std::string_view key);  // an absent key: nothing to do, true
    bool remove_all();

    // Groups writes into one commit. Writes inside the scope change memory at
    // once and reach the file together when the outermost scope ends; leaving
    // the scope by an exception, or calling rollback(), undoes all of them in
    // the file and in memory. Scopes nest by joining the outermost one.
    class Transaction {
    public:
        Transaction(Transaction&& o) noexcept;
        Transaction& operator=(Transaction&&) = delete;
        ~Transaction();
        // Ends the scope now; true when the grouped writes reached the file.
        bool commit();
        // Ends the scope now and undoes every write made inside it.
        void rollback();

    private:
        friend class Store;
        explicit Transaction(Store& s);
        Store* s_ = nullptr;
        int uncaught_ = 0;
    };
    [[nodiscard]] Transaction transaction();

    // Makes every committed write durable against power loss too (WAL
    // checkpoint with fsync). Call when the app goes to the background.
    bool checkpoint();

    // Called after every commit that reached the file: a write outside a
    // transaction, or the outermost transaction's end. The web build copies
    // the file to the browser's storage from here. Empty: nothing is called.
    void on_commit(std::function<void()> f) { on_commit_ = std::move(f); }

    // --- state ---------------------------------------------------------------
    bool persistent() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }            // the file (also when it could not be used); empty without a directory
    const std::string& moved_aside() const { return moved_to_; } // where a bad file went at open
    const std::string& kept_log() const { return kept_log_; }    // where a copy of a damaged journal went at open
    const std::string& open_problem() const { return problem_; } // why the store is in memory, or why a file was moved
    uint64_t write_failures() const { return write_failures_; }
    // The process id of the game that holds the file (exclusive stores); empty when none did.
    const std::string& held_by() const { return held_by_; }

private:
    struct Value {
        StoreType type = StoreType::Int;
        int32_t i = 0;
        float f = 0.0f;
    };
    // FNV-1a: keys are short, and this inline loop is about twice as fast
    // as the library's string hash for them.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            uint64_t h = 14695981039346656037ull;
            for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
            return size_t(h);
        }
    };
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    enum class OpenResult { Ok, Bad, Unusable };

    OpenResult open_file(const StoreDef& def, std::string& why);
    void close_file();
    bool move_aside(std::string& moved_to, std::string& why);
    bool load_rows(std::string& why);
    void load_read_only();  // what an unwritable file holds, for this run
    void load_main_file_only();  // the main file as it stands, without its journal
    bool take_lock();  // false when another exclusive store holds the file (held_by_ set)
    bool read_rows_at(const std::string& uri, int flags);  // opens, checks, loads, closes
    void keep_damaged_log();  // copies a damaged journal aside, with a warning
    bool write_value(std::string_view key, const Value* v);  // nullptr: delete
    bool step_write(sqlite3_stmt* st, const char* what, std::string_view key);
    bool exec(const char* sql);
    void committed();  // tells on_commit_, if set
    void begin_group();
    bool end_group(bool commit);

    Map values_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    sqlite3_stmt* del_all_ = nullptr;
    std::string path_;
    std::string moved_to_;
    std::string kept_log_;
    std::string problem_;
    uint64_t write_failures_ = 0;
    int lock_fd_ = -1;
    std::string held_by_;

    // The open transaction, if any: its depth, whether a write in it failed
    // (the rest of the group then stays in memory) and memory before it.
    int depth_ = 0;
    bool group_failed_ = false;
    bool group_rollback_ = false;
    std::unique_ptr<Map> before_;
    std::function<void()> on_commit_;
};

}  // namespace ss
