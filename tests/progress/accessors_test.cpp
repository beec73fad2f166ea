// The progress accessors and the two initialisation routines, on a real store.
#include "game/progress/progress.h"
#include "tests/progress/level_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using game::GameManager;
using progress_test::Game;

namespace {

// One setter and getter pair with its store key written out as text, so that a renamed key fails
// the test. The std::function members take both member function pointers and lambdas; the lambdas
// bind the index of the numbered accessors.
struct Accessor {
    const char* key;
    std::function<void(GameManager&, int)> set;
    std::function<int(GameManager&)> get;
};

// Every integer accessor pair with the key it must use.
const std::vector<Accessor>& accessors() {
    static const std::vector<Accessor> table = {
        {"level", &GameManager::setLevel, &GameManager::getLevel},
        {"coin", &GameManager::setcoin, &GameManager::getcoin},
        {"count", &GameManager::setcountActive, &GameManager::getcountActive},
        {"countmap", &GameManager::setcountActivemap, &GameManager::getcountActivemap},
        {"menu", &GameManager::setMenuActive, &GameManager::getMenuActive},
        {"pourcentage", &GameManager::setpourcentage, &GameManager::getpourcentage},
        {"activSkin", &GameManager::setactivSkin, &GameManager::getactivSkin},
        {"activSkinmenu", &GameManager::setactivSkinmenu, &GameManager::getactivSkinmenu},
        {"activmap", &GameManager::setactivmap, &GameManager::getactivmap},
        {"activmaterial", &GameManager::setMaterial, &GameManager::getMaterial},
        {"activmaterialdiban", &GameManager::setMaterialdiban, &GameManager::getMaterialdiban},
        {"skin0", [](GameManager& g, int v) { g.setskin(0, v); }, [](GameManager& g) { return g.getskin(0); }},
        {"skin11", [](GameManager& g, int v) { g.setskin(11, v); }, [](GameManager& g) { return g.getskin(11); }},
        {"map5", [](GameManager& g, int v) { g.setmap(5, v); }, [](GameManager& g) { return g.getmap(5); }},
    };
    return table;
}

// A scene with a GameManager and no level, for calling accessors.
struct ManagerOnly : Game {
    // The scene has to be loaded before a test asks for manager(), so the constructor does it.
    ManagerOnly() : Game(0) { engine.load_scene_now("Levels"); }
};

}  // namespace

TEST(Progress, AccessorsUseTheirKeys) {
    ManagerOnly g;
    GameManager& gm = g.manager();
    // Empties the store so that the zeros read next are defaults, and so that the key count
    // further down includes nothing written earlier.
    g.store.remove_all();
    for (const Accessor& a : accessors()) EXPECT_EQ(a.get(gm), 0) << a.key << " on an empty store";
    EXPECT_EQ(gm.getscorecoin(), 0.0f);
    EXPECT_EQ(gm.getshowskin(3), 0);
    EXPECT_EQ(gm.getshowskin1(2), 0);

    // The values run -5, 995, 1995 and so on up to 12995 for "map5". None of them is 0, so the
    // last loop can tell a written key from a missing one, and the negative start shows that
    // "level" is not clamped.
    int value = -5;
    for (const Accessor& a : accessors()) {
        SCOPED_TRACE(a.key);
        a.set(gm, value);
        EXPECT_EQ(g.store.type_of(a.key), ss::StoreType::Int);
        EXPECT_EQ(g.store.get_int(a.key), value);
        EXPECT_EQ(a.get(gm), value);
        value += 1000;  // distinct values: no two accessors share a key
    }
    // As many keys as accessors means that no setter shared a key or wrote an extra one. This has
    // to come before setscorecoin, which adds a key outside the table.
    EXPECT_EQ(g.store.size(), accessors().size());
    for (const Accessor& a : accessors()) EXPECT_NE(a.get(gm), 0) << a.key;

    // Kept out of the table because it is stored as a Float, while the table's accessors all store
    // an Int.
    gm.setscorecoin(37.0f);
    EXPECT_EQ(g.store.type_of("scorecoin"), ss::StoreType::Float);
    EXPECT_EQ(gm.getscorecoin(), 37.0f);
    // Coins are not clamped.
    gm.setcoin(-250);
    EXPECT_EQ(gm.getcoin(), -250);
}

