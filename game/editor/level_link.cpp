// Share links: LZ packing, base64url and the checks on the way back.
#include "game/editor/level_link.h"

#include "game/levels/level_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace game::editor {

namespace {

// A character's position is its 6-bit value, both for writing and for reading back, so reordering
// the string would make existing links decode to different bytes.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Only the packer applies this limit; unpack() accepts any distance within its output. Distances
// up to 8192 fit in two varint bytes.
constexpr size_t kWindow = 8192;   // farthest copy the packer looks for
// Both follow from the token format: hash3 needs three bytes to find a copy, and the seven length
// bits hold 0..127, which gives 3..130. The reader adds kMinCopy back, so changing it changes the
// format.
constexpr size_t kMinCopy = 3, kMaxCopy = 130;
constexpr int kChain = 64;         // candidates tried per position

// Text both sides know before the level starts: copies may reach back into
// it, so the header keys and the common runs of a board cost a few bytes.
constexpr std::string_view kPreset =
    "# \nname: \ntheme: default\ntheme1\ntheme2\ntheme3\ntheme4\ntheme5\nspeed: 45\nfinish_speed: 20\npar: 1\n"
    "coin: a 1\ncoin: b 2\ncoin: c 3\nclear: \n---\n   #-#\n   #!#\n   #:#\n####:####\n#.......#\n#@......#\n"
    "################################\n................................\n                                \n";

// The cast to unsigned char keeps bytes above 127 from being sign-extended into the upper bits of
// the hash, so the result does not depend on whether char is signed.
uint32_t fnv1a(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// Writes seven bits at a time, lowest first, with the top bit set while more follow. For example,
// 300 becomes AC 02: 300 & 7F is 2C, plus the 80 flag, then 300 >> 7 is 2.
void put_varint(std::string& out, size_t v) {
    while (v >= 0x80) {
        out.push_back(char(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Reads a LEB128 number of at most 3 bytes (up to 2^21 - 1, more than any limit here).
bool get_varint(std::string_view in, size_t& at, size_t& v) {
    v = 0;
    for (int shift = 0; shift < 21; shift += 7) {
        if (at >= in.size()) return false;
        const unsigned char b = static_cast<unsigned char>(in[at++]);
        v |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// A literal token counts at most 128 bytes, so longer runs are split: 300 bytes become runs of
// 128, 128 and 44, with first bytes 127, 127 and 43. An empty range writes nothing.
void flush_literals(std::string& out, std::string_view text, size_t from, size_t to) {
    while (from < to) {
        const size_t n = std::min<size_t>(128, to - from);
        out.push_back(char(n - 1));
        out.append(text.substr(from, n));
        from += n;
    }
}

std::string base64url(std::string_view bytes) {
    std::string out;
    // The exact length without padding, 4n/3 rounded up: 4 bytes give (16 + 2) / 3 = 6 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t(static_cast<unsigned char>(bytes[i])) << 16 |
                           uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out.push_back(kAlphabet[(v >> k) & 63]);
    }
    const size_t rest = bytes.size() - i;
    // One byte left over gives two characters and two bytes give three. The unused low bits stay
    // zero, which unbase64url() insists on.
    if (rest > 0) {
        uint32_t v = uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2) out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

bool unbase64url(std::string_view s, std::string& out) {
    // One character beyond a group of four carries only 6 bits, less than a byte, so no encoded
    // text has this length.
    if (s.size() % 4 == 1) return false;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        const size_t v = kAlphabet.find(c);
        if (v == std::string_view::npos) return false;
        // Old bits fall off the top of the unsigned value harmlessly: at most 12 bits are waiting
        // at any time, and only those are read.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((acc >> bits) & 0xFF));
        }
    }
    // The bits left over must be zero: another text's base64 is not accepted as this one.
    return (acc & ((1u << bits) - 1)) == 0;
}

}  // namespace

// Packs greedily: at each position it takes the longest copy found among earlier text, or else
// leaves the byte to the current literal run. The preset is searched but not written out.
std::string pack(std::string_view level) {
    const std::string all = std::string(kPreset) + std::string(level);
    const std::string_view text = all;
    std::string out;
    // unpack() accepts only this number. It has to change along with kPreset or the token layout,
    // because old links hold distances into the old preset.
    out.push_back(char(1));
    put_varint(out, level.size());
    // Hash chains over 3-byte prefixes: the latest position of each hash and,
    // per position, the one before with the same hash.
    constexpr size_t kHashSize = 1 << 12;
    std::vector<int32_t> head(kHashSize, -1), prev(text.size(), -1);
    auto hash3 = [&](size_t i) {
        // The hash only proposes candidates. Colliding prefixes cost a try but cannot cause a
        // wrong copy, since the bytes themselves are compared below.
        return (uint32_t(static_cast<unsigned char>(text[i])) * 2654435761u ^
                uint32_t(static_cast<unsigned char>(text[i + 1])) * 40503u ^ static_cast<unsigned char>(text[i + 2])) &
               (kHashSize - 1);
    };
    auto insert = [&](size_t i) {
        if (i + kMinCopy > text.size()) return;
        const uint32_t h = hash3(i);
        // Link to the old head before replacing it, or the older positions with this hash would be
        // lost.
        prev[i] = head[h];
        head[h] = int32_t(i);
    };
    for (size_t k = 0; k < kPreset.size(); ++k) insert(k);
    size_t literal_from = kPreset.size(), i = kPreset.size();
    while (i < text.size()) {
        size_t best_len = 0, best_dist = 0;
        if (i + kMinCopy <= text.size()) {
            int tries = kChain;
            // The chain runs from the newest position to the oldest, so the first candidate
            // outside the window ends the search.
            for (int32_t cand = head[hash3(i)]; cand >= 0 && tries-- > 0 && i - size_t(cand) <= kWindow; cand = prev[size_t(cand)]) {
                const size_t max = std::min(kMaxCopy, text.size() - i);
                size_t n = 0;
                while (n < max && text[size_t(cand) + n] == text[i + n]) ++n;
                // Strictly longer, so among equal lengths the nearest candidate wins and its
                // distance takes no more bytes than the others.
                if (n > best_len) {
                    best_len = n;
                    best_dist = i - size_t(cand);
                    if (n == max) break;
                }
            }
        }
        // A copy token takes two or three bytes, so even the shortest copy is no longer than the
        // text it replaces.
        if (best_len >= kMinCopy) {
            // Literals waiting from before the copy must go out first, as the reader rebuilds the
            // text in token order.
            flush_literals(out, text, literal_from, i);
            out.push_back(char(0x80 | (best_len - kMinCopy)));
            put_varint(out, best_dist);
            // Positions inside the copy are entered too, so later copies can start in the middle
            // of it.
            for (size_t k = 0; k < best_len; ++k) insert(i + k);
            i += best_len;
            literal_from = i;
        } else {
            insert(i);
            ++i;
        }
    }
    flush_literals(out, text, literal_from, text.size());
    const uint32_t h = fnv1a(level);
    for (int k = 0; k < 4; ++k) out.push_back(char((h >> (8 * k)) & 0xFF));
    return out;
}

LinkResult unpack(std::string_view in) {
    LinkResult r;
    // Clears any partly rebuilt text, so a failed result carries only its message.
    auto fail = [&](std::string msg) {
        r.text.clear();
        r.error = std::move(msg);
        return r;
    };
    if (in.empty()) return fail("the link holds no level");
    if (in[0] != 1) return fail("the link was made by another version of the game (format " + std::to_string(int(static_cast<unsigned char>(in[0]))) + ")");
    size_t at = 1, length = 0;
    if (!get_varint(in, at, length)) return fail("the link is cut short");
    // Checked before the reserve below, so a false length cannot ask for a huge allocation.
    if (length > kMaxLinkText)
        return fail("the link's level is " + std::to_string(length) + " bytes long; a shared level is at most " +
                    std::to_string(kMaxLinkText));
    if (length == 0) return fail("the link holds an empty level");
    // The preset text comes first (copies may reach into it) and is cut off at the end.
    const size_t total = kPreset.size() + length;
    r.text.reserve(total);
    r.text.assign(kPreset);
    while (r.text.size() < total) {
        if (at >= in.size()) return fail("the link is cut short");
        const unsigned char b = static_cast<unsigned char>(in[at++]);
        if (b < 0x80) {
            const size_t n = size_t(b) + 1;
            // Written as a subtraction because at is never past in.size() here, so neither side
            // can wrap around.
            if (n > in.size() - at) return fail("the link is cut short");
            if (n > total - r.text.size()) return fail("the link is damaged (more text than it announces)");
            r.text.append(in.substr(at, n));
            at += n;
        } else {
            const size_t n = size_t(b & 0x7F) + kMinCopy;
            size_t dist = 0;
            if (!get_varint(in, at, dist)) return fail("the link is cut short");
            // Zero would point at the byte about to be written, and anything larger than the text
            // so far would point before the preset.
            if (dist == 0 || dist > r.text.size()) return fail("the link is damaged (a copy from before its start)");
            if (n > total - r.text.size()) return fail("the link is damaged (more text than it announces)");
            const size_t from = r.text.size() - dist;
            // Byte by byte on purpose: a copy may overlap its own output. With distance 1 and
            // length 5, the last character is repeated five times, which a block copy of existing
            // text could not do.
            for (size_t k = 0; k < n; ++k) r.text.push_back(r.text[from + k]);
        }
    }
    if (in.size() - at < 4) return fail("the link is cut short");
    if (in.size() - at > 4) return fail("the link is damaged (bytes after its end)");
    // The preset goes before hashing, since pack() hashes the level alone.
    r.text.erase(0, kPreset.size());
    uint32_t h = 0;
    for (int k = 0; k < 4; ++k) h |= uint32_t(static_cast<unsigned char>(in[at + size_t(k)])) << (8 * k);
    if (h != fnv1a(r.text)) return fail("the link is damaged (its level does not match its check sum)");
    return r;
}

std::string encode_link(std::string_view text) {
    // An empty level also gives an empty string, matching unpack(), which refuses a length of
    // zero.
    if (text.size() > kMaxLinkText || text.empty()) return "";
    return std::string(kLinkPrefix) + base64url(pack(text));
}

LinkResult decode_link(std::string_view f) {
    LinkResult r;
    if (const size_t hash = f.find('#'); hash != std::string_view::npos) f = f.substr(hash + 1);
    while (!f.empty() && (f.back() == '\n' || f.back() == '\r' || f.back() == ' ')) f.remove_suffix(1);
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    if (f.substr(0, kLinkPrefix.size()) == kLinkPrefix) f.remove_prefix(kLinkPrefix.size());
    if (f.empty()) {
        r.error = "the link holds no level";
        return r;
    }
    // Measured after the address, spaces and prefix are gone, and before any decoding work is
    // done.
    if (f.size() > kMaxLinkFragment) {
        r.error = "the link is " + std::to_string(f.size()) + " characters long; a level's link is at most " +
                  std::to_string(kMaxLinkFragment);
        return r;
    }
    std::string bytes;
    if (!unbase64url(f, bytes)) {
        r.error = "the link is damaged (characters that cannot be part of it, or cut short)";
        return r;
    }
    r = unpack(bytes);
    if (!r.ok()) return r;
    // The parse serves only as a check; the caller gets the original text, not a rewritten level.
    const level::ParseResult parsed = level::parse_level(r.text);
    if (!parsed.ok()) {
        const level::Diagnostic& d = parsed.errors.front();
        r.error = "the link's level is not valid: line " + std::to_string(d.line) + ":" + std::to_string(d.col) + ": " + d.message;
        r.text.clear();
    }
    return r;
}

}  // namespace game::editor
