// `slidestack check`: JSON layouts against the level-piece rules, positions
// of JSON values, and a fuzz run of the level parser.
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/register.h"
#include "game/screens/register.h"
#include "game/levels/level_check.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"
#include "tests/support/hostile_layouts.h"
#include "tests/support/hostile_levels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace game::level;

// Looks for part anywhere in an entry, so a test can name a place and the start of a message
// without repeating the rest.
bool has(const std::vector<std::string>& list, const std::string& part) {
    for (const std::string& s : list)
        if (s.find(part) != std::string::npos) return true;
    return false;
}
// Puts each message on its own line for the failure output. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& list) {
    std::string s;
    for (const std::string& l : list) s += "\n  " + l;
    return s;
}

TEST(LevelCheck, JsonPointersResolveToLineAndColumn) {
    const std::string text = "{\n  \"objects\": [\n    {\"name\": \"a\", \"tag\": \"auto\"},\n    {\"n~/x\": [1, {\"k\": true}]}\n  ]\n}\n";
    struct P { const char* ptr; int line, col; };
    const P ps[] = {{"", 1, 1}, {"/objects", 2, 14}, {"/objects/0", 3, 5}, {"/objects/0/tag", 3, 26},
                    {"/objects/1/n~0~1x/1/k", 4, 24}};
    for (const P& p : ps) {
        auto lc = locate_json_pointer(text, p.ptr);
        ASSERT_TRUE(lc.has_value()) << p.ptr;
        EXPECT_EQ(*lc, (std::pair<int, int>{p.line, p.col})) << p.ptr;
    }
    // An index past the end gives no position. So does text that is cut off before the key turns
    // up, as in the next line, where it must not throw.
    EXPECT_FALSE(locate_json_pointer(text, "/objects/7").has_value());
    EXPECT_FALSE(locate_json_pointer("{\"a\": [1, 2", "/b").has_value());

    // Keys are decoded as the JSON library decodes them: escapes, \u with
    // surrogate pairs; and nesting deeper than any recursion would allow.
    const std::string keys = "{\"\\u00e9t\\u00e9\": 1,\n \"\\ud83d\\ude00\": 2, \"a\\/b\": 3, \"q\\\"\": [true]}";
    // The pointers hold the decoded keys, while columns count the text as written. In the first
    // key each escape takes six columns, which puts the value 1 at column 19.
    const P ks[] = {{"/\xC3\xA9t\xC3\xA9", 1, 19}, {"/\xF0\x9F\x98\x80", 2, 18}, {"/a~1b", 2, 29}, {"/q\"/0", 2, 40}};
    for (const P& p : ks) EXPECT_EQ(locate_json_pointer(keys, p.ptr), (std::pair<int, int>{p.line, p.col})) << p.ptr;
    const std::string deep = std::string(50000, '[') + "7" + std::string(50000, ']');
    std::string deep_ptr;
    // One "/0" for each of the 50,000 arrays, so the pointer leads to the 7 right after the last
    // opening bracket, at column 50,001.
    for (int i = 0; i < 50000; ++i) deep_ptr += "/0";
    EXPECT_EQ(locate_json_pointer(deep, deep_ptr), (std::pair<int, int>{1, 50001}));
}

