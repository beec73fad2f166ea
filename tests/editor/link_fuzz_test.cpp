// Decoding links that were damaged at random, cut anywhere, or made up from
// random tokens: every one either opens as a valid level or is refused with
// a message, never reads or writes out of bounds (the sanitizer build runs
// this) and never produces more than the limit.
#include "game/editor/level_link.h"
#include "game/levels/level_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace game::editor;

std::vector<std::string> shipped() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(SLIDESTACK_SOURCE_DIR "/assets/levels"))
        if (e.path().extension() == ".level") {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
    return out;
}

void expect_sane(const LinkResult& r) {
    if (r.ok()) {
        EXPECT_LE(r.text.size(), kMaxLinkText);
        EXPECT_TRUE(game::level::parse_level(r.text).ok());
    } else {
        EXPECT_TRUE(r.text.empty());
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(LinkFuzz, DamagedAndCutFragments) {
    std::mt19937 rng(20261225);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=#$ \n";
    int opened_damaged = 0;
    for (const std::string& text : shipped()) {
        const std::string f = encode_link(text);
        for (int i = 0; i < 300; ++i) {
            std::string s = f;
            const int kind = int(rng() % 4);
            if (kind == 0) {
                s[6 + rng() % (s.size() - 6)] = alphabet[rng() % alphabet.size()];
            } else if (kind == 1) {
                s.resize(rng() % s.size());
            } else if (kind == 2) {
                s.insert(6 + rng() % (s.size() - 6), 1, alphabet[rng() % 64]);
            } else {
                for (int k = 0; k < 4; ++k) s[6 + rng() % (s.size() - 6)] = alphabet[rng() % 64];
            }
            const LinkResult r = decode_link(s);
            expect_sane(r);
            if (r.ok() && r.text != text) ++opened_damaged;
        }
    }
    // The check sum catches damage: a changed link almost never opens as another level.
    EXPECT_LE(opened_damaged, 1);
}

TEST(LinkFuzz, MadeUpTokenStreams) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string b(1, char(1));
        const size_t len = rng() % 3 == 0 ? rng() % (kMaxLinkText * 2) : rng() % 400;
        for (size_t v = len; ; v >>= 7) {
            b.push_back(char((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
            if (v < 0x80) break;
        }
        const int tokens = int(rng() % 40);
        for (int t = 0; t < tokens; ++t) {
            const unsigned char head = static_cast<unsigned char>(rng());
            b.push_back(char(head));
            if (head < 0x80) {
                const size_t n = rng() % (size_t(head) + 2);
                for (size_t k = 0; k < n; ++k) b.push_back(char(rng() % 3 ? "#.@:!X-"[rng() % 7] : char(rng())));
            } else {
                const size_t dist = rng() % 600;
                for (size_t v = dist; ; v >>= 7) {
                    b.push_back(char((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
                    if (v < 0x80) break;
                }
            }
        }
        for (int k = int(rng() % 6); k > 0; --k) b.push_back(char(rng()));
        const LinkResult r = unpack(b);
        if (r.ok()) EXPECT_LE(r.text.size(), kMaxLinkText);
        else EXPECT_TRUE(r.text.empty());
    }
}

TEST(LinkFuzz, RandomBytesAsBase64) {
    std::mt19937 rng(99);
    for (int i = 0; i < 5000; ++i) {
        std::string bytes(rng() % 300, '\0');
        for (char& c : bytes) c = char(rng());
        if (!bytes.empty() && rng() % 2) bytes[0] = 1;
        // Base64 of the bytes, so that the token decoder (not the alphabet check) sees them.
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string f = "level=";
        for (size_t k = 0; k + 3 <= bytes.size(); k += 3) {
            const uint32_t v = uint32_t(uint8_t(bytes[k])) << 16 | uint32_t(uint8_t(bytes[k + 1])) << 8 | uint8_t(bytes[k + 2]);
            for (int s = 18; s >= 0; s -= 6) f.push_back(a[(v >> s) & 63]);
        }
        expect_sane(decode_link(f));
    }
}

}  // namespace
