/*
 * Holds typed numbers in a map and mirrors changes to it into a SQLite file. The constructor
 * settles which state the store runs in: it checks the directory, takes the lock, looks at the
 * journal files and then lets open_file() validate, prepare and load the file. A null db_
 * afterwards means memory only, and the write paths test for it. Setters change values_ first and
 * then go through write_value() and step_write(), so a refused write still shows in later reads.
 * Transactions share one depth counter, and only the outermost begins and ends the SQL
 * transaction.
 */
#include "engine/store/store.h"

#include "engine/store/wal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace ss {

namespace {

// Marks a file as ours ("SSP1"); a SQLite file with another id or with
// foreign tables is not a slidestack store.
constexpr int32_t kApplicationId = 0x53535031;

// One transaction creates the table and sets the id, so a process killed midway leaves a file that
// open_file() still sees as fresh. The value column has no declared type, so SQLite keeps integers
// and floats in the form they were bound; load_rows() checks that form.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE entries ("
    "  key   TEXT PRIMARY KEY NOT NULL,"
    "  type  TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    "  value NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1397968945;"  // kApplicationId
    "PRAGMA user_version = 1;"  // the schema's version
    "COMMIT;";
static_assert(kApplicationId == 1397968945);

// Extended result codes keep the primary code in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
// The answer decides between moving a file aside and leaving it where it is.
bool is_damage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Runs a statement that returns rows of one text column (pragmas); the rows
// go to `out`. Returns the SQLite result code (SQLITE_OK on success).
int query(sqlite3* db, const char* sql, std::vector<std::string>& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        // A NULL column becomes an empty string, since a std::string cannot be built from a null
        // pointer.
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    sqlite3_finalize(st);
    // Rows read before a failing step stay in `out`, so callers look at the code first.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A "file:" URI for a path, with the characters URIs reserve escaped.
std::string file_uri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        // Unescaped, '?' would start the query part, '#' the fragment and '%' an escape. The path
        // "/a#1" becomes "file:/a%231". The `query` argument is appended as it is.
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(unsigned char)c >> 4];
            uri += hex[(unsigned char)c & 15];
        } else {
            uri += c;
        }
    }
    return uri + query;
}

// Local time to the second. Two calls within one second return the same text, so the callers
// search for a free name.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

const char* store_type_name(StoreType t) { return t == StoreType::Float ? "float" : "int"; }

// ---- opening ------------------------------------------------------------------

Store::Store() = default;

