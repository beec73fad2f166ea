#include "engine/store/wal_file.h"

#include <fstream>
#include <iterator>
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

}  // namespace

WalReport inspect_wal(const std::string& path) {
    WalReport r;
    std::ifstream in(path, std::ios::binary);
    if (!in) return r;
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < kHeader) return r;
    r.exists = true;

    const uint32_t magic = be32(b.data());
    const bool big = magic == kMagicBig;
    const uint32_t page = be32(b.data() + 8);
    const bool page_ok = page >= 512 && page <= 65536 && (page & (page - 1)) == 0;
    const Checksum stored_header{be32(b.data() + 24), be32(b.data() + 28)};
    const bool header_ok = (magic == kMagicLittle || magic == kMagicBig) && be32(b.data() + 4) == kVersion &&
                           page_ok && add({}, b.data(), 24, big) == stored_header;
    if (!header_ok) {
        // Replay ignores the whole log; that loses something when frames follow.
        if (b.size() > kHeader) {
            r.damaged = true;
            r.dropped_commits = 1;
            r.why = "its header is damaged, so none of it can be read";
        }
        return r;
    }

    const size_t frame = kFrameHeader + page;
    const uint8_t* salts = b.data() + 16;
    auto frame_at = [&](size_t i) { return b.data() + kHeader + i * frame; };
    auto same_generation = [&](const uint8_t* f) { return std::equal(salts, salts + 8, f + 8); };
    auto commit = [&](const uint8_t* f) { return be32(f + 4) != 0; };
    auto stored = [&](const uint8_t* f) { return Checksum{be32(f + 16), be32(f + 20)}; };
    // A frame checks out against the checksum it continues from.
    auto good = [&](const uint8_t* f, Checksum from) {
        if (!same_generation(f) || be32(f) == 0) return false;
        Checksum c = add(from, f, 8, big);
        c = add(c, f + kFrameHeader, page, big);
        return c == stored(f);
    };

    const size_t frames = (b.size() - kHeader) / frame;  // a torn last frame is not counted
    Checksum chain = stored_header;
    size_t i = 0;
    for (; i < frames && good(frame_at(i), chain); ++i) {
        chain = stored(frame_at(i));
        if (commit(frame_at(i))) r.replayed = uint32_t(i + 1);
    }
    // Past the stop: a good commit frame of this generation means damage.
    for (size_t j = i + 1; j < frames; ++j) {
        const uint8_t* f = frame_at(j);
        if (commit(f) && good(f, stored(frame_at(j - 1)))) ++r.dropped_commits;
    }
    if (r.dropped_commits > 0) {
        r.damaged = true;
        r.why = "frame " + std::to_string(i + 1) + " of " + std::to_string(frames) + " is damaged, and " +
                (r.dropped_commits == 1 ? std::string("the commit") : std::to_string(r.dropped_commits) + " commits") +
                " after it cannot be read";
    }
    return r;
}

}  // namespace ss
