// The editor's model: its text is what the level reader reads (cell for
// cell, header field for field), reading it back gives the same bytes, and
// the edits, strokes, growing, shrinking and undo behave as a player expects.
#include "game/editor/editor_model.h"
#include "game/levels/level_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace game::editor;
namespace lvl = game::level;

// Binary mode keeps line endings as they are on disk, which the comparisons of whole texts rely
// on. A file that cannot be opened gives an empty string, not an error.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every cell of the model is the cell the level reader sees.
void expect_same_cells(const EditLevel& lv, const lvl::LevelFile& f) {
    // The parsed grid may be smaller than the model but not larger, since to_text leaves out an
    // empty last row.
    ASSERT_LE(f.width, lv.width);
    ASSERT_LE(f.height, lv.height);
    for (int r = 0; r < lv.height; ++r)
        for (int c = 0; c < lv.width; ++c) {
            const char ch = lv.at({c, r});
            // Tested before f.at is called, because a model cell beyond the parsed width or height
            // has no entry in the file's grid. A blank there is fine.
            const bool in_file = c < f.width && r < f.height;
            if (ch == ' ') {
                if (in_file) {
                    EXPECT_EQ(f.at(c, r).kind, lvl::Cell::Void) << c << "," << r;
                }
            } else {
                // A drawn cell outside the parsed grid means the text lost a piece. The assertion
                // also stops the next line from asking for a cell that is not there.
                ASSERT_TRUE(in_file) << c << "," << r;
                EXPECT_NE(f.at(c, r).kind, lvl::Cell::Void) << c << "," << r << " '" << ch << "'";
            }
        }
}

TEST(EditorText, ShippedLevelsReadBackToTheSameTextAndCells) {
    // Counts the levels really compared, so an empty folder fails at the end instead of passing
    // with nothing checked.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(SLIDESTACK_SOURCE_DIR "/assets/levels")) {
        if (e.path().extension() != ".level") continue;
        ++n;
        const std::string file = read(e.path());
        const EditLevel lv = from_text(file);
        const std::string text = lv.to_text();
        // The second text is compared with the first, not with the file, because a shipped file
        // may be laid out differently from what to_text writes.
        EXPECT_EQ(from_text(text).to_text(), text) << e.path();
        const lvl::ParseResult ours = lvl::parse_level(text), theirs = lvl::parse_level(file);
        // The message is only built when the assertion fails, so front() is not called for a level
        // that parsed without errors.
        ASSERT_TRUE(ours.ok()) << e.path() << ": " << ours.errors.front().message << "\n" << text;
        EXPECT_EQ(ours.level.name, theirs.level.name);
        EXPECT_EQ(ours.level.theme, theirs.level.theme);
        EXPECT_EQ(ours.level.par, theirs.level.par);
        EXPECT_EQ(ours.level.speed, theirs.level.speed);
        EXPECT_EQ(ours.level.width, theirs.level.width);
        EXPECT_EQ(ours.level.height, theirs.level.height);
        for (size_t i = 0; i < ours.level.cells.size(); ++i) {
            EXPECT_EQ(ours.level.cells[i].kind, theirs.level.cells[i].kind) << e.path() << " cell " << i;
            EXPECT_EQ(ours.level.cells[i].param, theirs.level.cells[i].param) << e.path() << " cell " << i;
        }
        // The model works out its first grid line without parsing, and the parser must agree, or
        // an error's line number would point at the wrong row of the board.
        EXPECT_EQ(ours.level.first_grid_line, lv.first_grid_line()) << e.path();
        expect_same_cells(lv, ours.level);
    }
    EXPECT_GE(n, 10);
}

TEST(EditorText, CanonicalLayoutOfHeaderAndGrid) {
    EditLevel lv = blank_level(5, 4);
    lv.name = "Tiny";
    lv.speed = 30.5f;
    lv.par = 2;
    // Cells are stored row by row, so with width 5 index 6 is row 1, column 1, and index 12 below
    // is row 2, column 2.
    lv.cells[6] = 'b';           // coin b drawn; a and c are declared but not drawn
    lv.clears = {{'q', 4}};
    lv.cells[7] = 'q';
    lv.cells[12] = ' ';          // a blank inside a row stays
    // Row 3 starts at 3 x 5 = 15. Only the three rows above it appear in the expected text.
    lv.cells.replace(15, 5, "     ");  // an empty last row is left out
    EXPECT_EQ(lv.to_text(),
              "name: Tiny\ntheme: default\nspeed: 30.5\npar: 2\ncoin: b 2\nclear: q 4\n---\n"
              "#####\n#bq.#\n#@ .#\n");
    // Seven lines come first: name, theme, speed, par, one coin, one clear and the separator. The
    // coins a and c are not drawn, so they get no line and do not move the grid down.
    EXPECT_EQ(lv.first_grid_line(), 8);
    EXPECT_EQ(from_text(lv.to_text()).to_text(), lv.to_text());
}

