// The level scene from a JSON layout: GameManager's fields come from the
// layout, and the debug keys reload the scene through the layout loader.
#include "engine/layout/layout.h"
#include "tests/progress/level_scene.h"

#include <gtest/gtest.h>

#include <filesystem>

using game::GameManager;

TEST(LevelLayout, DebugKeysReloadTheSceneFromItsLayout) {
    progress_test::Game g(0);
    ss::layout::SceneLoaderFromLayouts layouts;
    g.engine.set_scene_loader(&layouts);
    g.engine.load_scene_list((std::filesystem::path(SLIDESTACK_SOURCE_DIR) / "tests/progress/fixtures/scenes.json").string());
    g.store.set_int("level", 1);
    g.engine.load_scene_now("Levels");
    ASSERT_EQ(g.engine.scene_error(), "");
    GameManager& gm = g.manager();
    EXPECT_EQ(gm.LevelsContenu.size(), 2u);
    EXPECT_EQ(gm.diban, (std::vector<ss::MaterialRef>{{"ground"}}));
    EXPECT_EQ(gm.gamoject, gm.object());
    EXPECT_EQ(g.placed_levels(), (std::vector<std::string>{"Level1"}));
    EXPECT_EQ(g.engine.find("Level1").position().z, 12.0f) << "placed where the template says";

    g.input.key(2, "n");  // past the end: no reload
    g.input.key(4, "m");  // back to level 1: reload
    g.input.key(6, "m");  // level 0
    g.frames(3);
    EXPECT_EQ(g.store.get_int("level"), 2);
    EXPECT_EQ(g.placed_levels(), (std::vector<std::string>{"Level1"}));
    g.frames(4);
    EXPECT_EQ(g.store.get_int("level"), 0);
    EXPECT_EQ(g.placed_levels(), (std::vector<std::string>{"Level0"}));
    EXPECT_EQ(g.engine.active_scene().index, 1);
    EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 3);
}