// Each early return leaves db_ null. The lock comes before the steps that read or move the file,
// so a second exclusive store cannot move aside a file that a running game has open.
Store::Store(const StoreDef& def) {
    if (def.dir.empty()) {
        problem_ = "no save directory";
        spdlog::warn("store: no save directory; progress is kept in memory for this run only");
        return;
    }
    path_ = (fs::path(def.dir) / def.file_name).string();
    std::error_code ec;
    fs::create_directories(def.dir, ec);
    if (ec) {
        problem_ = "cannot create the save directory " + def.dir + ": " + ec.message();
        spdlog::warn("store: {}; progress is kept in memory for this run only", problem_);
        return;
    }
    if (fs::is_directory(path_, ec)) {
        problem_ = path_ + " is a folder, not a save file";
        spdlog::warn("store: {}; progress is kept in memory for this run only", problem_);
        return;
    }
    // On a refused lock nothing is loaded: the values start empty instead of copying those of the
    // running game.
    if (def.exclusive && !take_lock()) {
        problem_ = "the saved progress " + path_ + " is in use by another slidestack game (process " + held_by_ + ")";
        spdlog::error("store: {}", problem_);
        return;
    }
    // A journal or index SQLite could not use (a folder, a FIFO, a file it
    // may not write) would let the store open and then fail every write:
    // the main file's values are read as they are, for this run.
    for (const char* suffix : {"-wal", "-shm"}) {
        // An empty text means the journal file poses no problem and the loop goes on.
        if (std::string why = stand_in_problem(path_ + suffix); !why.empty()) {
            load_main_file_only();
            problem_ = "cannot use " + why;
            spdlog::warn("store: {}; progress is kept in memory for this run only", problem_);
            return;
        }
    }
    // An empty main file beside a log with commits: the log alone cannot be
    // replayed (it holds the changed pages only). Both are kept aside, never
    // deleted, and a fresh store starts.
    if (fs::is_regular_file(path_, ec) && fs::file_size(path_, ec) == 0 && inspect_wal(path_ + "-wal").replayed > 0) {
        std::string err;
        if (!move_aside(moved_to_, err)) {
            problem_ = path_ + " is empty beside its journal, and the two could not be moved aside: " + err;
            spdlog::warn("store: {}; progress is kept in memory for this run only", problem_);
            return;
        }
        // This text stays set although the fresh store may open normally, so open_problem() can
        // report the move.
        problem_ = "an empty file beside its journal";
        spdlog::warn("store: {} is empty beside a journal with saved writes, which cannot be read without it; moved "
                     "both aside to {} (and its -wal) and started a fresh store", path_, moved_to_);
    }
    // Must run before SQLite opens the file, because opening and closing can replay the log and
    // then reset or delete it.
    keep_damaged_log();
    // The second pass exists for the fresh file that follows a move aside. Only a Bad result on
    // the first pass leads to it; Unusable ends at once, because a retry would meet the same
    // obstacle.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string why;
        const OpenResult r = open_file(def, why);
        if (r == OpenResult::Ok) return;
        // The connection has to be gone before the file is renamed, and before load_read_only()
        // uses db_ for its own connections.
        close_file();
        if (r == OpenResult::Unusable || attempt == 1) {
            if (r == OpenResult::Unusable) load_read_only();
            problem_ = "cannot write " + path_ + ": " + why;
            spdlog::warn("store: {}; progress is kept in memory for this run only", problem_);
            return;
        }
        std::string err;
        if (!move_aside(moved_to_, err)) {
            values_.clear();
            problem_ = path_ + " is unreadable (" + why + ") and could not be moved aside: " + err;
            spdlog::warn("store: {}; progress is kept in memory for this run only", problem_);
            return;
        }
        // load_rows() may have filled part of the map before it met the damage; those values must
        // not leak into the fresh store.
        values_.clear();
        problem_ = why;
        spdlog::warn("store: {} is damaged or not a slidestack save ({}); moved it aside to {} and started a fresh store",
                     path_, why, moved_to_);
    }
}

Store::~Store() {
    // The connection closes before the lock is released, so the next game cannot start while this
    // one still has the file open.
    close_file();
    if (lock_fd_ >= 0) ::close(lock_fd_);  // releases the lock
}

// Returns false only when another holder is certain. When locks cannot be had at all, the store
// goes on without one. O_CLOEXEC keeps the descriptor out of programs this process starts, which
// would otherwise hold the lock after the game ends.
bool Store::take_lock() {
    const std::string lock = path_ + ".lock";
    lock_fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_fd_ < 0) return true;  // a folder that takes no file takes no writes either
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Truncating first removes an older, longer id: "123" written over "45678" would leave a
        // stray 8 behind. The lock itself does not depend on this text, so a failure is only a
        // debug message.
        if (::ftruncate(lock_fd_, 0) != 0 || ::pwrite(lock_fd_, pid.data(), pid.size(), 0) < 0)
            spdlog::debug("store: could not write the process id into {}", lock);
        return true;
    }
    // Saved now because pread() and close() may overwrite errno.
    const int err = errno;
    char buf[32] = {};
    const ssize_t n = ::pread(lock_fd_, buf, sizeof buf - 1, 0);
    ::close(lock_fd_);
    lock_fd_ = -1;
    if (err != EWOULDBLOCK) return true;  // a file system without locks
    held_by_ = n > 0 ? std::string(buf, size_t(n)) : std::string();
    while (!held_by_.empty() && (held_by_.back() == '\n' || held_by_.back() == ' ')) held_by_.pop_back();
    // The holder may have taken the lock without having written its id yet.
    if (held_by_.empty()) held_by_ = "unknown";
    return false;
}