TEST(EditorText, LenientReadingOfBrokenFiles) {
    struct Case {
        const char* text;
        int width, height;
        const char* name;
    };
    // Reading gives a usable level whatever the text, with 1 x 1 as the smallest board. In the
    // third case the row is four bytes long, so the width is 4, and the empty lines after it add
    // no height.
    const Case cases[] = {
        {"", 1, 1, "My level"},                                           // nothing at all
        {"name: A\nbogus: 3\nspeed: -4\n---\n#@#\n", 3, 1, "A"},          // bad header lines skipped
        {"name: B\n---\n#\t\xC3#\n\n\n", 4, 1, "B"},                       // tab and non-ASCII become blanks
        {"no separator\n", 1, 1, "My level"},
    };
    for (const Case& c : cases) {
        const EditLevel lv = from_text(c.text);
        EXPECT_EQ(lv.width, c.width) << c.text;
        EXPECT_EQ(lv.height, c.height) << c.text;
        EXPECT_EQ(lv.name, c.name) << c.text;
        // Holds for the refused "speed: -4" too: a bad value leaves the default in place.
        EXPECT_EQ(lv.speed, 45.0f);
        EXPECT_EQ(from_text(lv.to_text()).to_text(), lv.to_text()) << c.text;
    }
    // No coin declared: the new board's three are offered, except a symbol the grid already draws
    // (an undeclared 'a' stays an error rather than become a coin).
    const EditLevel plain = from_text("name: P\n---\n#@a#\n");
    // Three coins less the drawn 'a' leaves two, so 'b' comes first. This must be an assertion
    // because coins[0] is read next.
    ASSERT_EQ(plain.coins.size(), 2u);
    EXPECT_EQ(plain.coins[0].symbol, 'b');
    // The offered coins are not drawn and the speed is still the default, so neither is written.
    EXPECT_EQ(plain.to_text(), "name: P\ntheme: default\n---\n#@a#\n");
    // A file that declares a coin of its own gets none of the offered ones.
    EXPECT_EQ(from_text("name: Q\ncoin: z 5\n---\n#@z#\n").coins.size(), 1u);
    // A grid past the limits is cut to them.
    std::string huge = "name: H\n---\n";
    for (int r = 0; r < 300; ++r) huge += std::string(300, '.') + "\n";
    const EditLevel lv = from_text(huge);
    EXPECT_EQ(lv.width, 256);
    // At width 256 at most 39 rows fit: 256 x 39 = 9,984 cells, while 256 x 40 = 10,240 is over
    // the limit.
    EXPECT_LE(size_t(lv.width) * size_t(lv.height), game::level::kMaxGridCells);
    // The grid is all floor with no start, so other errors are acceptable here. Only a complaint
    // about the size would mean the cut was wrong.
    for (const auto& d : game::level::parse_level(lv.to_text()).errors) EXPECT_EQ(d.message.find("at most"), std::string::npos) << d.message;
}

TEST(Editor, PlaceEraseAndTheSinglePieces) {
    Editor ed(blank_level(6, 6));
    // A Cell is {column, row}. The blank board puts its start in column 1, just above the bottom
    // wall, which is row 4 of rows 0 to 5.
    const Cell start{1, 4};
    EXPECT_EQ(ed.level().at(start), '@');
    EXPECT_TRUE(ed.place({3, 3}, '@'));  // the start moves
    // Moving a single piece leaves floor behind, not a blank.
    EXPECT_EQ(ed.level().at(start), '.');
    EXPECT_EQ(ed.level().at({3, 3}), '@');
    EXPECT_FALSE(ed.place({3, 3}, '@'));  // already there: no step
    // Columns run from 0 to 5, so 6 is the first one outside.
    EXPECT_FALSE(ed.place({6, 0}, '#'));  // outside
    EXPECT_FALSE(ed.place({2, 2}, 'z'));  // not declared
    EXPECT_FALSE(ed.place({2, 2}, '\t'));
    EXPECT_TRUE(ed.place({2, 2}, 'a'));   // a declared coin
    EXPECT_TRUE(ed.erase({2, 2}));
    // Erasing leaves a blank, unlike the floor left where a moved piece stood.
    EXPECT_EQ(ed.level().at({2, 2}), ' ');
    EXPECT_TRUE(ed.place({2, 1}, 'B'));
    // 'B' is single like the start, so the second one takes the first off the board within the
    // same step, and one undo brings it back.
    EXPECT_TRUE(ed.place({3, 1}, 'B'));
    EXPECT_EQ(ed.level().at({2, 1}), '.');
    // Undo raises the revision instead of going back to the old number, so code that compares
    // revisions sees an undo as a new change.
    const uint64_t rev = ed.revision();
    EXPECT_TRUE(ed.undo());
    EXPECT_EQ(ed.level().at({2, 1}), 'B');
    EXPECT_GT(ed.revision(), rev);
}