TEST(Progress, BoughtMarkersShareKeyTexts) {
    ManagerOnly g;
    GameManager& gm = g.manager();
    // Starts at 0 so that the write of 1 shows even though the key already exists.
    g.store.set_int("showskin3", 0);
    gm.setshowskin(3);  // writes 1 whatever was there
    EXPECT_EQ(g.store.get_int("showskin3"), 1);
    // The number is appended to "showskin1" here and to "showskin" in setshowskin, so map 1 and
    // skin 11 both arrive at "showskin11".
    gm.setshowskin1(1);  // map 1's marker is skin 11's marker
    EXPECT_EQ(g.store.get_int("showskin11"), 1);
    EXPECT_EQ(gm.getshowskin(11), 1);
    gm.setshowskin(1);  // skin 1's marker is the plain key "showskin1"
    EXPECT_EQ(g.store.get_int("showskin1"), 1);
    EXPECT_FALSE(g.store.has("showskin10"));
    // Map 0 and skin 10 meet in the same way at "showskin10". The key is absent at this point, so
    // both read the default.
    EXPECT_EQ(gm.getshowskin1(0), gm.getshowskin(10));
}

// The first-run initialisation and the full reset, from a store where every
// key holds 7: which keys each one writes, clears, deletes or leaves.
TEST(Progress, FirstRunAndFullResetDiffer) {
    ManagerOnly g;
    GameManager& gm = g.manager();
    // 7 is a value that neither routine writes, so a 7 found afterwards means the key was left
    // alone. "firsttime" is left out on purpose, because its presence would stop the first-run
    // initialisation. The skin and map numbers go past the ranges of both routines to show where
    // each one stops.
    auto fill = [&] {
        auto t = g.store.transaction();
        g.store.remove_all();
        for (const char* k : {"count", "coin", "level", "pourcentage", "activSkin", "showskin", "showskin1", "activmap",
                              "activmaterial", "activmaterialdiban", "countmap", "menu", "activSkinmenu", "showskin3",
                              "showskin12", "MUTED", "Vibrate", "Level"})
            g.store.set_int(k, 7);
        for (int n = 0; n <= 12; ++n) g.store.set_int("skin" + std::to_string(n), 7);
        for (int n = 0; n <= 9; ++n) g.store.set_int("map" + std::to_string(n), 7);
        // Stored as a Float although check() expects an Int afterwards: both routines replace the
        // type as well as the value.
        g.store.set_float("scorecoin", 9.0f);
    };
    using Want = std::optional<int>;  // nothing: the key is absent
    struct Row { std::string key; Want after_init; Want after_reset; };
    std::vector<Row> rows = {
        {"count", 1, 1},          {"coin", 0, 0},           {"scorecoin", 0, 0},
        {"level", 0, 0},          {"pourcentage", 0, 0},    {"activSkin", 0, 0},
        {"showskin", 0, 0},       {"showskin1", 0, 0},      {"activmap", 0, 0},
        {"activmaterial", 0, 0},  {"activmaterialdiban", 0, 0},
        {"firsttime", 0, std::nullopt},
        // untouched by both
        {"countmap", 7, 7}, {"menu", 7, 7}, {"activSkinmenu", 7, 7}, {"showskin3", 7, 7}, {"showskin12", 7, 7},
        {"MUTED", 7, 7}, {"Vibrate", 7, 7}, {"Level", 7, 7},
    };
    // The two routines cover different ranges. Skin 9 keeps its 7 after the first run but is 0
    // after the reset; map 6 is the reverse, 0 after the first run and still 7 after the reset.
    // Skin 12 and map 9 are beyond both.
    for (int n = 0; n <= 12; ++n) rows.push_back({"skin" + std::to_string(n), n <= 8 ? 0 : 7, n <= 11 ? 0 : 7});
    for (int n = 0; n <= 9; ++n) rows.push_back({"map" + std::to_string(n), n <= 8 ? 0 : 7, n <= 5 ? 0 : 7});

    // The want argument picks the column of the row to compare with. A failed ASSERT leaves only
    // this lambda, so the remaining rows are skipped but the test goes on.
    auto check = [&](const char* what, auto want) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(what) + " " + r.key);
            const Want w = want(r);
            ASSERT_EQ(g.store.has(r.key), w.has_value());
            if (w) {
                EXPECT_EQ(g.store.type_of(r.key), ss::StoreType::Int);
                EXPECT_EQ(g.store.get_int(r.key), *w);
            }
        }
    };

    fill();
    gm.onstartfirsttime();
    check("first run", [](const Row& r) { return r.after_init; });
    EXPECT_TRUE(gm.check);
    EXPECT_EQ(gm.getscorecoin(), 0.0f);  // the integer 0 reads as the float 0.0

    // A second call writes nothing.
    gm.setcoin(55);
    // Cleared by hand so that a second initialisation would be noticed: it would set the flag
    // again and put the 55 coins back to 0.
    gm.check = false;
    gm.onstartfirsttime();
    EXPECT_EQ(gm.getcoin(), 55);
    EXPECT_FALSE(gm.check);

    fill();
    // One frame runs before the builds are counted, so that the difference below belongs to
    // resetall alone.
    g.engine.frames(1, 0.02f);
    const int builds = g.loader.builds;
    gm.resetall();
    check("reset", [](const Row& r) { return r.after_reset; });
    EXPECT_FALSE(gm.check);  // untouched by the reset
    EXPECT_EQ(gm.getscorecoin(), 0.0f);
    // The reset's writes are visible at once, but the scene is rebuilt only in this frame. gm is
    // not used after it, and manager() is asked again for the new scene.
    g.engine.frames(1, 0.02f);
    EXPECT_EQ(g.loader.builds, builds + 1) << "the reset reloads the running scene";
    EXPECT_EQ(g.engine.active_scene().name, "Levels");

    // After the reset the first-run initialisation runs again.
    GameManager& fresh = g.manager();
    fresh.onstartfirsttime();
    EXPECT_TRUE(fresh.check);
    EXPECT_TRUE(g.store.has("firsttime"));
}

