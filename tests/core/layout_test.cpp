/*
 * Tests the path from layout text to live objects and back: reading each kind of field, reporting
 * errors, keeping to the limits on depth and object count, and writing a scene out again. The
 * tests write small JSON files into a temporary directory and hand them to check_file, which
 * collects errors and leaves the scene alone, or to build_file, which creates the objects or
 * throws. Several tests use both on one file, since the two must agree on what is valid. Building
 * resolves names against the engine's layers and the registered component classes, so those are
 * set up first.
 */
#include "probes.h"

#include "engine/layout/layout.h"
#include "tests/support/hostile_layouts.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace probe;
namespace fs = std::filesystem;

namespace {
// The layouts refer to layers by name, so "ground" (8) and "win" (9) must be known to the engine
// before a file is checked or built.
struct LayoutFixture : Fixture {
    test_support::TempDir tmp{"slidestack-layout"};
    // Initialised from tmp, so it has to be declared after it.
    fs::path dir{tmp.path()};
    LayoutFixture() {
        engine.set_layer_name(8, "ground");
        engine.set_layer_name(9, "win");
    }
    // Writing to an existing name replaces the file. The temporary stream is closed at the end of
    // its statement, so the text is complete on disk before the path is returned. That path is
    // also what the error tests look for in a message.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Gives an empty string when the file has no errors, so a test that expects an error fails on
    // its text search instead of reading from an empty list.
    std::string first_error(const std::string& file) {
        auto errs = ss::layout::check_file(engine, file);
        return errs.empty() ? "" : errs.front().what();
    }
};
}  // namespace

TEST(Layout, EveryFieldKindIsRead) {
    LayoutFixture f;
    f.write("cube.json", R"({"objects": [{"name": "cube", "tag": "ice", "components": [{"class": "Recorder", "label": "cube"}]}]})");
    // The three forms of path are all here: "./inner" starts at the object holding the component,
    // "holder/inner" at the top of the scene, and "../other" goes up from the holder to its
    // sibling. "other" is listed after the holder, so a reference may point forward in the file.
    const std::string scene = f.write("scene.json", R"({
      "templates": {"ball": {"name": "ball", "scale": [2, 2, 2]}},
      "objects": [
        {"name": "holder", "position": [1, 2, 3], "rotation": 90, "layer": "ground",
         "children": [{"name": "inner", "components": [{"class": "Recorder", "label": "inner"}]}],
         "components": [{"class": "Linker", "target": "./inner", "recorder": "holder/inner", "tmpl": "cube.json",
            "list": ["holder", "other", "../other"], "count": -4, "speed": 2.5, "flag": true, "text": "hi",
            "offset": [0, 1, 0], "turn": [0, -90, 0], "colour": "#ff000080", "mask": ["ground", "win"],
            "material": "Ice"}]},
        {"name": "other", "template": "ball", "active": false},
        {"name": "from-file", "template": "cube.json", "position": [0, 0, 6]}
      ]})");
    // Only the three entries of "objects" come back as roots, in file order; the template loaded
    // for tmpl is not among them.
    auto roots = ss::layout::build_file(f.engine, scene);
    ASSERT_EQ(roots.size(), 3u);
    ss::ObjectRef holder = roots[0];
    auto l = holder.get<Linker>();
    EXPECT_EQ(holder.layer(), 8);
    // A single number as rotation is a turn about y, in degrees.
    EXPECT_NEAR(holder.euler_angles().y, 90.0f, 1e-3);
    EXPECT_EQ(l->target, holder.child(0));
    // The same object as target, but the type of the field makes the loader pick its Recorder.
    EXPECT_EQ(l->recorder, holder.child(0).get<Recorder>());
    EXPECT_EQ(l->tmpl.object().name(), "cube");
    ASSERT_EQ(l->list.size(), 3u);
    EXPECT_EQ(l->list[0], holder);
    // "other" and "../other" lead to the same object, and the list keeps both entries.
    EXPECT_EQ(l->list[1], roots[1]);
    EXPECT_EQ(l->list[2], roots[1]);
    EXPECT_EQ(l->count, -4);
    EXPECT_EQ(l->speed, 2.5f);
    EXPECT_TRUE(l->flag);
    EXPECT_EQ(l->text, "hi");
    EXPECT_EQ(l->offset, ss::vec3(0, 1, 0));
    EXPECT_NEAR(ss::euler_from_quat(l->turn).y, -90.0f, 1e-3);
    // The last two digits of "#ff000080" are alpha: 0x80 is 128, about 0.502 of full.
    EXPECT_NEAR(l->colour.a, 128.0f / 255.0f, 1e-6);
    // Each layer name sets the bit of its index: 256 for layer 8 and 512 for layer 9, together
    // 768.
    EXPECT_EQ(l->mask.bits, (1u << 8) | (1u << 9));
    EXPECT_EQ(l->material.name, "Ice");
    // The scale comes from the template "ball", while the object's own keys add to it, here
    // switching it off.
    EXPECT_EQ(roots[1].local_scale(), ss::vec3(2, 2, 2));
    EXPECT_FALSE(roots[1].active_self());
    EXPECT_EQ(roots[2].get<Recorder>()->label, "cube");
    EXPECT_EQ(roots[2].tag(), "ice");
    // The tag and the Recorder come from cube.json, the position from the object that uses it.
    EXPECT_EQ(roots[2].position(), ss::vec3(0, 0, 6));
    // The template is loaded once and can be copied again.
    auto copy = f.engine.instantiate(ss::layout::load_template(f.engine, (f.dir / "cube.json").string()));
    EXPECT_EQ(copy.get<Recorder>()->label, "cube");
    EXPECT_EQ(ss::layout::load_template(f.engine, (f.dir / "cube.json").string()), l->tmpl);
}