TEST(Editor, AStrokeIsOneUndoStep) {
    Editor ed(blank_level(8, 8));
    // A copy, not a reference, so that it keeps the old board while the editor changes its own.
    const EditLevel before = ed.level();
    ed.begin_stroke();
    for (int c = 1; c < 7; ++c) ed.paint({c, 3}, '#');
    ed.paint({3, 3}, '#');  // painted twice: nothing new
    ed.end_stroke();
    // Row 3 starts at 3 x 8 = 24. The stroke painted columns 1 to 6, and columns 0 and 7 were wall
    // already.
    EXPECT_EQ(ed.level().cells.substr(24, 8), "########");
    ASSERT_TRUE(ed.undo());
    EXPECT_EQ(ed.level(), before);
    EXPECT_FALSE(ed.can_undo());
    ASSERT_TRUE(ed.redo());
    EXPECT_EQ(ed.level().cells.substr(24, 8), "########");
    // A stroke that changes nothing leaves no step.
    ed.begin_stroke();
    // The corner is already wall. Had this stroke left an empty step, the undo below would take
    // back that step and the painted row would remain.
    ed.paint({0, 0}, '#');
    ed.end_stroke();
    ASSERT_TRUE(ed.undo());
    EXPECT_EQ(ed.level(), before);
}

TEST(Editor, UndoKeepsTwoHundredStepsAndANewEditDropsTheRedo) {
    Editor ed(blank_level(20, 20));
    const EditLevel first = ed.level();
    // seen[k] is the board after k edits, so the list ends with 251 entries.
    std::vector<EditLevel> seen{first};
    for (int i = 0; i < 250; ++i) {
        // The inner 18 x 18 floor has 324 cells, so 250 edits each land on a fresh one and stop
        // short of the start in row 18. Every edit is thus a real change and a step of its own.
        ASSERT_TRUE(ed.place({1 + i % 18, 1 + (i / 18) % 18}, i % 2 ? '#' : '0'));
        seen.push_back(ed.level());
    }
    int undone = 0;
    while (ed.undo()) {
        ++undone;
        // After k undos the board is seen[250 - k]. With 200 steps kept, the loop ends at
        // seen[50].
        EXPECT_EQ(ed.level(), seen[seen.size() - 1 - size_t(undone)]);
    }
    EXPECT_EQ(undone, int(Editor::kUndoSteps));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ed.redo());
    // Three redos from seen[50] lead to seen[53]. The new edit below then drops the 197 steps
    // still waiting to be redone.
    EXPECT_EQ(ed.level(), seen[seen.size() - 1 - Editor::kUndoSteps + 3]);
    ASSERT_TRUE(ed.place({10, 10}, 'X'));
    EXPECT_FALSE(ed.can_redo());
}