TEST(Progress, RoutinesWriteInOneCommit) {
    progress_test::TempDir dir;
    {
        // This store is closed at the end of the block, so the second one, opened on the same
        // directory, sees only what reached the disk.
        ss::Store s(ss::StoreDef{dir.path()});
        EXPECT_TRUE(game::progress::first_run_init(s));
        EXPECT_FALSE(game::progress::first_run_init(s));
        // Gives the reset something to clear, since the first run has already left "coin" at 0.
        s.set_int("coin", 300);
        game::progress::full_reset_writes(s);
    }
    ss::Store s(ss::StoreDef{dir.path()});
    EXPECT_EQ(s.get_int("count"), 1);
    EXPECT_EQ(s.get_int("coin"), 0);
    EXPECT_FALSE(s.has("firsttime"));
    EXPECT_EQ(s.get_int("skin11"), 0);
    // get_int also gives 0 for a missing key, so only has() proves that the reset wrote a 0
    // instead of deleting the key.
    EXPECT_TRUE(s.has("skin11"));
}

// The game's start-up initialises a store that has never been used, and no
// other: key A's reset, then play, then a relaunch keeps the play.
TEST(Progress, StartUpKeepsWhatWasEarnedAfterAReset) {
    Game g;
    EXPECT_TRUE(game::progress::init_at_start(g.store));
    EXPECT_EQ(g.store.get_int("count"), 1);
    EXPECT_FALSE(game::progress::init_at_start(g.store));
    g.engine.load_scene_now("Levels");
    g.frames(1);
    g.manager().setcoin(120);
    // Frame 1 has already run, so the key arrives in the first of the next three frames, and the
    // others leave time for the reload.
    g.input.key(2, "a");  // the debug reset, with its scene reload
    g.frames(3);
    ASSERT_EQ(g.store.get_int("coin"), 0);
    ASSERT_FALSE(g.store.has("firsttime"));
    // Play after the reset.
    g.manager().setcoin(50);
    g.manager().setLevel(2);
    g.manager().setskin(3, 1);
    g.manager().setcountActive(2);

    ss::Store relaunched(ss::StoreDef{g.dir.path()});
    // "firsttime" is absent after the reset, so a start-up that went by that key would wipe the 50
    // coins. init_at_start goes by whether the store has been used, while first_run_init, at the
    // end, goes by the key.
    EXPECT_FALSE(game::progress::init_at_start(relaunched));
    EXPECT_EQ(relaunched.get_int("coin"), 50);
    EXPECT_EQ(relaunched.get_int("level"), 2);
    EXPECT_EQ(relaunched.get_int("skin3"), 1);
    EXPECT_EQ(relaunched.get_int("count"), 2);
    EXPECT_FALSE(relaunched.has("firsttime"));
    // The operation itself still runs again after a reset.
    EXPECT_TRUE(game::progress::first_run_init(relaunched));
}