struct BadCase { const char* name; const char* json; const char* expected; };

class LayoutErrors : public ::testing::TestWithParam<BadCase> {};

// An error has to be usable without a debugger, so the message must contain the file's full path
// as well as the expected text, which in most rows starts with or includes the place in the JSON.
TEST_P(LayoutErrors, NameFilePathAndWhatWasExpected) {
    LayoutFixture f;
    const std::string file = f.write("bad.json", GetParam().json);
    const std::string err = f.first_error(file);
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().expected), std::string::npos) << err;
}

// Several numbers are chosen so that narrowing before the range check would hide the error.
// 4294967304 is 2^32 + 8 and would become layer 8; 8589934592 is 2^33 and would become an empty
// mask; 18446744073709551615 would become -1. The floats pass as doubles but exceed a float's
// maximum of about 3.4e38. For invalid JSON the place is a line and column: column 12 is the brace
// where a value was due.
INSTANTIATE_TEST_SUITE_P(Table, LayoutErrors, ::testing::Values(
    BadCase{"UnknownClass", R"({"objects": [{"components": [{"class": "Nope"}]}]})", "/objects/0/components/0/class: unknown component class 'Nope'"},
    BadCase{"UnknownField", R"({"objects": [{"components": [{"class": "Linker", "cont": 1}]}]})", "/objects/0/components/0/cont: unknown field of Linker"},
    BadCase{"FractionForAnInteger", R"({"objects": [{"components": [{"class": "Linker", "count": 1.5}]}]})", "/objects/0/components/0/count: expected an integer, found a number"},
    BadCase{"IntegerPast32Bits", R"({"objects": [{"components": [{"class": "Linker", "count": 3000000000}]}]})", "integer out of the 32-bit range"},
    BadCase{"IntegerPast64Bits", R"({"objects": [{"components": [{"class": "Linker", "count": 18446744073709551615}]}]})", "/count: integer out of the 32-bit range"},
    BadCase{"LayerPast31", R"({"objects": [{"layer": 4294967304}]})", "/objects/0/layer: layer index out of 0..31"},
    BadCase{"FieldPastAFloat", R"({"objects": [{"components": [{"class": "Linker", "speed": 1e300}]}]})", "/speed: number out of the range of a float"},
    BadCase{"PositionPastAFloat", R"({"objects": [{"position": [0, -1e39, 0]}]})", "/objects/0/position/1: number out of the range of a float"},
    BadCase{"RotationPastAFloat", R"({"objects": [{"rotation": 1e40}]})", "/objects/0/rotation: number out of the range of a float"},
    BadCase{"NegativeMask", R"({"objects": [{"components": [{"class": "Linker", "mask": -1}]}]})", "/mask: a layer mask as a number is a 32-bit pattern"},
    BadCase{"MaskPast32Bits", R"({"objects": [{"components": [{"class": "Linker", "mask": 8589934592}]}]})", "/mask: a layer mask as a number is a 32-bit pattern"},
    BadCase{"ShortVector", R"({"objects": [{"components": [{"class": "Linker", "offset": [1, 2]}]}]})", "/objects/0/components/0/offset: expected a list of 3 numbers"},
    BadCase{"NoObjectAtPath", R"({"objects": [{"components": [{"class": "Linker", "target": "ghost"}]}]})", "/objects/0/components/0/target: no object at path 'ghost'"},
    BadCase{"NoComponentOnObject", R"({"objects": [{"name": "a"}, {"components": [{"class": "Linker", "recorder": "a"}]}]})", "/objects/1/components/0/recorder: object 'a' has no Recorder"},
    BadCase{"UnknownLayerInMask", R"({"objects": [{"components": [{"class": "Linker", "mask": ["lava"]}]}]})", "/objects/0/components/0/mask/0: unknown layer 'lava'"},
    BadCase{"NumberForAPath", R"({"objects": [{"components": [{"class": "Linker", "list": ["a", 3]}]}]})", "/objects/0/components/0/list/1: expected an object path, found an integer"},
    BadCase{"UnknownLayer", R"({"objects": [{"layer": "lava"}]})", "/objects/0/layer: unknown layer 'lava'"},
    BadCase{"UnknownObjectKey", R"({"objects": [{"nmae": "a"}]})", "/objects/0/nmae: unknown object key"},
    BadCase{"MissingTemplate", R"({"objects": [{"template": "missing.json"}]})", "missing.json: cannot open the file"},
    BadCase{"WordForAColour", R"({"objects": [{"components": [{"class": "Linker", "colour": "red"}]}]})", "expected a colour"},
    BadCase{"InvalidJson", "{\"objects\": [\n  {\"name\": }\n]}", "line 2, column 12: invalid JSON"},
    BadCase{"NotAnObject", R"([1, 2])", "expected an object with \"objects\""}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(Layout, CheckListsEveryErrorAndBuildsNothing) {
    LayoutFixture f;
    // The two errors sit in different objects, so the second is reported only if checking goes on
    // after the first.
    const std::string file = f.write("two.json", R"({"objects": [
        {"name": "a", "components": [{"class": "Nope"}]},
        {"name": "b", "components": [{"class": "Linker", "flag": 1}]}]})");
    auto errs = ss::layout::check_file(f.engine, file);
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].json_path, "/objects/0/components/0/class");
    EXPECT_EQ(errs[1].json_path, "/objects/1/components/0/flag");
    // Anything built by mistake would leave notes in the log during this frame.
    f.frame();
    EXPECT_TRUE(f.engine.find("a").empty());
    EXPECT_TRUE(f.log.empty());
    EXPECT_THROW(ss::layout::build_file(f.engine, file), ss::layout::LayoutError);
}