TEST(Editor, GrowAndShrinkWithinTheLimits) {
    Editor ed(blank_level(3, 3));
    ASSERT_TRUE(ed.grow(Side::Top));
    ASSERT_TRUE(ed.grow(Side::Left));
    EXPECT_EQ(ed.level().width, 4);
    EXPECT_EQ(ed.level().height, 4);
    // The new row and column are blank, and the old board moves down and right by one with its
    // contents unchanged.
    EXPECT_EQ(ed.level().cells, "    "
                                " ###"
                                " #@#"
                                " ###");
    ASSERT_TRUE(ed.shrink(Side::Right));
    ASSERT_TRUE(ed.shrink(Side::Bottom));
    // Shrinking cuts away whatever stands on that edge, here the right and bottom walls.
    EXPECT_EQ(ed.level().cells, "   "
                                " ##"
                                " #@");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(ed.shrink(Side::Top));
    EXPECT_EQ(ed.level().height, 1);
    EXPECT_FALSE(ed.shrink(Side::Bottom));  // never below one row

    Editor wide(blank_level(256, 39));
    EXPECT_FALSE(wide.can_grow(Side::Left));  // 256 per side
    EXPECT_FALSE(wide.grow(Side::Top));       // 256 x 40 is over 10,000 cells
    EXPECT_TRUE(wide.shrink(Side::Left));
    EXPECT_TRUE(wide.grow(Side::Top) == false);  // 255 x 40 = 10,200
    // 100 x 100 is exactly 10,000 cells, which is allowed. One more column makes 10,100, and going
    // from 99 back to 100 must succeed.
    Editor square(blank_level(100, 100));
    EXPECT_FALSE(square.grow(Side::Right));
    EXPECT_TRUE(square.shrink(Side::Right));
    EXPECT_TRUE(square.grow(Side::Right));
}

TEST(Editor, HeaderFieldsAreCheckedAndUndone) {
    Editor ed;
    EXPECT_TRUE(ed.set_name("Corner run"));
    EXPECT_FALSE(ed.set_name(""));
    EXPECT_FALSE(ed.set_name(std::string(201, 'x')));
    EXPECT_FALSE(ed.set_name("tab\there"));
    EXPECT_TRUE(ed.set_theme("theme3"));
    EXPECT_FALSE(ed.set_theme("two words"));
    // The speeds `check` accepts, no more: the editor never writes a level it refuses.
    EXPECT_TRUE(ed.set_speed(game::level::kMinSpeed));
    EXPECT_TRUE(ed.set_speed(game::level::kMaxSpeed));
    EXPECT_FALSE(ed.set_speed(0.0f));
    EXPECT_FALSE(ed.set_speed(0.5f));
    // Just past the upper limit of 60, as 0.5 above is just below the lower one.
    EXPECT_FALSE(ed.set_speed(60.5f));
    EXPECT_FALSE(ed.set_finish_speed(1000.0f));
    EXPECT_EQ(ed.level().speed, 60.0f) << "a refused speed changes nothing";
    EXPECT_EQ(ed.level().finish_speed, blank_level().finish_speed);
    EXPECT_TRUE(ed.set_coin_factor('b', 2.5f));
    EXPECT_FALSE(ed.set_coin_factor('z', 1.0f));
    // New symbols take the first free letter, and coins and clearing objects share the letters: a,
    // b and c are taken, so the coin gets 'd' and the clearing object 'e'.
    const char sym = ed.add_coin(4.0f);
    EXPECT_EQ(sym, 'd');
    const char clear = ed.add_clear(7);
    EXPECT_EQ(clear, 'e');
    // Refusal is the zero character, not the digit '0'.
    EXPECT_EQ(ed.add_clear(13), 0);
    EXPECT_EQ(piece_name(ed.level(), 'b'), "coin x2.5");
    EXPECT_EQ(piece_name(ed.level(), 'e'), "clearing object 7");
    EXPECT_EQ(piece_name(ed.level(), '7'), "corner 7");
    ed.place({2, 2}, 'b');
    ed.place({3, 2}, 'e');
    const std::string text = ed.level().to_text();
    EXPECT_NE(text.find("name: Corner run\ntheme: theme3\nspeed: 60\ncoin: b 2.5\nclear: e 7\n---\n"), std::string::npos) << text;
    // Nine calls succeeded: name, theme, two speeds, coin factor, new coin, new clearing object
    // and two placings. The refused calls left no step, or this would not get back to the blank
    // level.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(ed.undo());
    EXPECT_EQ(ed.level(), blank_level());
}

TEST(Editor, PaletteHoldsEveryFixedPieceOfTheFormat) {
    std::string chars;
    for (const PaletteEntry& p : palette()) chars += p.ch;
    for (char c : std::string(" .#@012=XJ7LFNSEW^v><OTI:!-BD")) EXPECT_NE(chars.find(c), std::string::npos) << c;
    // The other direction: the loop above finds pieces the palette lacks, this one finds palette
    // characters the reader does not know.
    for (char c : chars) {
        std::string one = "name: P\n---\n";
        one += c;
        one += "\n";
        // Each palette character is a known piece to the reader (it may still be a rule error, never an unknown character).
        for (const auto& d : game::level::parse_level(one).errors) EXPECT_EQ(d.message.find("unknown character"), std::string::npos) << c;
    }
}

}  // namespace
