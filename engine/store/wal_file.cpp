#include "engine/store/wal_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace ss {

namespace {

// The log's layout (sqlite.org/fileformat2.html, "The Write-Ahead Log"):
// a 32-byte header, then frames of a 24-byte header and one page.
constexpr uint32_t kMagicLittle = 0x377f0682;  // checksums over little-endian words
constexpr uint32_t kMagicBig = 0x377f0683;     // over big-endian words
constexpr uint32_t kVersion = 3007000;
constexpr size_t kHeader = 32, kFrameHeader = 24;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

struct Checksum {
    uint32_t s0 = 0, s1 = 0;
    bool operator==(const Checksum&) const = default;
};

// SQLite's running checksum over `n` bytes (a multiple of 8).
Checksum add(Checksum c, const uint8_t* p, size_t n, bool big) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        const uint32_t a = big ? be32(p + i) : le32(p + i);
        const uint32_t b = big ? be32(p + i + 4) : le32(p + i + 4);
        c.s0 += a + c.s1;
        c.s1 += b + c.s0;
    }
    return c;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string stand_in_problem(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : path + " cannot be examined: " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return path + " cannot be read and written: " + std::strerror(errno);
    std::fclose(f);
    return "";
}

WalReport inspect_wal(const std::string& path) {
    WalReport r;
    // Only a regular file is read: a folder cannot be, and opening a FIFO
    // would wait for a writer.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return r;
    if (!S_ISREG(st.st_mode)) {
        r.stand_in = true;
        r.why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        return r;
    }
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        r.stand_in = true;
        r.why = std::string("it cannot be read: ") + std::strerror(errno);
        return r;
    }
    // Read frame by frame: a log of any size costs one page of memory.
    uint8_t head[kHeader];
    if (std::fread(head, 1, kHeader, in.get()) != kHeader) return r;
    r.exists = true;

    const uint32_t magic = be32(head);
    const bool big = magic == kMagicBig;
    const uint32_t page = be32(head + 8);
    const bool page_ok = page >= 512 && page <= 65536 && (page & (page - 1)) == 0;
    const Checksum stored_header{be32(head + 24), be32(head + 28)};
    const bool header_ok = (magic == kMagicLittle || magic == kMagicBig) && be32(head + 4) == kVersion && page_ok &&
                           add({}, head, 24, big) == stored_header;
    if (!header_ok) {
        // Replay ignores the whole log; that loses something when frames follow.
        if (std::fgetc(in.get()) != EOF) {
            r.damaged = true;
            r.dropped_commits = 1;
            r.why = "its header is damaged, so none of it can be read";
        }
        return r;
    }

    const size_t frame = kFrameHeader + page;
    std::vector<uint8_t> f(frame);
    const uint8_t* salts = head + 16;
    auto same_generation = [&] { return std::equal(salts, salts + 8, f.data() + 8); };
    auto commit = [&] { return be32(f.data() + 4) != 0; };
    auto stored = [&] { return Checksum{be32(f.data() + 16), be32(f.data() + 20)}; };
    // A frame checks out against the checksum it continues from.
    auto good = [&](Checksum from) {
        if (!same_generation() || be32(f.data()) == 0) return false;
        Checksum c = add(from, f.data(), 8, big);
        c = add(c, f.data() + kFrameHeader, page, big);
        return c == stored();
    };

    // Frames that check out are replayed up to the last commit among them;
    // past the first that does not, a good commit frame of this generation
    // means damage. A torn last frame is not counted.
    Checksum chain = stored_header, previous{};
    size_t frames = 0, stop = 0;
    bool stopped = false;
    while (std::fread(f.data(), 1, frame, in.get()) == frame) {
        if (!stopped) {
            if (good(chain)) {
                chain = stored();
                if (commit()) r.replayed = uint32_t(frames + 1);
            } else {
                stopped = true;
                stop = frames;
            }
        } else if (commit() && good(previous)) {
            ++r.dropped_commits;
        }
        previous = stored();
        ++frames;
    }
    if (r.dropped_commits > 0) {
        r.damaged = true;
        r.why = "frame " + std::to_string(stop + 1) + " of " + std::to_string(frames) + " is damaged, and " +
                (r.dropped_commits == 1 ? std::string("the commit") : std::to_string(r.dropped_commits) + " commits") +
                " after it cannot be read";
    }
    return r;
}

}  // namespace ss