// Damaged layouts never crash the loader: every mutation of a valid file
// either checks clean or yields errors that name the file.
TEST(Layout, MutatedFilesNeverCrashTheLoader) {
    // All rounds share one engine, so a round that damaged its state would show up in a later one.
    LayoutFixture f;
    const std::string valid = R"({"templates": {"t": {"name": "t", "tag": "ice"}},
      "objects": [{"name": "a", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": "ground",
        "components": [{"class": "Linker", "target": "./b", "recorder": "a/b", "tmpl": "t", "list": ["a", "./b"],
                        "count": 3, "colour": "#ff8800", "mask": ["ground"], "turn": 45}],
        "children": [{"name": "b", "template": "t", "components": [{"class": "Recorder", "label": "x"}]}]}]})";
    // The fixed seed makes each run produce the same files, so a failure can be repeated. Taking
    // remainders of the generator's output also avoids the standard distributions, whose results
    // differ between libraries.
    std::mt19937 rng(1234);
    // JSON punctuation, digits and the letters of true and false, so that many edits change the
    // structure or a value instead of only spoiling a name.
    const std::string alphabet = "{}[]\",:0123456789.-abtruefalsn/ #";
    for (int round = 0; round < 1500; ++round) {
        // Every fifth round a generated hostile shape (deep, long, wide,
        // many errors), mutated like the rest.
        std::string text = round % 5 == 4 ? test_support::random_hostile_layout(rng, valid) : valid;
        const int edits = 1 + int(rng() % 4);
        // One to four edits per round. An erase can leave the text empty, and the position below
        // would then be a remainder by zero.
        for (int k = 0; k < edits && !text.empty(); ++k) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            // Up to 8 characters go; erase stops at the end of the text when fewer are left.
            case 1: text.erase(at, 1 + rng() % 8); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
        }
        const std::string file = f.write("fuzz.json", text);
        // Declared outside the assertion because the statement inside it has its own scope.
        std::vector<ss::layout::LayoutError> errs;
        ASSERT_NO_THROW(errs = ss::layout::check_file(f.engine, file)) << text;
        // A search limited to position 0 is a prefix test: the file named may be a template beside
        // the layout, so only the directory is compared.
        for (const auto& e : errs) ASSERT_EQ(e.file.rfind(f.dir.string(), 0), 0u) << e.what();
        // Whatever checks clean must build too. This catches a fault that only the building side
        // would notice.
        if (errs.empty()) {
            std::vector<ss::ObjectRef> roots;
            ASSERT_NO_THROW(roots = ss::layout::build_file(f.engine, file)) << text;
            for (ss::ObjectRef r : roots) r.destroy();
        }
        // Finishes the destruction requested above, so objects do not pile up over 1500 rounds.
        f.frame();
    }
}

