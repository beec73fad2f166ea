// Share links: every shipped level goes through a link and back byte for
// byte, links are much shorter than the text, and each way a link can be
// bad gives its own message.
#include "game/editor/level_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace game::editor;

// Binary, because a link has to give back the file byte for byte.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Has to be a valid level: decode_link also checks the level rules and refuses text that breaks
// them.
const char* kSmall = "name: L\n---\n  #-#\n  #!#\n###:###\n#..X..#\n#@...0#\n#######\n";

TEST(LevelLink, ShippedLevelsRoundTripAndPackSmall) {
    size_t text = 0, link = 0;
    for (const auto& e : std::filesystem::directory_iterator(SLIDESTACK_SOURCE_DIR "/assets/levels")) {
        if (e.path().extension() != ".level") continue;
        const std::string file = read(e.path());
        const std::string f = encode_link(file);
        ASSERT_EQ(f.substr(0, 6), "level=");
        // '=' is allowed only for the one in the prefix. The cast matters because isalnum is
        // undefined for negative values.
        for (char c : f) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '=') << f;
        const LinkResult r = decode_link(f);
        ASSERT_TRUE(r.ok()) << e.path() << ": " << r.error;
        EXPECT_EQ(r.text, file) << e.path();
        text += file.size();
        link += f.size();
    }
    // Walls and floor repeat: the links come out well under the text's size.
    EXPECT_LT(link * 10, text * 9) << link << " vs " << text;
    std::cout << "shipped levels: " << text << " bytes of text, " << link << " characters of links\n";
}

TEST(LevelLink, AcceptsTheFragmentTheAddressOrThePayload) {
    const std::string f = encode_link(kSmall);
    // The four forms are the whole fragment, the payload without its six-character prefix, a full
    // address with a query, and a paste that ends in a newline.
    for (const std::string& s : {f, f.substr(6), "https://example.test/index.html?x=1#" + f, f + "\n"}) {
        const LinkResult r = decode_link(s);
        EXPECT_TRUE(r.ok()) << s << ": " << r.error;
        EXPECT_EQ(r.text, kSmall);
    }
}

TEST(LevelLink, LongRunsAndOverlappingCopies) {
    std::string text = "name: Wide\n---\n";
    // Every row is 256 wide: walls, except row 5, which is the start and 255 floor cells.
    for (int r = 0; r < 39; ++r) text += std::string(256, r == 5 ? '@' : '#').substr(0, r == 5 ? 1 : 256) + (r == 5 ? std::string(255, '.') : "") + "\n";
    const std::string packed = pack(text);
    // The text is 15 + 39 x 257 = 10,038 bytes, so it must pack into fewer than 501.
    EXPECT_LT(packed.size(), text.size() / 20);
    EXPECT_EQ(unpack(packed).text, text);
}

TEST(LevelLink, BadLinksSayWhatIsWrong) {
    const std::string good = pack(kSmall);
    auto with = [&](size_t at, char c) {
        std::string s = good;
        s[at] = c;
        return s;
    };
    struct Case {
        std::string bytes;
        const char* says;
    };
    std::string huge_length = "\x01";
    // Seven bits per byte, lowest first: this is 2,097,151. It is refused on the announced length
    // alone, as no tokens follow.
    huge_length += "\xff\xff\x7f";  // 2 MB announced
    std::string far_copy = "\x01\x10";
    // The length before it is 16. A head byte of 0x80 or more is a copy, and d0 0f is the
    // distance: 80 + 15 x 128 = 2000.
    far_copy += "\x80\xd0\x0f";  // a copy from 2000 bytes back, before the preset text
    // Each 0xff says that another byte follows, and the data ends before a last one comes.
    std::string endless_varint = "\x01\xff\xff\xff\xff\xff";
    // Byte 0 is the version and the last byte belongs to the check sum. The final entry gives its
    // length because the literal would otherwise end at its zero byte.
    const Case cases[] = {
        {"", "no level"},
        {with(0, 2), "another version"},
        {good.substr(0, good.size() - 1), "cut short"},
        {good.substr(0, 3), "cut short"},
        {good + "x", "bytes after its end"},
        {with(good.size() - 1, char(good.back() ^ 1)), "check sum"},
        {huge_length, "at most 65536"},
        {far_copy, "copy from before its start"},
        {endless_varint, "cut short"},
        {std::string("\x01\x00", 2), "empty level"},
    };
    for (const Case& c : cases) {
        const LinkResult r = unpack(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error << " (expected: " << c.says << ")";
        // A refused link hands out no half-decoded text.
        EXPECT_TRUE(r.text.empty());
    }
    // Through the whole fragment: bad characters, a cut base64 quantum, too long, not a level.
    const std::string f = encode_link(kSmall);
    EXPECT_NE(decode_link("level=ab$d").error.find("damaged"), std::string::npos);
    // Which check trips depends on the bits that are left, so any message will do.
    EXPECT_NE(decode_link(f.substr(0, f.size() - 5) + "A").error.size(), 0u);
    std::string long_link(kMaxLinkFragment + 1, 'A');
    long_link.insert(0, kLinkPrefix);
    EXPECT_NE(decode_link(long_link).error.find("characters long"), std::string::npos);
    EXPECT_NE(decode_link("").error.find("no level"), std::string::npos);
    // encode_link does not check the rules, so the bad level packs well and is only refused when
    // opened. Its grid is the third line.
    const LinkResult invalid = decode_link(encode_link("name: Two starts\n---\n#@@#\n"));
    EXPECT_NE(invalid.error.find("not valid: line 3:"), std::string::npos) << invalid.error;
    std::string too_big = "name: Big\n---\n";
    // 101 rows of 100 are 10,100 cells: too many in all, though each side is under 256.
    for (int r = 0; r < 101; ++r) too_big += std::string(100, r == 0 ? '@' : '.') .substr(0, 100) + "\n";
    const LinkResult big = decode_link(encode_link(too_big));
    EXPECT_NE(big.error.find("at most 256 cells per side and 10000"), std::string::npos) << big.error;
    EXPECT_EQ(encode_link(std::string(kMaxLinkText + 1, '.')), "");
}

}  // namespace
