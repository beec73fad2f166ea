/*
 * Checks scene loading from start to finish with real JSON files in a temporary folder.
 * SceneFixture writes the files, gives the engine a layout loader, reads the scene list and puts
 * the Menu scene in place. The tests then request a load, run frames and look up objects by name,
 * because a requested load takes effect only at the end of a frame. Failed requests and broken
 * layouts must leave the menu standing.
 */
#include "probes.h"

#include "engine/layout/layout.h"
#include "tests/support/hostile_layouts.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace probe;
namespace fs = std::filesystem;

namespace {
// Writes small scene layouts and a scene list into a temporary folder.
struct SceneFiles {
    // Must stay above dir: members are initialised in order of declaration, and dir reads this
    // folder's path.
    test_support::TempDir tmp{"slidestack-scenes"};
    fs::path dir{tmp.path()};
    SceneFiles() {
        write("menu.json", R"({"objects": [{"name": "menu", "components": [{"class": "Recorder", "label": "menu"}]}]})");
        write("level.json", R"({"objects": [{"name": "level", "components": [{"class": "Recorder", "label": "level"}]}]})");
        // The misspelt "lable" is deliberate; it is the unknown field that makes this layout fail
        // to load.
        write("bad.json", R"({"objects": [{"name": "x", "components": [{"class": "Recorder", "lable": "oops"}]}]})");
        write("scenes.json", R"({"layers": {"8": "ground"}, "scenes": [
            {"name": "Menu", "layout": "menu.json"}, {"name": "Levels", "layout": "level.json"},
            {"name": "Bad", "layout": "bad.json"}]})");
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the engine reads it. Writing to an existing name replaces its content.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

struct SceneFixture : Fixture {
    SceneFiles files;
    ss::layout::SceneLoaderFromLayouts loader;
    SceneFixture() {
        // The loader and the scene list must both be in place before a scene can be loaded. The
        // engine itself belongs to the base class and so already exists here.
        engine.set_scene_loader(&loader);
        engine.load_scene_list(files.path("scenes.json"));
        // Loads at once instead of at the end of a frame, so each test begins with the menu
        // present.
        engine.load_scene_now("Menu");
    }
    bool has(const char* name) { return !engine.find(name).empty(); }
};
}  // namespace

TEST(Scenes, LoadByIndexOrNameAtTheEndOfTheFrame) {
    SceneFixture f;
    EXPECT_EQ(f.engine.layer_index("ground"), 8);
    EXPECT_TRUE(f.has("menu"));
    // The index is the position in scenes.json: 0 is Menu, 1 is Levels, 2 is Bad.
    EXPECT_TRUE(f.engine.load_scene(1));
    EXPECT_TRUE(f.has("menu")) << "nothing changes before the end of the frame";
    f.frame();
    EXPECT_FALSE(f.has("menu"));
    EXPECT_TRUE(f.has("level"));
    EXPECT_EQ(f.engine.active_scene().name, "Levels");
    EXPECT_TRUE(f.engine.load_scene("Menu"));
    f.frame();
    EXPECT_TRUE(f.has("menu"));
    EXPECT_EQ(f.engine.active_scene().index, 0);
}

TEST(Scenes, UnknownIndexOrNameLogsAndChangesNothing) {
    SceneFixture f;
    EXPECT_FALSE(f.engine.load_scene(7));
    EXPECT_FALSE(f.engine.load_scene(-1));
    EXPECT_FALSE(f.engine.load_scene("levels"));  // names are case-sensitive
    // With no load to follow, the asynchronous form reports failure as a null pointer, where
    // load_scene returns false.
    EXPECT_EQ(f.engine.load_scene_async("Nowhere"), nullptr);
    f.frame();
    EXPECT_TRUE(f.has("menu"));
    EXPECT_EQ(f.engine.active_scene().name, "Menu");
}

TEST(Scenes, ABrokenSceneKeepsTheCurrentOneAndReportsFileAndPath) {
    SceneFixture f;
    // True means only that the name is in the list. The bad layout shows up later, in
    // scene_error(), once the frame has tried to load it.
    EXPECT_TRUE(f.engine.load_scene("Bad"));
    f.frame();
    EXPECT_TRUE(f.has("menu"));
    // The path counts from zero: first object, first component, then the offending key.
    EXPECT_NE(f.engine.scene_error().find("bad.json: /objects/0/components/0/lable: unknown field of Recorder"),
              std::string::npos) << f.engine.scene_error();
}

// A scene nested far too deep (or chained through templates) is a broken
// scene like any other, not a stack overflow.
TEST(Scenes, AHostileSceneIsABrokenScene) {
    SceneFixture f;
    f.files.write("deep.json", test_support::nested_children(20000));
    f.files.write("chain.json", test_support::template_chain(50000, true));
    f.files.write("scenes.json", R"({"scenes": [{"name": "Menu", "layout": "menu.json"},
        {"name": "Deep", "layout": "deep.json"}, {"name": "Chain", "layout": "chain.json"}]})");
    // Reading the new list makes Deep and Chain known but leaves the running scene's objects
    // alone, so the menu is still there to be kept.
    f.engine.load_scene_list(f.files.path("scenes.json"));
    for (const char* scene : {"Deep", "Chain"}) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(f.engine.load_scene(scene));
        f.frame();
        EXPECT_TRUE(f.has("menu"));
        // Both layouts must meet the same depth limit, whether the nesting is written out or
        // arises through templates.
        EXPECT_NE(f.engine.scene_error().find("objects nested more than 100 levels deep"), std::string::npos)
            << f.engine.scene_error();
    }
}

TEST(Scenes, AsyncLoadReportsProgressAndWaitsForActivation) {
    SceneFixture f;
    auto load = f.engine.load_scene_async("Levels");
    ASSERT_NE(load, nullptr);
    // Set before the first frame, so the load cannot activate while its progress is being sampled.
    load->allow_activation = false;
    std::vector<float> progress{load->progress()};
    for (int i = 0; i < 5; ++i) {
        f.frame();
        progress.push_back(load->progress());
    }
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // While activation is withheld, progress stops at 0.9; the remaining step to 1.0 comes with
    // activation in the frame after the flag is set.
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    EXPECT_FALSE(load->done());
    EXPECT_TRUE(f.has("menu")) << "not activated yet";
    load->allow_activation = true;
    f.frame();
    EXPECT_TRUE(load->done());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_TRUE(f.has("level"));
    EXPECT_FALSE(f.has("menu"));
}

TEST(Scenes, AKeptObjectSurvivesLoadsAndNothingElseDoes) {
    SceneFixture f;
    ss::ObjectRef keeper = f.engine.create_object("keeper");
    ss::ObjectRef child = f.engine.create_object("child", keeper);
    ss::ObjectRef other = f.engine.create_object("other");
    f.engine.keep_across_loads(child);  // keeps the whole root
    f.engine.load_scene("Levels");
    f.frame();
    // Loading the active scene again is not skipped: the first "level" is destroyed and a second
    // one created, which gives the two creates and one destroy counted below.
    f.engine.load_scene("Levels");  // a reload creates the level afresh
    f.frame();
    EXPECT_TRUE(keeper.alive());
    EXPECT_TRUE(child.alive());
    EXPECT_FALSE(other.alive());
    EXPECT_EQ(f.engine.find_all_with_tag("").size(), 3u);  // keeper, child, level
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "level.create"), 2);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "level.destroy"), 1);
}