// Shapes that would exhaust the stack or memory of a reader without limits
// are errors at the place where the limit is passed, both when checking and
// when building (the scene loader's way); nothing is left in the scene.
TEST(Layout, HostileShapesStopAtTheLimits) {
    using namespace test_support;
    LayoutFixture f;
    // The top object is level 1, so a hundred steps down the children give level 101, the first
    // one past the limit.
    std::string deep_path = "/objects/0";
    for (int i = 0; i < ss::layout::kMaxDepth; ++i) deep_path += "/children/0";
    struct Case { const char* name; std::string json; std::string path; const char* says; };
    // The paths follow from counting levels. With the object as level 1 and t0 as level 2, t99 is
    // level 101. When each template holds the next as a child, every link costs two levels, so the
    // limit is passed at the child of t49: 2 * 49 + 3 = 101. Doubling is shallow but makes 2^40
    // objects, so a separate limit on the count has to stop it; its path is left empty and not
    // compared. In the last row the slash and tilde of the key are escaped as ~1 and ~0, as in a
    // JSON Pointer.
    const Case cases[] = {
        {"children 20,000 deep", nested_children(20000), deep_path, "objects nested more than 100 levels deep"},
        {"children 101 deep", nested_children(ss::layout::kMaxDepth), deep_path, "nested more than 100 levels"},
        {"a chain of 5,000 templates", template_chain(5000, false), "/templates/t99", "nested more than 100 levels"},
        {"a chain of 50,000 templates", template_chain(50000, false), "/templates/t99", "nested more than 100 levels"},
        {"a chain of templates as children", template_chain(5000, true), "/templates/t49/children/0", "nested more than 100"},
        {"2^40 copies", doubling_templates(40), "", "the layout makes more than 250000 objects"},
        {"a key with a slash", R"({"objects": [{"a/b~c": 1}]})", "/objects/0/a~1b~0c", "unknown object key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = f.write("hostile.json", c.json);
        const auto errs = ss::layout::check_file(f.engine, file);
        // Exactly one error, even for 20,000 levels: reading stops at the limit instead of
        // reporting each level below it.
        ASSERT_EQ(errs.size(), 1u) << (errs.size() > 1 ? errs[1].what() : "");
        EXPECT_NE(errs[0].message.find(c.says), std::string::npos) << errs[0].what();
        if (!c.path.empty()) {
            EXPECT_EQ(errs[0].json_path, c.path);
        }
        // Building must fail as well, and after a frame no root may remain from the part that was
        // read before the limit.
        EXPECT_THROW(ss::layout::build_file(f.engine, file), ss::layout::LayoutError);
        f.frame();
        EXPECT_TRUE(f.engine.roots().empty());
    }
    // Right at the limits is fine: 100 levels, and deep lists where nothing reads them.
    for (const std::string& ok : {nested_children(ss::layout::kMaxDepth - 1), nested_lists(100000), doubling_templates(14)}) {
        // 99 children below the top object make exactly 100 levels, and 14 doublings give on the
        // order of 16,000 objects, well under 250,000.
        const std::string file = f.write("fine.json", ok);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(ss::layout::check_file(f.engine, file).empty()) << ss::layout::check_file(f.engine, file).front().what();
    }
    // The depth counts through template files too: a chain of 150 files.
    for (int i = 0; i < 150; ++i)
        f.write("chain" + std::to_string(i) + ".json",
                "{\"objects\": [{\"template\": \"chain" + std::to_string(i + 1) + ".json\"}]}");
    // The chain ends in a file that exists, so its depth is the only thing wrong with it.
    f.write("chain150.json", R"({"objects": [{"name": "end"}]})");
    const auto errs = ss::layout::check_file(f.engine, (f.dir / "chain0.json").string());
    // Each file on its own is one level deep; the error appears only because the depth is carried
    // from a file into the template it names.
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_NE(errs[0].message.find("nested more than 100 levels"), std::string::npos) << errs[0].what();
}

// The JSON library's own errors come with a place and in our words.
TEST(Layout, NumbersOutOfRangeAreJsonErrorsWithAPlace) {
    LayoutFixture f;
    struct Case { const char* json; const char* says; };
    // 1e400 and -1e999 are beyond even a double, so parsing itself fails, unlike the 1e300 of the
    // earlier table, which parses and is refused as a float. The column is that of the number's
    // first character: 23 in the first row, and 28 in the second, where it is the minus sign.
    const Case cases[] = {
        {"{\"objects\": [\n  {\"position\": [1, 2, 1e400]}]}", "line 2, column 23: invalid JSON: the number 1e400 is out of range"},
        {"{\"objects\": [{\"position\": [-1e999, 0, 0]}]}", "line 1, column 28: invalid JSON: the number -1e999 is out of range"},
        {"{\"objects\": [\n  {\"name\": }\n]}", "line 2, column 12: invalid JSON: syntax error"},
    };
    for (const Case& c : cases) {
        const std::string file = f.write("n.json", c.json);
        const std::string err = f.first_error(file);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // The library's own message prefix must not reach the user.
        EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
    }
}

TEST(Layout, TemplatesThatContainThemselvesAreErrors) {
    LayoutFixture f;
    // The cycle lies within one file and is found by the template's name. It has to be recognised
    // as such, before the depth limit would report it as mere nesting.
    const std::string named = f.write("named.json", R"({"templates": {"t": {"children": [{"template": "t"}]}},
                                                       "objects": [{"template": "t"}]})");
    EXPECT_NE(f.first_error(named).find("template 't' contains itself"), std::string::npos) << f.first_error(named);
    // Here the cycle runs through two files, from a to b and back to a, so neither file shows it
    // alone. The file being checked counts as the start of the chain.
    f.write("a.json", R"({"objects": [{"name": "a", "children": [{"template": "b.json"}]}]})");
    f.write("b.json", R"({"objects": [{"name": "b", "children": [{"template": "a.json"}]}]})");
    const std::string err = f.first_error((f.dir / "a.json").string());
    EXPECT_NE(err.find("the template contains itself"), std::string::npos) << err;
}

