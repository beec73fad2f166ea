// The level start, the banner, the debug keys over frames with real scene
// reloads, and LevelToLoad.
#include "tests/progress/level_scene.h"

#include <gtest/gtest.h>

#include <limits>

using game::GameManager;
using progress_test::Game;
using Names = std::vector<std::string>;

// Each row gets its own Game. For a stored index that is not negative, the template is the index
// modulo the template count: 302 gives 2, and 2147483647 gives 1, since 2147483646 divides by 3.
TEST(LevelStart, PlacesTheStoredLevelAndClearsTheScore) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case { int templates; int stored; Names placed; };
    const Case cases[] = {
        {3, 0, {"Level0"}},
        {3, 2, {"Level2"}},
        // Past the end the game goes on: template L mod 3; negative: template 0.
        {3, 3, {"Level0"}},
        {3, 4, {"Level1"}},
        {3, 302, {"Level2"}},
        {3, kMax, {"Level1"}},
        {3, -1, {"Level0"}},
        {3, kMin, {"Level0"}},
        {1, 5, {"Level0"}},
        {0, 0, {}},  // no templates: nothing to place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("templates " + std::to_string(c.templates) + ", level " + std::to_string(c.stored));
        Game g(c.templates);
        // The store must be filled before the load. No frame runs before the checks, so placing
        // the level and clearing the score both have to happen within load_scene_now.
        g.store.set_int("level", c.stored);
        g.store.set_float("scorecoin", 12.0f);
        g.engine.load_scene_now("Levels");
        EXPECT_EQ(g.placed_levels(), c.placed);
        // A float read of 0 could also come from a missing entry, so the type check shows that the
        // score was written as a float 0 and not just removed.
        EXPECT_EQ(g.store.type_of("scorecoin"), ss::StoreType::Float);
        EXPECT_EQ(g.store.get_float("scorecoin"), 0.0f);
        EXPECT_EQ(g.store.get_int("level"), c.stored) << "the stored index is left as it is";
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
        ASSERT_TRUE(GameManager::instance.alive());
        EXPECT_EQ(GameManager::instance.object().name(), "GameManager");
        // The placed copy is a full copy of the template, not the template.
        if (!c.placed.empty()) {
            // Game gives every template one child, "Maze", so finding it under the placed level
            // shows that children are copied too.
            EXPECT_TRUE(g.engine.find(c.placed[0] + "/Maze").alive());
        }
    }
}

// Index 1 is in range but its entry is empty, so the level start fails with one error caught by
// the engine, while the manager and its later banner request carry on.
TEST(LevelStart, AnEmptyTemplateEntryEndsOnlyTheLevelStart) {
    Game g(2);
    // This has to come before the load, because the scene build copies the loader's list into the
    // new GameManager.
    g.loader.levels[1] = {};
    g.store.set_int("level", 1);
    g.engine.load_scene_now("Levels");
    EXPECT_TRUE(g.placed_levels().empty());
    EXPECT_EQ(g.engine.errors_caught(), 1u);
    EXPECT_TRUE(GameManager::instance.alive());
    g.frames(2);  // the scene runs on
    EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 1);
}

TEST(LevelStart, AsksForABottomSmartBannerOnTheFirstFrame) {
    Game g;
    g.engine.load_scene_now("Levels");
    EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 0);
    g.frames(1);
    ASSERT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 1);
    // The ASSERT above stops the test unless a banner was recorded, so back() has an element to
    // return.
    const ss::AdCall& call = g.ads.calls().back();
    EXPECT_EQ(call.banner.position, ss::BannerPosition::Bottom);
    EXPECT_EQ(call.banner.kind, ss::BannerKind::SmartBanner);
    EXPECT_EQ(call.frame, 1u);
    g.frames(3);
    EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 1) << "once per level start";
    // Unlike load_scene_now, this asks for a load that the following frames carry out. The second
    // frame leaves room for the new level's own first frame and its banner.
    g.engine.load_scene(1);
    g.frames(2);
    EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 2) << "and again after a reload";

    // Without an advertising service the level starts all the same.
    Game quiet;
    // The service is removed before the load, so the level never has one to ask.
    quiet.engine.set_service<ss::Ads>(nullptr);
    quiet.engine.load_scene_now("Levels");
    quiet.frames(2);
    EXPECT_EQ(quiet.engine.errors_caught(), 0u) << quiet.engine.last_error();
    EXPECT_EQ(quiet.placed_levels(), Names{"Level0"});
}

