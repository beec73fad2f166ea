// The level file format: what a valid file holds, and the errors (with
// their line and column) for the ways a file can be wrong.
#include "game/levels/level_file.h"

#include <gtest/gtest.h>

namespace {

using namespace game::level;

const char* kValid =
    "# a small level\n"
    "name: First bend\n"
    "theme: ice_cave\n"
    "speed: 50\n"
    "par: 7\n"
    "coin: a 1.5\n"
    "coin: $ 3\n"
    "clear: c 12\n"
    "---\n"
    "  #B#\n"
    "  #-#\n"
    "  #$#\n"
    "  #-#\n"
    "  #a#\n"
    "  #!#\n"
    "###:###\n"
    "#@.0=1#\n"
    "#OX^J2#\n"
    "#Tc.Iv#\n"
    "#######\n";

TEST(LevelFile, AValidFileGivesItsHeaderGridAndPieces) {
    const ParseResult r = parse_level(kValid);
    ASSERT_TRUE(r.ok()) << r.errors.front().line << ":" << r.errors.front().col << " " << r.errors.front().message;
    const LevelFile& lv = r.level;
    EXPECT_EQ(lv.name, "First bend");
    EXPECT_EQ(lv.theme, "ice_cave");
    EXPECT_FLOAT_EQ(lv.speed, 50.0f);
    EXPECT_FLOAT_EQ(lv.finish_speed, 20.0f);
    EXPECT_EQ(lv.par, 7);
    EXPECT_EQ(lv.par_line, 5);
    EXPECT_EQ(lv.width, 7);
    EXPECT_EQ(lv.height, 11);
    EXPECT_EQ(lv.first_grid_line, 10);
    EXPECT_EQ(lv.start, (GridPos{1, 7}));
    EXPECT_EQ(lv.at(0, 1).kind, Cell::Void);
    EXPECT_EQ(lv.at(3, 0).kind, Cell::Box);
    EXPECT_EQ(lv.at(3, 2).kind, Cell::Coin);
    // param is an index into lv.coins rather than the factor itself, so the lookup holds in
    // whichever order the coin lines stand.
    EXPECT_FLOAT_EQ(lv.coins[size_t(lv.at(3, 2).param)].factor, 3.0f);
    EXPECT_FLOAT_EQ(lv.coins[size_t(lv.at(3, 4).param)].factor, 1.5f);
    EXPECT_EQ(lv.at(3, 5).kind, Cell::RoadStart);
    EXPECT_EQ(lv.at(3, 6).kind, Cell::Road);
    EXPECT_EQ(lv.at(3, 7).kind, Cell::Cube);
    EXPECT_EQ(lv.at(3, 7).param, 0);
    EXPECT_EQ(lv.at(5, 7).param, 1);
    EXPECT_EQ(lv.at(5, 8).param, 2);
    EXPECT_EQ(lv.at(4, 7).kind, Cell::Gap);
    EXPECT_EQ(lv.at(2, 8).kind, Cell::Stop);
    EXPECT_EQ(lv.at(3, 8).kind, Cell::Auto);
    EXPECT_EQ(lv.at(3, 8).param, 0);  // '^' pushes forward
    EXPECT_EQ(lv.at(4, 8).kind, Cell::Turn);
    EXPECT_EQ(lv.at(4, 8).param, 0);  // 'J' = forward_left
    EXPECT_EQ(lv.at(5, 9).kind, Cell::Auto);
    EXPECT_EQ(lv.at(5, 9).param, 1);  // 'v' pushes back
    EXPECT_EQ(lv.at(4, 9).kind, Cell::Ice);
    EXPECT_EQ(lv.at(2, 9).kind, Cell::Clear);
    // For a clearing cube param is the number from its header line, 'clear: c 12'; for a numbered
    // cube it is the digit drawn, which is the part index.
    EXPECT_EQ(lv.at(2, 9).param, 12);
    ASSERT_EQ(lv.holes.size(), 1u);
    EXPECT_EQ(lv.holes[0].first, (GridPos{1, 8}));
    // A pair holds the hole first and its transfer point second: O at (1, 8), T at (1, 9).
    EXPECT_EQ(lv.holes[0].second, (GridPos{1, 9}));
    // The clearing cube counts as a cube: three may reach a road of two last gaps.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].message.find("runs past the end"), std::string::npos) << r.warnings[0].message;
}

TEST(LevelFile, EveryDrawingCharacterHasItsPiece) {
    struct C { char ch; Cell kind; int param; };
    // The compiler turns these numbers into directions, so renumbering them here means changing it
    // as well: '>' with 2 becomes a push to the right, and 'L' with 2 becomes a forward_right
    // turn. Turns and pushers each count from 0.
    const C cs[] = {{'.', Cell::Floor, 0}, {'#', Cell::Wall, 0}, {'J', Cell::Turn, 0}, {'7', Cell::Turn, 1},
                    {'L', Cell::Turn, 2}, {'F', Cell::Turn, 3}, {'N', Cell::Turn, 4}, {'S', Cell::Turn, 5},
                    {'E', Cell::Turn, 6}, {'W', Cell::Turn, 7}, {'^', Cell::Auto, 0}, {'v', Cell::Auto, 1},
                    {'>', Cell::Auto, 2}, {'<', Cell::Auto, 3}, {'=', Cell::Gap, 0}, {'X', Cell::Stop, 0},
                    {'I', Cell::Ice, 0}, {'D', Cell::Dance, 0}};
    for (const C& c : cs) {
        // The piece stands right after the '@', at cell (1, 0). ok() is not asserted: the cell has
        // to be filled in even if the parser has something to report about so small a drawing.
        const ParseResult r = parse_level(std::string("name: x\n---\n@") + c.ch + "\n");
        EXPECT_EQ(r.level.at(1, 0).kind, c.kind) << c.ch;
        EXPECT_EQ(r.level.at(1, 0).param, c.param) << c.ch;
    }
}

TEST(LevelFile, WindowsLineEndsCommentsAndRaggedRowsAreFine) {
    // The longest row sets the width to 5, and the row of 4 characters is filled up with Void. The
    // blank lines at the end do not count, so the height is 3 rather than 5. A '\r' left on a row
    // would be taken for one more character and upset the width.
    const ParseResult r = parse_level("name: x\r\n# note\r\n\r\n---\r\n#####\r\n#@.#\r\n##\r\n\r\n\r\n");
    ASSERT_TRUE(r.ok()) << r.errors.front().message;
    EXPECT_EQ(r.level.width, 5);
    EXPECT_EQ(r.level.height, 3);
    EXPECT_EQ(r.level.at(4, 1).kind, Cell::Void);
}

// line and col count from 1. says is a part of the expected message, so the cases do not fix its
// full wording. text owns its characters, since many cases are put together at run time.
struct ErrorCase {
    const char* name;
    std::string text;
    int line, col;
    const char* says;
};

TEST(LevelFile, ErrorsNameTheLineAndColumn) {
    const std::string h = "name: x\n---\n";  // grid starts on line 3
    // A mistake in one place is reported there: a bad value at its own column, a repeated item at
    // the second one, as with the start at 4:3. A fault of the whole grid goes to its first line,
    // column 1, as with a missing start at 3:1. The size cases lie just past the limits: 101 x 100
    // = 10100 cells fits 256 per side but not 10000 in all, and 1 + 200 + 4 x 201 = 1005 road
    // cells is more than 1000.
    const ErrorCase cases[] = {
        {"unknown character", h + "#@.x#\n", 3, 4, "unknown character 'x'"},
        {"tab", h + "#@\t#\n", 3, 3, "'\\t'"},
        {"non-ASCII", h + "#@\xC3\xA9#\n", 3, 3, "plain ASCII"},
        {"control byte", h + "#@\x01#\n", 3, 3, "'\\x01'"},
        {"no start", h + "#..#\n", 3, 1, "no start '@'"},
        {"two starts", h + "#@.\n#.@\n", 4, 3, "second start '@' (the first is at 3:2)"},
        {"hole without transfer point", h + "#@O.O\n#T\n", 3, 5, "hole 'O' has no transfer point"},
        {"transfer point without hole", h + "#@T\n", 3, 3, "transfer point 'T' has no hole"},
        {"part index out of range", h + "#@.5\n", 3, 4, "part index 5 is out of range"},
        {"part index 9", h + "@9\n", 3, 2, "part index 9"},
        {"no separator", "name: x\n.@.\n", 2, 1, "expected 'key: value'"},
        {"no separator at all", "name: x\n", 1, 1, "no '---' line"},
        {"empty grid", "name: x\n---\n\n\n", 3, 1, "the grid is empty"},
        {"missing name", "theme: a\n---\n@\n", 1, 1, "no 'name: ...'"},
        {"name twice", "name: a\nname: b\n---\n@\n", 2, 1, "'name' is given twice (first at line 1)"},
        {"unknown key", "name: a\n  colour: red\n---\n@\n", 2, 3, "unknown header key 'colour'"},
        {"bad theme", "name: a\ntheme: ice cave\n---\n@\n", 2, 8, "the theme is a word"},
        {"bad speed", "name: a\nspeed: 0\n---\n@\n", 2, 8, "from 1 to 60"},
        {"speed too small to move", "name: a\nspeed: 1e-45\n---\n@\n", 2, 8, "from 1 to 60"},
        {"speed past the motion", "name: a\nfinish_speed: 400\n---\n@\n", 2, 15, "from 1 to 60"},
        {"par not a whole number", "name: a\npar: 3.5\n---\n@\n", 2, 6, "'par' expects the number of swipes"},
        {"par zero", "name: a\npar: 0\n---\n@\n", 2, 6, "from 1 to 10000"},
        {"par twice", "name: a\npar: 3\npar: 4\n---\n@\n", 3, 1, "'par' is given twice"},
        {"speed not a number", "name: a\nfinish_speed: fast\n---\n@\n", 2, 15, "finish_speed"},
        {"coin without factor", "name: a\ncoin: a\n---\n@\n", 2, 7, "expected 'coin: SYMBOL FACTOR'"},
        {"coin factor not a number", "name: a\ncoin: a x2\n---\n@\n", 2, 9, "coin factor"},
        {"coin symbol taken", "name: a\ncoin: # 2\n---\n@\n", 2, 7, "already means something"},
        {"coin symbol a digit", "name: a\ncoin: 4 2\n---\n@\n", 2, 7, "already means something"},
        {"symbol declared twice", "name: a\ncoin: a 2\nclear: a 3\n---\n@\n", 3, 8, "already declared at line 2"},
        {"clearing tag out of range", "name: a\nclear: c 13\n---\n@\n", 2, 10, "1 to 12"},
        {"two boxes", h + "@\n!\n:\nB\nB\n", 7, 1, "second box 'B'"},
        {"road without a start", h + "@\n:\n-\n", 4, 1, "no start '!'"},
        {"road piece off the road", h + "@.:\n!..\n:..\n.-.\n", 3, 3, "not connected to the start of the finish road"},
        {"bridge gap on the road", h + ":\n=\n!\n@\n", 4, 1, "the road's gaps are last gaps '-'"},
        {"control character in the header", "name: a\x02\n---\n@\n", 1, 8, "control character"},
        {"grid too wide", h + std::string(600, '.') + "@\n", 3, 1, "the grid is 601 x 1 cells (601); a level has at most 256 cells per side"},
        {"grid too large in all", h + std::string(101, '@').append("\n") + [] { std::string g; for (int r = 0; r < 99; ++r) g.append(101, '.').append("\n"); return g; }(),
         3, 1, "the grid is 101 x 100 cells (10100); a level has at most 256 cells per side and 10000 in all"},
        {"road too long", h + "!" + std::string(200, ':') + "\n" + [] { std::string g; for (int r = 0; r < 4; ++r) g.append(201, ':').append("\n"); return g; }() + "@\n",
         3, 1, "the finish road has 1005 cells (':' '!' '-' 'B' 'D' and coin markers); a level has at most 1000"},
        {"name too long", "name: " + std::string(201, 'n') + "\n---\n@\n", 1, 7, "longer than 200 characters"},
        {"grid of tabs", h + "\t\t\t\n\t\t\n", 3, 1, "unknown character '\\t'"},
    };
    for (const ErrorCase& c : cases) {
        const ParseResult r = parse_level(c.text);
        ASSERT_FALSE(r.ok()) << c.name;
        bool found = false;
        // One matching error is enough, as a text may give others too. When none matches, the list
        // built below shows what the parser did report.
        for (const Diagnostic& d : r.errors)
            found = found || (d.line == c.line && d.col == c.col && d.message.find(c.says) != std::string::npos);
        std::string all;
        for (const Diagnostic& d : r.errors) all += "\n  " + std::to_string(d.line) + ":" + std::to_string(d.col) + ": " + d.message;
        EXPECT_TRUE(found) << c.name << ": wanted " << c.line << ":" << c.col << " '" << c.says << "', got" << all;
    }
}

// A message that does not apply must not sit beside the one that does.
TEST(LevelFile, NoMisleadingSecondMessage) {
    // never is a piece of text that no error may contain. Where valid is set, the text must also
    // parse; the other texts are expected to hold a mistake that gets a different message.
    struct M { const char* name; std::string text; const char* never; bool valid = false; };
    // The accepted sizes lie exactly on the limits: 100 x 100 = 10000 cells, 1 + 199 + 4 x 200 =
    // 1000 road cells, and 256 cells on one side.
    const M ms[] = {
        {"a name too long is still a name line", "name: " + std::string(201, 'n') + "\n---\n@\n", "no 'name: ...'"},
        {"a grid of tabs is not empty", "name: x\n---\n\t\t\n\t\n", "the grid is empty"},
        {"the largest grid is accepted", "name: x\n---\n@" + std::string(99, '.') + "\n" + [] { std::string g; for (int r = 0; r < 99; ++r) g.append(100, '.').append("\n"); return g; }(), "at most", true},
        {"the longest road is accepted", "name: x\n---\n!" + std::string(199, ':') + "\n" + [] { std::string g; for (int r = 0; r < 4; ++r) g.append(200, ':').append("\n"); return g; }() + "@\n", "at most", true},
        {"a long thin grid is accepted", "name: x\n---\n@" + std::string(255, '.') + "\n" + std::string(256, '.') + "\n", "at most", true},
    };
    for (const M& m : ms) {
        const ParseResult r = parse_level(m.text);
        EXPECT_TRUE(!m.valid || r.ok()) << m.name;
        for (const Diagnostic& d : r.errors) EXPECT_EQ(d.message.find(m.never), std::string::npos) << m.name << ": " << d.message;
    }
}

TEST(LevelFile, WarningsPointAtLevelsThatCannotBeWon) {
    struct W { const char* name; std::string text; const char* says; };
    // Two cases show how cubes are counted. '@000' has 3 cubes for a single last gap, so the stack
    // outruns the road. '@0=' has 1 cube and the '=' gap uses it up, so 1 - 1 = 0 are left.
    const W ws[] = {
        {"no road", "name: x\n---\n#@0=#\n", "no finish road"},
        {"unused coin marker", "name: x\ncoin: a 2\n---\n!\n-\n@0\n", "declared but not drawn"},
        {"road shorter than the stack", "name: x\n---\n-\n!\n@000\n", "1 last gaps '-' but up to 3 cubes"},
        {"no cube left for the road", "name: x\n---\n-\n!\n@0=\n", "no cube is left"},
    };
    for (const W& w : ws) {
        const ParseResult r = parse_level(w.text);
        // A warning does not make a file invalid, so ok() must stay true beside it.
        EXPECT_TRUE(r.ok()) << w.name << ": " << (r.ok() ? "" : r.errors.front().message);
        bool found = false;
        for (const Diagnostic& d : r.warnings) found = found || d.message.find(w.says) != std::string::npos;
        EXPECT_TRUE(found) << w.name;
    }
}

TEST(LevelFile, ManyBadCellsStopAtTheErrorLimit) {
    // Both rows hold 200 unknown characters, 400 in all. The list stops at kMaxErrors entries and
    // the notice is itself the last of them, so kMaxErrors - 1 places are left for other errors.
    const ParseResult r = parse_level(std::string("name: x\n---\n@").append(200, 'x').append("\n").append(200, 'x').append("\n"));
    EXPECT_EQ(r.errors.size(), kMaxErrors);
    EXPECT_NE(r.errors.back().message.find("too many errors"), std::string::npos);
}

TEST(LevelFile, DiagnosticsFormatAsFileLineColumn) {
    EXPECT_EQ(format_diagnostic("a.level", {3, 4, "unknown character 'x'"}), "a.level:3:4: unknown character 'x'");
    // The third argument puts 'warning: ' before the message. Without it the message follows the
    // position directly, which is also the form a failed level load carries.
    EXPECT_EQ(format_diagnostic("a.level", {1, 1, "no finish road"}, true), "a.level:1:1: warning: no finish road");
}

}  // namespace