TEST(LevelCheck, TaggedObjectsNeedTheMarkerTheirTagPromises) {
    // Each line and column is a place in the text built below, not in the object alone.
    struct Case { const char* name; std::string object; const char* says; int line, col; };
    const Case cases[] = {
        {"auto with the turn marker", R"({"tag": "auto", "components": [{"class": "Change_direction"}]})",
         "object tagged \"auto\" carries Change_direction, but its tag needs type_collider", 2, 11},
        {"hole without a marker", R"({"tag": "hole"})", "object tagged \"hole\" has no Hole component", 2, 11},
        {"gap without a marker", R"({"tag": "fillwin", "components": [{"class": "MeshRenderer"}]})", "object tagged \"fillwin\" has no Fill_bridge component", 2, 11},
        {"marker on a wall", R"({"tag": "wall", "components": [{"class": "type_collider"}]})",
         "type_collider on an object tagged \"wall\": the marker is only read on objects tagged \"auto\"", 2, 44},
        {"hole with no transfer point", R"({"tag": "hole", "components": [{"class": "Hole"}]})",
         "a hole with no transfer point", 2, 34},
    };
    for (const Case& c : cases) {
        const std::string text = "{\"objects\": [\n  " + c.object + "\n]}\n";
        const FileCheck r = check_layout_pieces("l.json", text);
        const std::string want = "l.json:" + std::to_string(c.line) + ":" + std::to_string(c.col) + ": " + c.says;
        EXPECT_TRUE(has(r.errors, want)) << c.name << ": wanted " << want << joined(r.errors);
    }
    // The last object is tagged "auto" and has no marker, yet it passes: one that names a template
    // is not asked for its marker here.
    const std::string good = R"({"objects": [{"tag": "auto", "components": [{"class": "type_collider"}],
        "children": [{"tag": "score", "components": [{"class": "roadwin"}]}]},
        {"tag": "hole", "components": [{"class": "Hole", "pos_transfert": "x"}]},
        {"tag": "auto", "template": "piece.json"}]})";
    EXPECT_TRUE(check_layout_pieces("l.json", good).ok()) << joined(check_layout_pieces("l.json", good).errors);
    // Objects inside a template, and children inside those, are held to the same rule as top-level
    // ones.
    const FileCheck nested = check_layout_pieces(
        "l.json", R"({"templates": {"p": {"children": [{"tag": "change_dir"}]}}})");
    EXPECT_TRUE(has(nested.errors, "has no Change_direction component")) << joined(nested.errors);
}

// An engine that knows the render, physics, play and screen components and can read levels as
// templates, with a folder in the build tree for the files to check. The files stay there and are
// overwritten by later runs.
struct CheckRig {
    ss::Engine engine;
    std::filesystem::path dir = std::filesystem::path(SLIDESTACK_BINARY_DIR) / "tests" / "levels" / "tmp_check";
    CheckRig() {
        ss::register_render_components(engine.registry());
        ss::register_physics_components(engine.registry());
        game::register_play(engine.registry());
        game::register_screens(engine.registry());
        // Lets a layout name a .level file as a template, which the scene.json test needs.
        register_level_source(engine);
        std::filesystem::create_directories(dir);
    }
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        // Messages begin with the path given to check_file, so the tests build their expected text
        // from this string.
        return (dir / name).string();
    }
};

TEST(LevelCheck, FilesAreCheckedByKind) {
    CheckRig rig;
    const std::string level = rig.write("ok.level", "name: ok\n---\n!\n-\n@0\n");
    EXPECT_TRUE(check_file(rig.engine, level).ok());

    // The 'O' is the second character of the third line, hence 3:2 in the message.
    const std::string bad_level = rig.write("bad.level", "name: bad\n---\n@O\n");
    const FileCheck bl = check_file(rig.engine, bad_level);
    EXPECT_TRUE(has(bl.errors, bad_level + ":3:2: hole 'O' has no transfer point")) << joined(bl.errors);

    // One file with two sorts of mistake: a field that SwipeControl does not have, and a tag
    // without its marker. Both must be reported, so finding the first must not end the check.
    const std::string layout = rig.write("bad.json",
        "{\"objects\": [\n  {\"name\": \"p\", \"components\": [{\"class\": \"SwipeControl\", \"deadzon\": 3}]},\n"
        "  {\"name\": \"h\", \"tag\": \"hole\"}\n]}\n");
    const FileCheck lj = check_file(rig.engine, layout);
    EXPECT_TRUE(has(lj.errors, layout + ":2:")) << joined(lj.errors);
    EXPECT_TRUE(has(lj.errors, "deadzon")) << joined(lj.errors);
    EXPECT_TRUE(has(lj.errors, layout + ":3:24: object tagged \"hole\" has no Hole")) << joined(lj.errors);

    const std::string broken = rig.write("broken.json", "{\"objects\": [\n  {\"name\": }\n]}\n");
    const FileCheck bj = check_file(rig.engine, broken);
    EXPECT_TRUE(has(bj.errors, broken + ":2:")) << joined(bj.errors);

    // The layout has nothing wrong except the level it names. That bad.level was written to the
    // same folder above, so this has to come after it.
    const std::string with_level = rig.write("scene.json", R"({"objects": [{"template": "bad.level"}]})");
    EXPECT_FALSE(check_file(rig.engine, with_level).ok());

    const FileCheck missing = check_file(rig.engine, (rig.dir / "nope.level").string());
    EXPECT_TRUE(has(missing.errors, "nope.level:1:1: cannot read the file"));

    // A folder is named as one, whatever its name looks like.
    for (const char* name : {"levels", "dir.json", "dir.level"}) {
        // Does nothing if the folder is left from an earlier run.
        std::filesystem::create_directories(rig.dir / name);
        const std::string folder = (rig.dir / name).string();
        const FileCheck fc = check_file(rig.engine, folder);
        EXPECT_TRUE(has(fc.errors, folder + ":1:1: is a folder, not a file")) << name << joined(fc.errors);
        // A folder must not be read as if it were an empty level, which would bring a complaint
        // about the separator.
        EXPECT_FALSE(has(fc.errors, "'---'")) << joined(fc.errors);
    }
}