TEST(Progress, KeyTableTypes) {
    using T = ss::StoreType;
    // Key texts are case-sensitive, and a number must be in its plain decimal form and fit an int:
    // "skin-1" is a key, but "skin01", "skin-0" and "skin99999999999" are not. "showskin" is a key
    // without a number, "skin" and "map" are not.
    const std::pair<const char*, std::optional<T>> cases[] = {
        {"scorecoin", T::Float}, {"level", T::Int},       {"Level", T::Int},      {"coin", T::Int},
        {"count", T::Int},       {"countmap", T::Int},    {"menu", T::Int},       {"pourcentage", T::Int},
        {"activSkin", T::Int},   {"activSkinmenu", T::Int}, {"activmap", T::Int}, {"activmaterial", T::Int},
        {"activmaterialdiban", T::Int}, {"firsttime", T::Int}, {"MUTED", T::Int}, {"Vibrate", T::Int},
        {"skin0", T::Int},       {"skin11", T::Int},      {"skin-1", T::Int},     {"map8", T::Int},
        {"showskin", T::Int},    {"showskin3", T::Int},   {"showskin1", T::Int},  {"showskin12", T::Int},
        {"showskin1-2", T::Int},
        // not the game's keys
        {"skin", std::nullopt},  {"skin01", std::nullopt}, {"skin-0", std::nullopt}, {"skinx", std::nullopt},
        {"Coin", std::nullopt},  {"LEVEL", std::nullopt}, {"map", std::nullopt},   {"scorecoin0", std::nullopt},
        {"skin99999999999", std::nullopt}, {"", std::nullopt}, {"muted", std::nullopt},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(game::progress::key_type(key), want) << "'" << key << "'";
}

TEST(Progress, WithoutAStoreTheHookEndsAndTheGameGoesOn) {
    ss::Engine e;
    game::register_progress(e.registry());
    ss::ObjectRef o = e.create_object("GameManager");
    auto gm = o.add<GameManager>();
    // The instance is set although the hook then fails for want of a store, so other code can find
    // a manager that has no store behind it.
    EXPECT_EQ(GameManager::instance, gm);
    EXPECT_EQ(e.errors_caught(), 1u);
    EXPECT_NE(e.last_error().find("no progress store service"), std::string::npos) << e.last_error();
    e.frames(2, 0.02f);  // first frame and per-frame steps keep failing softly
    // A lower bound only: the test requires that errors keep being caught, not how many each frame
    // adds.
    EXPECT_GE(e.errors_caught(), 2u);
}
