// Level files compile into templates with the expected pieces, and a placed
// level plans slides onto cell centres.
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/register.h"
#include "game/screens/register.h"
#include "game/levels/analysis.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_plan.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"
#include "game/play/swipe_control.h"
#include "tests/support/play_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using ss::vec3;
using namespace game::level;

// place() has to run before player() or cell() is used: it parses the text, keeps the parsed level
// for cell() and puts the compiled template into the engine. The engine reference is initialised
// from scene, so scene must stay declared above it.
struct LevelRig {
    test_support::PlayScene scene;  // the game, and what the player's first frame looks for
    ss::Engine& engine = scene.engine;
    LevelFile level;
    ss::ObjectRef root;

    void place(const std::string& text) {
        ParseResult r = parse_level(text);
        // ASSERT_TRUE returns from place() alone, so after a bad text the calling test goes on
        // with an empty level and no root. The message is built only on failure, so errors.front()
        // is not reached for a valid text.
        ASSERT_TRUE(r.ok()) << r.errors.front().message;
        level = r.level;
        root = engine.instantiate(compile_level(engine, level));
    }
    game::PlayerControl& player() { return *engine.find_component<game::PlayerControl>().get(); }
    // Columns and rows count from 0, so in kPieces the '@' is cell (1, 7). Columns run along +x
    // and upper rows lie further along +z, with 6 units from one centre to the next.
    vec3 cell(int col, int row) const { return cell_centre(level, col, row); }
    ss::Bounds collider_bounds(ss::ObjectRef o) { return o.get<ss::BoxCollider>()->bounds(); }
};