// Keys pressed together in frame 2 of a running level scene.
TEST(LevelStart, DebugKeysInTheirOrder) {
    struct Case {
        const char* name;
        int level_before;
        std::vector<const char*> keys;
        int level_after;
        bool reloaded;
        Names placed_after;
    };
    // With three templates, N and M reload only if the new index is below 3. N from 2 stores 3 and
    // ends the key handling, so M is not applied. N then M from 1 goes to 2 and back to 1 with a
    // single reload. M from 5 stores 4 without a reload, so the level placed for 5 (5 mod 3 = 2)
    // stays.
    const Case cases[] = {
        {"N: next level", 0, {"n"}, 1, true, {"Level1"}},
        {"N at the last level: no reload", 2, {"n"}, 3, false, {"Level2"}},
        {"N at the last level ignores M", 2, {"n", "m"}, 3, false, {"Level2"}},
        {"N then M in one frame", 1, {"n", "m"}, 1, true, {"Level1"}},
        {"M: previous level", 2, {"m"}, 1, true, {"Level1"}},
        {"M at level 0 stores -1", 0, {"m"}, -1, true, {"Level0"}},
        {"M past the end: no reload", 5, {"m"}, 4, false, {"Level2"}},
        {"A: full reset", 2, {"a"}, 0, true, {"Level0"}},
        {"A then N", 2, {"a", "n"}, 1, true, {"Level1"}},
        {"upper-case names are other keys", 0, {"N", "M", "A"}, 0, false, {"Level0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.store.set_int("level", c.level_before);
        // A nonzero coin count tells the full reset of A from a mere change of level, which must
        // leave coins alone.
        g.store.set_int("coin", 40);
        g.engine.load_scene_now("Levels");
        g.frames(1);
        // A reload builds a new GameManager, so this reference differs from the instance
        // afterwards. The build count adds that two keys in one frame cause one reload, not two.
        const ss::Ref<GameManager> before = GameManager::instance;
        const int builds = g.loader.builds;
        // Key presses are scheduled by absolute frame number. Frame 1 has already run, so these
        // fall in the next one.
        for (const char* k : c.keys) g.input.key(2, k);
        g.frames(1);
        EXPECT_EQ(g.store.get_int("level"), c.level_after);
        EXPECT_EQ(g.loader.builds, builds + (c.reloaded ? 1 : 0));
        EXPECT_EQ(GameManager::instance == before, !c.reloaded);
        EXPECT_EQ(g.placed_levels(), c.placed_after);
        // The std::string makes this compare text; two const char pointers would be compared by
        // address.
        EXPECT_EQ(g.store.get_int("coin"), c.keys[0] == std::string("a") ? 0 : 40);
        // The key went up in frame 3: nothing more happens.
        g.frames(2);
        EXPECT_EQ(g.store.get_int("level"), c.level_after);
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    }
}

TEST(LevelStart, DebugKeysOverManyFrames) {
    Game g;
    g.engine.load_scene_now("Levels");
    // N, N, N (past the end, stays), M, M, M, M (to -1), N.
    const char* keys[] = {"n", "n", "n", "m", "m", "m", "m", "n"};
    const int levels[] = {1, 2, 3, 2, 1, 0, -1, 0};
    const char* placed[] = {"Level1", "Level2", "Level2", "Level2", "Level1", "Level0", "Level0", "Level0"};
    // Each round runs three frames and presses in the middle one: frames 2, 5, 8 and so on. One
    // frame is left after the press for the key to go up and for a reloaded level to ask for its
    // banner.
    uint64_t frame = 2;
    for (int i = 0; i < 8; ++i, frame += 3) {
        SCOPED_TRACE(i);
        g.input.key(frame, keys[i]);
        g.frames(3);
        EXPECT_EQ(g.store.get_int("level"), levels[i]);
        EXPECT_EQ(g.placed_levels(), Names{placed[i]});
    }
    // Of the eight presses only the third N, from 2 to 3, does not reload, which leaves seven.
    EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Banner), 1 + 7) << "one per level start";
}

TEST(LevelStart, LevelToLoadUsesTheSceneKey) {
    struct Case { const char* name; std::optional<int> stored; const char* scene_after; };
    const Case cases[] = {
        {"no entry: scene 1", std::nullopt, "Levels"},
        {"scene 3", 3, "Extra"},
        {"scene 0", 0, "Loading"},
        {"unknown index: nothing changes", 99, "Shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.store.set_int("level", 0);
        // The entry is written only when the case has a value, because a missing entry means scene
        // 1 while a stored 0 means scene 0.
        if (c.stored) g.store.set_int("Level", *c.stored);
        // No valid case leads to "Shop", so ending there can only mean that no load took place.
        // This scene is built without a GameManager, hence the one added by hand below.
        g.engine.load_scene_now("Shop");
        ss::ObjectRef o = g.engine.create_object("GameManager");
        auto m = o.add<GameManager>();
        m->LevelToLoad();
        g.frames(1);
        EXPECT_EQ(g.engine.active_scene().name, std::string(c.scene_after));
        EXPECT_EQ(g.store.get_int("level"), 0) << "\"Level\" and \"level\" are different entries";
    }
}
