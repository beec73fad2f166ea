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
    bool damaged = false;   // commits would be dropped by replay (see above)
    uint32_t replayed = 0;  // frames SQLite will replay (up to the last good commit)
    uint32_t dropped_commits = 0;  // good commit frames past the stop (damage), or 1 for an unreadable header
    std::string why;        // what is wrong, for the warning
};

// Reads the log at `path` (the whole file; logs are small). A missing or
// unreadable file reports exists = false.
WalReport inspect_wal(const std::string& path);

}  // namespace ss