// Bad means the content is wrong and the file may be moved aside; Unusable means it has to stay
// where it is. The content is checked before the journal mode or schema is written, so another
// program's database is not converted. On failure db_ may still be open, and the caller closes it.
Store::OpenResult Store::open_file(const StoreDef& def, std::string& why) {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands back a connection even when opening fails, except when it cannot allocate
        // one.
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        if (db_ && sqlite3_system_errno(db_) != 0) why += std::string(" (") + std::strerror(sqlite3_system_errno(db_)) + ")";
        return is_damage(rc) ? OpenResult::Bad : OpenResult::Unusable;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Set before the first query, so that a short lock held by another process causes a wait and
    // not a failed open.
    sqlite3_busy_timeout(db_, def.busy_timeout_ms);

    // Damage shows either as an error of the first read or as check rows.
    std::vector<std::string> rows;
    rc = query(db_, "PRAGMA quick_check", rows);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return is_damage(rc) ? OpenResult::Bad : OpenResult::Unusable;
    }
    // A sound file answers with the single row "ok"; otherwise the rows describe problems, and the
    // first one becomes the reason.
    if (rows.empty() || rows.front() != "ok") {
        why = "integrity check: " + (rows.empty() ? std::string("no answer") : rows.front());
        return OpenResult::Bad;
    }

    rows.clear();
    if ((rc = query(db_, "PRAGMA application_id", rows)) != SQLITE_OK || rows.empty()) {
        why = sqlite3_errmsg(db_);
        return is_damage(rc) ? OpenResult::Bad : OpenResult::Unusable;
    }
    const long long app_id = std::atoll(rows.front().c_str());
    rows.clear();
    if ((rc = query(db_, "SELECT count(*) FROM sqlite_master", rows)) != SQLITE_OK || rows.empty()) {
        why = sqlite3_errmsg(db_);
        return is_damage(rc) ? OpenResult::Bad : OpenResult::Unusable;
    }
    const long long objects = std::atoll(rows.front().c_str());
    // A new or empty file has id 0 and no objects. Id 0 with three tables is somebody else's
    // database and is turned down below.
    const bool fresh = app_id == 0 && objects == 0;
    if (!fresh && app_id != kApplicationId) {
        why = "a SQLite file of another program";
        return OpenResult::Bad;
    }
    if (!fresh) {
        // Preparing alone makes SQLite resolve the table and its columns; no row is read.
        // Finalizing the null statement left by a failed prepare does nothing.
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM entries", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) {
            why = std::string("no entries table: ") + sqlite3_errmsg(db_);
            return OpenResult::Bad;
        }
    }

    rows.clear();
    rc = query(db_, "PRAGMA journal_mode = WAL", rows);
    const bool wal = rc == SQLITE_OK && !rows.empty() && rows.front() == "wal";
    if (!wal || sqlite3_db_readonly(db_, "main") == 1) {
        why = rc != SQLITE_OK ? sqlite3_errmsg(db_) : "the file or its folder is read-only";
        return OpenResult::Unusable;
    }
    // This setting belongs to the connection and is not stored in the file, so it is applied at
    // each open.
    if (!exec(def.sync == StoreSync::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL")) {
        why = sqlite3_errmsg(db_);
        return OpenResult::Unusable;
    }
    if (fresh && !exec(kCreateSchema)) {
        why = sqlite3_errmsg(db_);
        // The script stops at its first error and can leave its BEGIN open. The message is copied
        // before this call replaces it.
        exec("ROLLBACK");
        return OpenResult::Unusable;
    }

    // REPLACE also covers a key that changes its type, since the whole row is written anew. The
    // three statements live until close_file().
    const char* put = "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)";
    if (sqlite3_prepare_v3(db_, put, -1, SQLITE_PREPARE_PERSISTENT, &put_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM entries WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &del_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(db_, "DELETE FROM entries", -1, SQLITE_PREPARE_PERSISTENT, &del_all_, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return OpenResult::Bad;
    }
    if (!load_rows(why)) return OpenResult::Bad;
    return OpenResult::Ok;
}

// Replaces values_ with the file's rows. An entry that does not fit its declared type is skipped
// with a warning and its row stays in the file. A failure partway leaves a partial map, which
// read_rows_at() clears.
bool Store::load_rows(std::string& why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM entries", -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    values_.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The byte count is taken after the text, as fetching the text may convert the column.
        // Using it keeps keys that contain zero bytes whole.
        const int klen = sqlite3_column_bytes(st, 0);
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const std::string key(k ? k : "", size_t(klen));
        const std::string type(t ? t : "");
        // Read before the value is fetched, because a conversion would make the reported type
        // meaningless.
        const int storage = sqlite3_column_type(st, 2);
        Value v;
        bool good = false;
        if (type == "int" && storage == SQLITE_INTEGER) {
            const sqlite3_int64 x = sqlite3_column_int64(st, 2);
            // 2147483648 is refused rather than wrapped to a negative number; the narrowed value
            // below is stored only if this holds.
            good = x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max();
            v = {StoreType::Int, int32_t(x), 0.0f};
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            const double x = sqlite3_column_double(st, 2);
            // Refuses what a float cannot hold, such as 1e39, and infinities with it.
            good = !(std::abs(x) > double(std::numeric_limits<float>::max()));
            v = {StoreType::Float, 0, float(x)};
        }
        if (good) values_[key] = v;
        else spdlog::warn("store: {}: entry '{}' holds no 32-bit {} value; it reads as absent", path_, key,
                          type.empty() ? "int or float" : type);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

// Borrows db_ so that query() and load_rows() can be used, and closes it on success and failure
// alike. The store thus remains in memory with the values it read.
bool Store::read_rows_at(const std::string& uri, int flags) {
    bool ok = false;
    if (sqlite3_open_v2(uri.c_str(), &db_, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        std::vector<std::string> rows;
        std::string ignored;
        ok = query(db_, "PRAGMA quick_check", rows) == SQLITE_OK && !rows.empty() && rows.front() == "ok" &&
             load_rows(ignored);
    }
    if (!ok) values_.clear();
    close_file();
    return ok;
}

// Tries the most complete source first: the file with its log in place, then a private copy of
// both, then the main file alone. The first that passes the check and loads wins; if none does,
// the map stays empty.
void Store::load_read_only() {
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec) || fs::file_size(path_, ec) == 0) return;
    // A read-only connection replays the write-ahead log, so the writes a
    // killed game confirmed are there; it needs the log's index file (-shm),
    // which exists beside a log a game left behind, or can be made.
    if (read_rows_at(file_uri(path_, "?mode=ro"), SQLITE_OPEN_READONLY)) return;
    const std::string wal = path_ + "-wal";
    const bool has_log = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0;
    if (has_log) {
        // The log cannot be read in place: read a private copy of the file
        // and its log, which SQLite may replay as it likes.
        std::string tmpl = (fs::temp_directory_path(ec) / "slidestack-store-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X characters, so it needs the string's own
        // buffer.
        if (!ec && mkdtemp(tmpl.data())) {
            const fs::path copy = fs::path(tmpl) / "progress.db";
            bool ok = false;
            if (fs::copy_file(path_, copy, ec) && fs::copy_file(wal, copy.string() + "-wal", ec))
                ok = read_rows_at(file_uri(copy.string(), ""), SQLITE_OPEN_READWRITE);
            // read_rows_at() has closed its connection by now, so the copy can be deleted whether
            // or not it loaded.
            fs::remove_all(tmpl, ec);
            if (ok) return;
        }
    }
    // The main file as it is.
    if (read_rows_at(file_uri(path_, "?immutable=1"), SQLITE_OPEN_READONLY) && has_log)
        spdlog::warn("store: could not read the journal {}; the newest saved values may be missing this run", wal);
}

void Store::load_main_file_only() {
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec) || fs::file_size(path_, ec) == 0) return;
    // With immutable=1 SQLite takes no locks and ignores the journal, so an unusable -wal or -shm
    // beside the file is not touched.
    if (read_rows_at(file_uri(path_, "?immutable=1"), SQLITE_OPEN_READONLY))
        spdlog::warn("store: read {} without its journal; the newest saved values may be missing this run", path_);
}

// Copies rather than moves, since the intact part of the log is still needed when SQLite opens the
// file. Failing to copy does not prevent the store from opening.
void Store::keep_damaged_log() {
    const std::string wal = path_ + "-wal";
    const WalReport r = inspect_wal(wal);
    if (!r.damaged) return;
    const std::string base = wal + ".bad-" + timestamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    fs::copy_file(wal, target, ec);
    if (ec) {
        spdlog::warn("store: the journal {} is damaged: {}; the store goes on without those writes (a copy of the "
                     "journal could not be kept: {})", wal, r.why, ec.message());
        return;
    }
    kept_log_ = target;
    spdlog::warn("store: the journal {} is damaged: {}; the store goes on without those writes and kept a copy of "
                 "the journal as {}", wal, r.why, target);
}

// Statements go before the connection, which could not fully close while they exist. The pointers
// are reset, so a second call does nothing.
void Store::close_file() {
    for (sqlite3_stmt** st : {&put_, &del_, &del_all_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Needs the connection closed. If a journal file cannot follow, the result is false although the
// main file has already moved, and `moved_to` stays unset.
bool Store::move_aside(std::string& moved_to, std::string& why) {
    const std::string base = path_ + ".bad-" + timestamp();
    std::string target = base;
    std::error_code ec;
    // Names run base, base-2, base-3. The -wal name must be free too, or the rename below could
    // overwrite an older kept journal.
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = base + "-" + std::to_string(n);
    fs::rename(path_, target, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // The journal files belong to the damaged file: a fresh file must not
    // pick them up, and they are kept beside it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (fs::exists(path_ + suffix, ec)) {
            // SQLite finds a journal by the database's name plus the suffix, so the renamed set
            // still belongs together.
            fs::rename(path_ + suffix, target + suffix, ec);
            if (ec) {
                why = "moved the file but not its " + std::string(suffix + 1) + " file: " + ec.message();
                return false;
            }
        }
    }
    moved_to = target;
    return true;
}

// ---- reads ----------------------------------------------------------------------

int32_t Store::get_int(std::string_view key) const {
    auto it = values_.find(key);
    // Groups as (found and Int) ? value : 0, so a float under this key reads as 0 and is not
    // converted.
    return it != values_.end() && it->second.type == StoreType::Int ? it->second.i : 0;
}

float Store::get_float(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == StoreType::Float ? it->second.f : 0.0f;
}

bool Store::has(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<StoreType> Store::type_of(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second.type;
}

std::vector<StoreEntry> Store::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back({k, v.type, v.i, v.f});
    // The hash map has no useful order, so the sort makes the result the same from run to run.
    std::sort(out.begin(), out.end(), [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
    return out;
}

// ---- writes ---------------------------------------------------------------------

bool Store::set_int(std::string_view key, int32_t value) {
    const Value v{StoreType::Int, value, 0.0f};
    // An existing key is updated in place, which avoids building a std::string for it.
    if (auto it = values_.find(key); it != values_.end()) it->second = v;
    else values_.emplace(std::string(key), v);
    return write_value(key, &v);
}

// SQLite turns a bound NaN into NULL, which the NOT NULL column refuses. With a file open, such a
// value stays in memory and the call returns false.
bool Store::set_float(std::string_view key, float value) {
    const Value v{StoreType::Float, 0, value};
    if (auto it = values_.find(key); it != values_.end()) it->second = v;
    else values_.emplace(std::string(key), v);
    return write_value(key, &v);
}

bool Store::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return true;
    values_.erase(it);
    return write_value(key, nullptr);
}

bool Store::remove_all() {
    values_.clear();
    if (!db_) return true;
    // Memory is already cleared at this point; the file is left alone because the failed group
    // will be rolled back there.
    if (depth_ > 0 && group_failed_) return false;
    return step_write(del_all_, "delete every entry", "");
}

// Once a write in a group has failed, the later ones skip the file: the group reaches it whole or
// not at all.
bool Store::write_value(std::string_view key, const Value* v) {
    if (!db_) return true;
    if (depth_ > 0 && group_failed_) return false;
    sqlite3_stmt* st = v ? put_ : del_;
    // SQLITE_STATIC means SQLite keeps the pointer without copying. That holds because
    // step_write() runs the statement before the caller's key can go away.
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (v) {
        sqlite3_bind_text(st, 2, store_type_name(v->type), -1, SQLITE_STATIC);
        if (v->type == StoreType::Int) sqlite3_bind_int(st, 3, v->i);
        else sqlite3_bind_double(st, 3, double(v->f));
    }
    return step_write(st, v ? "save" : "delete", key);
}

bool Store::step_write(sqlite3_stmt* st, const char* what, std::string_view key) {
    const int rc = sqlite3_step(st);
    // Resetting ends the statement and readies it for the next use; the result code was taken
    // beforehand.
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) {
        // Outside a group SQLite commits with the statement itself. Inside one, end_group()
        // reports the commit.
        if (depth_ == 0) committed();
        return true;
    }
    ++write_failures_;
    if (depth_ > 0) group_failed_ = true;
    spdlog::error("store: could not {} '{}' in {}: {}; the change is kept for this run only", what, key, path_,
                  sqlite3_errstr(rc));
    return false;
}

// The data is already in the file here, so a std::exception from the observer is logged and does
// not turn the write into a failure.
void Store::committed() {
    if (!on_commit_) return;
    try {
        on_commit_();
    } catch (const std::exception& e) {
        spdlog::error("store: the commit observer of {} failed: {}", path_, e.what());
    }
}

bool Store::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Store::checkpoint() {
    if (!db_) return false;
    // SQLite cannot checkpoint while this connection has a write transaction open.
    if (depth_ > 0) return false;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK) spdlog::warn("store: checkpoint of {} failed: {}", path_, sqlite3_errmsg(db_));
    return rc == SQLITE_OK;
}

// ---- transactions ---------------------------------------------------------------

Store::Transaction Store::transaction() { return Transaction(*this); }

// Only the outermost scope does any work. It copies the whole map, so its cost grows with the
// number of entries. IMMEDIATE takes the write lock now, so waiting for another process happens
// here and not at the first write.
void Store::begin_group() {
    if (depth_++ > 0) return;
    group_failed_ = false;
    group_rollback_ = false;
    before_ = std::make_unique<Map>(values_);
    if (db_ && !exec("BEGIN IMMEDIATE")) {
        // With the group marked failed from the start, its writes change memory only and
        // end_group() returns false.
        group_failed_ = true;
        ++write_failures_;
        spdlog::error("store: could not start a transaction in {}: {}; its writes are kept for this run only", path_,
                      sqlite3_errmsg(db_));
    }
}

// Rollback and failure differ: a rollback restores memory too, while a failed write or commit
// undoes only the file. If the second of three writes fails, memory keeps all three, the file
// none, and the result is false.
bool Store::end_group(bool commit) {
    assert(depth_ > 0);
    if (!commit) group_rollback_ = true;
    // An inner scope only reports whether the group is still intact. A rollback inside it condemns
    // the outermost scope as well.
    if (--depth_ > 0) return !group_failed_ && !group_rollback_;
    bool ok = true;
    if (group_rollback_) {
        // Autocommit is on when BEGIN never succeeded or SQLite has already rolled back after an
        // error; there is then nothing left to roll back.
        if (db_ && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
        values_ = std::move(*before_);
        ok = false;
    } else if (db_) {
        if (!group_failed_ && !exec("COMMIT")) {
            ++write_failures_;
            spdlog::error("store: could not commit grouped writes to {}: {}; they are kept for this run only", path_,
                          sqlite3_errmsg(db_));
            group_failed_ = true;
        }
        if (group_failed_ && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
        ok = !group_failed_;
        if (ok) committed();
    }
    before_.reset();
    return ok;
}

// Remembers how many exceptions are in flight, so the destructor can tell a new one from one that
// was already unwinding. Going from 0 to 1 rolls back; staying at 1 commits.
Store::Transaction::Transaction(Store& s) : s_(&s), uncaught_(std::uncaught_exceptions()) { s.begin_group(); }

// The source is emptied so that only one object ends the scope; otherwise depth_ would drop twice.
Store::Transaction::Transaction(Transaction&& o) noexcept : s_(o.s_), uncaught_(o.uncaught_) { o.s_ = nullptr; }

Store::Transaction::~Transaction() {
    if (!s_) return;
    if (std::uncaught_exceptions() > uncaught_) rollback();
    else commit();
}

bool Store::Transaction::commit() {
    if (!s_) return false;
    Store* s = s_;
    // Cleared before the group ends, so the destructor does nothing afterwards and a second
    // commit() returns false.
    s_ = nullptr;
    return s->end_group(true);
}

void Store::Transaction::rollback() {
    if (!s_) return;
    Store* s = s_;
    s_ = nullptr;
    s->end_group(false);
}

}  // namespace ss
