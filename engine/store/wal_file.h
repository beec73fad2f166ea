// Inspecting a SQLite write-ahead log (the "-wal" file beside a database)
// before SQLite opens it.
//
// When SQLite replays a log it stops at the first frame that does not check
// out (wrong salt or checksum) and drops everything after it. That is right
// for the tail a killed process or a power cut leaves (a transaction cut
// short never has its commit frame), but it also silently drops commits that
// follow real damage. inspect_wal() tells the two apart: a log is damaged
// when its header is unreadable while frames follow it, or when a commit
// frame of the log's current generation (same salts) with a valid checksum
// lies beyond the point where replay stops. Frames of an older generation
// (left behind by a log restart) and frames of a transaction that never
// committed are not damage.
#pragma once

#include <cstdint>
#include <string>

namespace ss {

struct WalReport {
    bool exists = false;    // the file is there and holds at least a header's worth of bytes
    bool stand_in = false;  // something other than a readable regular file stands there (why says what)
    bool damaged = false;   // commits would be dropped by replay (see above)
    uint32_t replayed = 0;  // frames SQLite will replay (up to the last good commit)
    uint32_t dropped_commits = 0;  // good commit frames past the stop (damage), or 1 for an unreadable header
    std::string why;        // what is wrong, for the warning
};

// Reads the log at `path`, frame by frame (a log of any size costs one page
// of memory). A missing file reports exists = false; a folder, FIFO or other
// non-regular file, or one that cannot be read, reports stand_in (and is
// never opened for reading, so a FIFO does not block).
WalReport inspect_wal(const std::string& path);

// Why SQLite could not use the file at `path` beside a database (a journal
// or its index): a folder, a FIFO or other non-regular file, or a file this
// process cannot both read and write. Empty when it can, or when nothing is there.
std::string stand_in_problem(const std::string& path);

}  // namespace ss