// Layout errors get their real place, whatever the key or value holds, and a
// file with thousands of errors lists the first 100 and counts the rest.
TEST(LevelCheck, LayoutErrorsHaveTheirPlace) {
    CheckRig rig;
    struct Case { const char* name; std::string json; const char* says; };
    // Unknown keys are placed at their value: in the first case the key starts at column 4 and its
    // value 1 is at column 13. The path in the message escapes the key again, so a/b~c shows as
    // a~1b~0c.
    const Case cases[] = {
        {"slash and tilde in a key", "{\"objects\": [\n  {\"a/b~c\": 1}]}", ":2:13: unknown object key (at /objects/0/a~1b~0c)"},
        {"escaped key", "{\"objects\": [\n  {\"\\u00e9\": 1}]}", ":2:14: unknown object key (at /objects/0/\xC3\xA9)"},
        {"field with a slash", "{\"objects\": [{\"components\": [\n  {\"class\": \"SwipeControl\", \"dead/zone\": 3}]}]}",
         ":2:42: unknown field of SwipeControl (at /objects/0/components/0/dead~1zone)"},
        {"number out of range", "{\"objects\": [\n  {\"position\": [0, 0, 1e400]}]}", ":2:23: invalid JSON: the number 1e400 is out of range"},
    };
    for (const Case& c : cases) {
        const std::string file = rig.write("place.json", c.json);
        const FileCheck fc = check_file(rig.engine, file);
        EXPECT_TRUE(has(fc.errors, file + c.says)) << c.name << joined(fc.errors);
        // The JSON library's own error prefix must not show through in a message.
        EXPECT_FALSE(has(fc.errors, "json.exception")) << c.name << joined(fc.errors);
    }

    const std::string many = rig.write("many.json", test_support::many_errors(40000));
    const FileCheck fc = check_file(rig.engine, many);
    ASSERT_EQ(fc.errors.size(), kMaxErrors);
    // Of 40,000 errors 100 are listed, which leaves 39,900 to be counted.
    EXPECT_EQ(fc.unlisted, 40000u - kMaxErrors);
    EXPECT_EQ(fc.errors.front(), many + ":2:12: unknown object key (at /objects/0/nmae)");
    EXPECT_EQ(fc.errors.back(), many + ":101:12: unknown object key (at /objects/99/nmae) (too many errors; 39900 more not listed)");
}

// Generated hostile layouts through the whole check: never a crash, every
// message placed in the file.
TEST(LevelCheck, HostileLayoutsAreCheckedWithoutHarm) {
    CheckRig rig;
    // A fixed seed, so a failing round comes back the same on the next run.
    std::mt19937 rng(77);
    const std::string seed = R"({"objects": [{"name": "a", "tag": "hole", "children": [{"name": "b"}]}]})";
    for (int i = 0; i < 60; ++i) {
        // Each round overwrites the same file.
        const std::string file = rig.write("hostile.json", test_support::random_hostile_layout(rng, seed));
        FileCheck fc;
        ASSERT_NO_THROW(fc = check_file(rig.engine, file));
        // rfind with position 0 only matches at the start, so this asks whether the message begins
        // with the file's name.
        for (const std::string& e : fc.errors) ASSERT_EQ(e.rfind(file + ":", 0), 0u) << e;
        ASSERT_LE(fc.errors.size(), kMaxErrors);
    }
}