void expect_near(vec3 a, vec3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

const char* kPieces =
    "name: pieces\n"
    "coin: a 1.5\n"
    "coin: b 3\n"
    "clear: c 4\n"
    "---\n"
    "   B\n"
    "   -\n"
    "   b\n"
    "   -\n"
    "   a\n"
    "   !\n"
    "###:###\n"
    "#@c0=1#\n"
    "#OX>L2#\n"
    "#T.I..#\n"
    "#######\n";

TEST(LevelCompiler, EveryCellBecomesItsTaggedPieceOnItsLayer) {
    LevelRig rig;
    rig.place(kPieces);
    auto& e = rig.engine;
    struct Count { const char* tag; size_t n; };
    // The numbers come from kPieces. The cubes 0, 1 and 2 and the clearing cube c make 4 ice, the
    // two '-' make 2 fillwin, and a and b make 2 score. The tag "4" is the number in the line
    // 'clear: c 4'. Walls are not counted here because the walls of a row merge into boxes.
    const Count counts[] = {{"stop", 1}, {"auto", 1}, {"change_dir", 1}, {"hole", 1}, {"ice", 4}, {"fill", 1},
                            {"fillwin", 2}, {"score", 2}, {"bomwin", 1}, {"iceend", 1}, {"4", 1}, {"Player", 1},
                            {"container", 1}, {"mainplayer", 1}};
    for (const Count& c : counts) EXPECT_EQ(e.find_all_with_tag(c.tag).size(), c.n) << c.tag;

    const int ground = e.layer_index("ground"), finish = e.layer_index("finish"), pieces = e.layer_index("pieces");
    ASSERT_GE(ground, 0);
    for (const char* t : {"stop", "auto", "change_dir", "hole", "wall"})
        for (ss::ObjectRef o : e.find_all_with_tag(t)) EXPECT_EQ(o.layer(), ground) << t;
    for (const char* t : {"ice", "fill", "fillwin", "score", "bomwin", "iceend"})
        for (ss::ObjectRef o : e.find_all_with_tag(t)) {
            EXPECT_EQ(o.layer(), pieces) << t;
            EXPECT_TRUE(o.get<ss::BoxCollider>()->is_trigger) << t;
        }
    // The clearing cube carries its clearing object: a trigger sphere
    // reaching past a side neighbour's face, short of a diagonal one's corner.
    ss::ObjectRef charm = e.find_with_tag("4");
    EXPECT_EQ(charm.layer(), pieces);
    EXPECT_EQ(charm.parent().tag(), "ice");
    EXPECT_TRUE(charm.get<ss::SphereCollider>()->is_trigger);
    EXPECT_EQ(charm.get<ss::SphereCollider>()->radius, game::level::kClearReach);
    for (ss::ObjectRef o : e.find_all_with_tag("finish")) EXPECT_EQ(o.layer(), finish);

    // Markers carry the drawn parameters.
    EXPECT_EQ(e.find_with_tag("auto").get<game::type_collider>()->type, game::type_of_collider::right);
    // Drawn as 'L', and the auto above as '>'. The parser stores 2 for both, each in its own list
    // of directions, so the compiler must map them to two different enums.
    EXPECT_EQ(e.find_with_tag("change_dir").get<game::Change_direction>()->type, game::direction_type::forward_right);
    expect_near(e.find_with_tag("hole").get<game::Hole>()->pos_transfert.position(), rig.cell(1, 9), "transfer point");
    std::vector<float> factors;
    for (ss::ObjectRef o : e.find_all_with_tag("score")) factors.push_back(o.get<game::roadwin>()->xCoin);
    EXPECT_EQ(factors, (std::vector<float>{3.0f, 1.5f}));  // reading order: b is drawn above a
    auto marker = e.find_with_tag("score").get<game::roadwin>();
    EXPECT_FALSE(marker->s1.active_self());
    EXPECT_TRUE(marker->s3.active_self());
    for (const char* t : {"fill", "fillwin", "iceend"}) EXPECT_FALSE(e.find_with_tag(t).get<game::Fill_bridge>()->is_fill);

    // Cubes belong to their parts, in part order; the clearing cube to part 0.
    auto& pc = rig.player();
    // Asserted, since the loop below indexes parts 0 to 2 and would read past the end of a shorter
    // list. The highest digit drawn is 2, which gives 3 parts.
    ASSERT_EQ(pc.part.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // Part 0 holds two cubes, the drawn 0 and the clearing cube c; parts 1 and 2 hold one
        // each.
        EXPECT_EQ(pc.part[size_t(k)].child_count(), k == 0 ? 2 : 1) << k;
        EXPECT_EQ(pc.part[size_t(k)].child(0).tag(), "ice");
    }
}

TEST(LevelCompiler, ThePlayerIsWiredToThePlacedCopy) {
    LevelRig rig;
    rig.place(kPieces);
    auto& e = rig.engine;
    auto& pc = rig.player();
    ss::ObjectRef p = pc.object();
    EXPECT_EQ(p.parent(), rig.root);
    expect_near(p.position(), rig.cell(1, 7) + vec3(0, kPlayerY, 0), "start");
    EXPECT_TRUE(pc.swipe_script == p.get<game::SwipeControl>());
    EXPECT_EQ(pc.container_cubes, p.find_child("Stack/Container"));
    EXPECT_EQ(pc.container_cubes.local_position(), vec3(0.0f));  // the stack geometry starts at 0
    EXPECT_EQ(pc.chracter_placement, p.find_child("Stack/Container/Placement"));
    EXPECT_EQ(pc.character_model.tag(), "mainplayer");
    EXPECT_EQ(pc.container_cubes.child_count(), 2);  // the placement, then child 1
    // A mask has one bit per layer, so index 3 would give 8. Each of these must select a single
    // layer, or a query with it would also match objects of another.
    EXPECT_EQ(pc.layer_ground.bits, 1u << e.layer_index("ground"));
    EXPECT_EQ(pc.layer_win.bits, 1u << e.layer_index("finish"));
    EXPECT_EQ(pc.layer_dance.bits, 1u << e.layer_index("dance"));
    EXPECT_FLOAT_EQ(pc.speed, 45.0f);
    EXPECT_FLOAT_EQ(pc.speed_win, 20.0f);
    EXPECT_GT(pc.min_distance, 0.0f);
    EXPECT_TRUE(pc.boxclock.alive() && pc.boxclock.active_self());
    EXPECT_TRUE(pc.boxopen.alive() && !pc.boxopen.active_self());
    EXPECT_TRUE(pc.targett.alive());
    EXPECT_TRUE(pc.particsystem.alive() && pc.particsystem1.alive());
    EXPECT_FALSE(pc.particsystem == pc.particsystem1);
    ASSERT_EQ(pc.ice.size(), 1u);
    // References point into this copy, not into the template.
    EXPECT_EQ(pc.container_cubes.root(), rig.root);
    EXPECT_EQ(pc.part[0].root(), rig.root);
    // Every direct child of the recoloured groups has a mesh, as the cosmetics need.
    for (auto* list : {&pc.changeGround, &pc.changeIce})
        for (ss::ObjectRef g : *list)
            for (int i = 0; i < g.child_count(); ++i) EXPECT_TRUE(g.child(i).get<ss::MeshRenderer>().alive()) << g.name();
    // centre.y - extent.y is the underside of the mesh. The sum is 1 when the underside lies at y
    // = 0, so one unit above it is the height named in the message.
    const ss::Bounds b = p.get<ss::MeshRenderer>()->bounds();
    EXPECT_NEAR(b.centre.y - b.extent.y + 1.0f, 1.0f, 1e-5f) << "the slide ray runs at y = 1";
}

TEST(LevelCompiler, SolidPiecesFillTheirCellAndTriggersStayInside) {
    LevelRig rig;
    rig.place(kPieces);
    auto& e = rig.engine;
    // The stop tile at (2, 8): its box is the whole cell, floor to y = 3.
    const ss::Bounds stop = rig.collider_bounds(e.find_with_tag("stop"));
    expect_near(stop.centre, rig.cell(2, 8) + vec3(0, 1.5f, 0), "stop centre");
    // Extents are half sizes: a cell is 6 by 6 units and the box is 3 high.
    expect_near(stop.extent, vec3(3, 1.5f, 3), "stop extent");
    const ss::Bounds turn = rig.collider_bounds(e.find_with_tag("change_dir"));
    expect_near(turn.centre, rig.cell(4, 8) + vec3(0, 1.5f, 0), "turn centre");
    expect_near(turn.extent, vec3(3, 1.5f, 3), "turn extent");
    // Walls of a row merge into one box whose faces lie on the cell borders.
    for (ss::ObjectRef w : e.find_all_with_tag("wall")) {
        const ss::Bounds b = rig.collider_bounds(w);
        // Centres lie at multiples of 6, so borders lie at odd multiples of 3. A wall starting at
        // column 4 has its left face at 24 - 3 = 21, and 21 + 3 = 24 leaves no remainder.
        // std::remainder goes to the nearest multiple, so 23.9999 gives about -0.0001, where fmod
        // would give nearly 6.
        EXPECT_NEAR(std::remainder(b.min().x + 3.0f, 6.0f), 0.0f, 1e-3f);
        EXPECT_NEAR(std::remainder(b.max().z - 3.0f, 6.0f), 0.0f, 1e-3f);
        EXPECT_NEAR(b.extent.y, 1.5f, 1e-4f);
    }
    // Pass-through triggers end more than 1.5 units (the player's reach) short of the cell border.
    for (const char* t : {"ice", "fill", "fillwin", "iceend"})
        for (ss::ObjectRef o : e.find_all_with_tag(t)) {
            const ss::Bounds b = rig.collider_bounds(o);
            EXPECT_LE(b.extent.x, 2.0f) << t;
            EXPECT_LE(b.extent.z, 2.0f) << t;
            EXPECT_GE(b.max().y, 1.5f) << t << " must reach the player's trigger";
        }
}

TEST(LevelCompiler, MarkersHideTheirMeshesOnTheFirstFrameWithoutErrors) {
    LevelRig rig;
    rig.place(kPieces);
    rig.engine.frame(0.02f);
    auto& e = rig.engine;
    for (const char* t : {"auto", "hole", "fill", "fillwin", "iceend"})
        EXPECT_FALSE(e.find_with_tag(t).get<ss::MeshRenderer>()->enabled) << t;
    EXPECT_TRUE(e.find_with_tag("change_dir").get<ss::MeshRenderer>()->enabled);
    // The engine catches script errors and counts them, so an error would not stop the test by
    // itself.
    EXPECT_EQ(e.errors_caught(), 0u) << e.last_error();
}

TEST(LevelCompiler, SwipesFromTheStartPlanOntoCellCentres) {
    const char* text =
        "name: plan table\n"
        "---\n"
        "####!###\n"
        "#T.....#\n"
        "#......#\n"
        "#^..@.X#\n"
        "#......#\n"
        "#...O..#\n"
        "########\n";
    struct Case { const char* swipe; const char* outcome; int col, row; float facing; vec3 next_dir; };
    // The slide ends on the cell of the stop and on that of the hole, but one cell short of the
    // pusher: '^' is in column 1 and the target column is 2, with next_dir carrying the push
    // towards +z. Column -1 marks a case whose target is not compared, as a run-off has no cell to
    // end on.
    const Case cases[] = {
        {"R", "slide", 6, 3, 90.0f, vec3(0)},
        {"L", "auto", 2, 3, -90.0f, vec3(0, 0, 1)},
        {"D", "hole", 4, 5, 180.0f, vec3(0)},
        {"U", "run-off", -1, -1, 0.0f, vec3(0)},
    };
    for (const Case& c : cases) {
        LevelRig rig;
        rig.place(text);
        game::SlidePlan p = game::plan_slide(rig.player(), *game::swipe_direction(c.swipe));
        EXPECT_EQ(p.outcome, c.outcome) << c.swipe;
        if (c.col >= 0) expect_near(p.target, rig.cell(c.col, c.row) + vec3(0, kPlayerY, 0), c.swipe);
        // Compares the angles as directions: a facing of 270 matches -90, as their difference of
        // 360 leaves no remainder.
        EXPECT_NEAR(std::remainder(p.facing - c.facing, 360.0f), 0.0f, 1e-3f) << c.swipe;
        EXPECT_EQ(p.next_dir, c.next_dir) << c.swipe;
        if (std::string(c.outcome) == "hole") {
            expect_near(p.hole_next_pos, rig.cell(1, 1), "transfer point");
        }
        if (std::string(c.outcome) == "run-off") {
            // 20 is the default finish speed, not the 45 of an ordinary slide.
            EXPECT_EQ(p.velocity, vec3(0, 0, 20));
        }
    }
}

TEST(LevelCompiler, AWallStopsTheSlideOnTheLastFreeCell) {
    const char* text = "name: corridor\n---\n#######\n#@...X#\n#..#..#\n#######\n";
    struct Case { const char* swipe; const char* outcome; int col, row; };
    // From '@' at (1, 1), right ends on the stop at (5, 1) and down ends at (1, 2), the last cell
    // before the bottom wall. Up and left meet a wall in the very next cell.
    const Case cases[] = {{"R", "slide", 5, 1}, {"D", "slide", 1, 2}, {"U", "too short", -1, -1}, {"L", "too short", -1, -1}};
    for (const Case& c : cases) {
        LevelRig rig;
        rig.place(text);
        game::SlidePlan p = game::plan_slide(rig.player(), *game::swipe_direction(c.swipe));
        EXPECT_EQ(p.outcome, c.outcome) << c.swipe;
        if (c.col >= 0) {
            expect_near(p.target, rig.cell(c.col, c.row) + vec3(0, kPlayerY, 0), c.swipe);
        } else {
            // A refused swipe leaves the target at zero, which is not a place to go, so the
            // outcome has to be read before the target.
            EXPECT_EQ(p.target, vec3(0)) << c.swipe;
        }
    }
    // From (2, 2) right: the wall at (3, 2) is one cell away, so the slide is too short.
    LevelRig rig;
    rig.place(text);
    rig.player().object().set_position(rig.cell(2, 2) + vec3(0, kPlayerY, 0));
    EXPECT_EQ(game::plan_slide(rig.player(), vec3(1, 0, 0)).outcome, "too short");
}

TEST(LevelCompiler, LayoutsListLevelFilesAsTemplates) {
    const std::filesystem::path dir = std::filesystem::path(SLIDESTACK_BINARY_DIR) / "tests" / "levels" / "tmp_layout";
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the files are written
    // out before build_file reads them.
    std::ofstream(dir / "small.level") << "name: small\n---\n#####\n#@.0#\n#####\n";
    std::ofstream(dir / "scene.json") << R"({"objects": [{"name": "Level", "template": "small.level", "position": [100, 0, 0]}]})";
    std::ofstream(dir / "bad.level") << "name: bad\n---\n#@x#\n";

    LevelRig rig;
    register_level_source(rig.engine);
    ss::layout::build_file(rig.engine, (dir / "scene.json").string());
    auto pc = rig.engine.find_component<game::PlayerControl>();
    ASSERT_TRUE(pc.alive());
    EXPECT_NEAR(pc->object().position().x, 100.0f + 6.0f, 1e-4f);
    try {
        ss::layout::load_template(rig.engine, (dir / "bad.level").string());
        ADD_FAILURE() << "a bad level file must not load";
    } catch (const std::exception& err) {
        EXPECT_NE(std::string(err.what()).find("bad.level:3:3: unknown character 'x'"), std::string::npos) << err.what();
    }
}

TEST(LevelCompiler, ShippedLevelsAreValidAndCompile) {
    const std::filesystem::path dir = std::filesystem::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels";
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".level") continue;
        ++n;
        const ParseResult r = parse_level(read_text_file(f.path().string()));
        ASSERT_TRUE(r.ok()) << format_diagnostic(f.path().string(), r.errors.front());
        // The count of cubes that could reach the road is an upper bound; the
        // solver knows how many a win carries at most (the road is sized to that).
        const int road_cubes = game::solve::analyse_design(r.level).road_cubes;
        for (const Diagnostic& d : r.warnings) {
            // Matched by its wording, so a change to that message in the parser has to be made
            // here too. It is tolerated when the solver's count fits the road: with 3 cubes in the
            // parser's estimate, 2 in the solver's and 2 last gaps, the level passes. Any other
            // warning fails the test.
            const bool past_end = d.message.find("runs past the end") != std::string::npos;
            if (past_end && road_cubes <= r.level.count(Cell::LastGap)) continue;
            ADD_FAILURE() << format_diagnostic(f.path().string(), d, true);
        }
        LevelRig rig;
        // Instantiated without place(), as the text is parsed already. rig.level stays empty, so
        // rig.cell() is of no use here.
        rig.root = rig.engine.instantiate(compile_level(rig.engine, r.level));
        rig.engine.frames(3, 0.02f);
        EXPECT_EQ(rig.engine.errors_caught(), 0u) << f.path() << ": " << rig.engine.last_error();
    }
    // Without this the test would pass on an empty folder, having checked nothing.
    EXPECT_GE(n, 3);
}

}  // namespace