TEST(Layout, ARereadFileBuildsItsNamedTemplatesAfresh) {
    LayoutFixture f;
    const std::string file = f.write("n.json", R"({"templates": {"t": {"tag": "old"}}, "objects": [{"template": "t"}]})");
    EXPECT_EQ(ss::layout::build_file(f.engine, file).front().tag(), "old");
    // Same path and same template name, only the tag differs. If the "t" from the first read were
    // reused by name, the second build would still give "old".
    f.write("n.json", R"({"templates": {"t": {"tag": "new"}}, "objects": [{"template": "t"}]})");
    EXPECT_EQ(ss::layout::build_file(f.engine, file).front().tag(), "new");
}

// The registry serves debugging too: a written scene reads back the same.
TEST(Layout, WrittenObjectsReadBackWithTheSameFields) {
    LayoutFixture f;
    // The values differ from the usual defaults where possible, including "enabled" and "active"
    // set to false, so a field lost in writing would show after reading back.
    const std::string file = f.write("scene.json", R"({"objects": [
        {"name": "holder", "tag": "box", "layer": "win", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "children": [{"name": "inner", "active": false, "components": [{"class": "Recorder", "label": "inner"}]}],
         "components": [{"class": "Linker", "target": "holder/inner", "recorder": "holder/inner", "list": ["holder", "other"],
            "count": -4, "speed": 2.5, "flag": true, "text": "hi", "offset": [0, 1, 0], "turn": [0, -90, 0],
            "colour": [1, 0, 0, 0.5], "mask": ["ground", "win"], "material": "Ice", "enabled": false}]},
        {"name": "other"}]})");
    // The writer takes the roots to write, here straight from the build.
    const std::string text = ss::layout::write_layout(f.engine, ss::layout::build_file(f.engine, file));
    // The first scene has to be gone before the text is read: with two holders present, a path
    // such as "holder/inner" could lead to the old one. Destruction needs the frame below to take
    // effect.
    for (ss::ObjectRef r : f.engine.roots()) r.destroy();
    f.frame();
    auto roots = ss::layout::build_string(f.engine, text, "written.json");
    ASSERT_EQ(roots.size(), 2u) << text;
    ss::ObjectRef holder = roots[0];
    auto l = holder.get<Linker>();
    EXPECT_EQ(holder.tag(), "box");
    EXPECT_EQ(holder.layer(), 9);
    EXPECT_EQ(holder.local_scale(), ss::vec3(2, 2, 2));
    EXPECT_NEAR(holder.euler_angles().y, 90.0f, 1e-3);
    EXPECT_FALSE(holder.child(0).active_self());
    // References are written as paths and must lead to the new objects, not merely to ones of the
    // same name.
    EXPECT_EQ(l->target, holder.child(0));
    EXPECT_EQ(l->recorder, holder.child(0).get<Recorder>());
    ASSERT_EQ(l->list.size(), 2u);
    EXPECT_EQ(l->list[1], roots[1]);
    EXPECT_EQ(l->count, -4);
    EXPECT_EQ(l->speed, 2.5f);
    EXPECT_TRUE(l->flag);
    EXPECT_EQ(l->text, "hi");
    // Compared with a tolerance because the rotation passes through Euler angles on its way to
    // text and back; 0.5 in the colour is exact in binary and can be compared directly.
    EXPECT_NEAR(ss::euler_from_quat(l->turn).y, -90.0f, 1e-3);
    EXPECT_EQ(l->colour, ss::Colour(1, 0, 0, 0.5f));
    EXPECT_EQ(l->mask, f.engine.layer_mask({"ground", "win"}));
    EXPECT_EQ(l->material.name, "Ice");
    EXPECT_FALSE(l->enabled);
    EXPECT_EQ(holder.child(0).get<Recorder>()->label, "inner");
    // Writing the rebuilt scene must give the same text again. This also covers values that have
    // no check of their own above, such as names and positions.
    EXPECT_EQ(ss::layout::write_layout(f.engine, roots), text) << "writing is stable";
}