TEST(LevelCheck, TheParserSurvivesRandomAndMutatedInput) {
    std::vector<std::string> seeds;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels"))
        if (f.path().extension() == ".level") seeds.push_back(read_text_file(f.path().string()));
    // Written by hand so that there is always a seed with a coin, a clearing object and many of
    // the piece characters, whatever the shipped levels use.
    seeds.push_back("name: s\ncoin: a 2\nclear: c 3\n---\n#B#\n#-#\n#a#\n#!#\n#:#\n#@0=OXTIcJ7LFNSEW^v<>D#\n");
    // The seed above plus at least one shipped level, so a wrong folder is noticed.
    ASSERT_GE(seeds.size(), 2u);

    std::mt19937 rng(20240611);
    static const char kAlphabet[] = " .#@012=XJ7LFNSEW^v<>OTI:!-BD$ac\n\n\n:-3\t\r\xC3\x00";
    // The length is given because the alphabet contains a zero byte, where a plain conversion
    // would stop. The 1 taken off is the literal's own terminator.
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    ss::Engine engine;
    ss::register_render_components(engine.registry());
    ss::register_physics_components(engine.registry());
    game::register_play(engine.registry());
    int valid = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // One round in 25, so 120 of the 3,000.
        if (i % 25 == 24) {  // generated: large, long, full of errors
            text = test_support::random_hostile_level(rng);
        } else if (i % 3 == 0) {  // random bytes
            text.resize(rng() % 300);
            for (char& c : text) c = char(rng() % 256);
            // Half of the random inputs get a proper header, so that their bytes are read as a
            // grid instead of failing in the header.
            if (i % 2) text = "name: r\n---\n" + text;
        } else {  // a mutated valid file
            text = seeds[rng() % seeds.size()];
            const int edits = 1 + int(rng() % 8);
            // An erase can empty the text, and the remainder by its size below would then divide
            // by zero.
            for (int k = 0; k < edits && !text.empty(); ++k) {
                const size_t at = rng() % text.size();
                switch (rng() % 4) {
                case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                // May ask for more characters than are left. erase stops at the end of the string.
                case 2: text.erase(at, 1 + rng() % 4); break;
                // Copies up to 39 characters from one place to another, which gives repeated
                // header lines, second starts and rows of uneven length.
                default: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
                }
            }
        }
        const ParseResult r = parse_level(text);
        for (const Diagnostic& d : r.errors) {
            // Lines and columns count from 1, even for an error that concerns the whole file.
            ASSERT_GE(d.line, 1);
            ASSERT_GE(d.col, 1);
            ASSERT_FALSE(d.message.empty());
        }
        const FileCheck fc = check_level_text("f.level", text);
        // Both must agree on whether the level is good, or `check` could pass a level that the
        // game refuses.
        ASSERT_EQ(fc.ok(), r.ok());
        ASSERT_LE(r.errors.size(), kMaxErrors);
        // Holds for refused levels as well: a bad file must not leave an oversized grid behind.
        // The casts keep the product from overflowing int.
        ASSERT_LE(size_t(r.level.width) * size_t(r.level.height), kMaxGridCells);
        // At most 100 levels of up to 2,500 cells are compiled, which keeps the run short.
        if (r.ok() && r.level.width > 0 && r.level.cells.size() <= 2500 && valid < 100) {  // a valid result must also compile
            ++valid;
            ss::TemplateRef t = compile_level(engine, r.level);
            // All the compiled levels share one engine, so each is taken down before the next is
            // built.
            engine.destroy(t.object());
            engine.frame(0.0f);
        }
        // The JSON side of check sees the same bytes without harm.
        (void)check_layout_pieces("f.json", text);
        (void)locate_json_pointer(text, "/objects/0/tag");
    }
    // Shows that enough mutated files stayed valid for the compile step to have been tried.
    EXPECT_GT(valid, 10);
}

}  // namespace
