// `slidestack plan` and `check` on hand-made JSON players, through the real
// executable: the documented example player, a player that lacks its parts,
// and a chain of automatic slides followed step by step.
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CommandResult;

// One swipe right sets off a chain: a bumper, then two corners, hand the
// character on until a wall stops it.
const char* kChainLevel = R"(name: Chain
coin: a 1
---
     #B#
     #-#
     #a#
     #!#
######:####
#....0X.1.#
#L..0...=7#
#.#######.#
#.#.....#.#
#.#######.#
#@...0..0.^
###########
)";

struct PlanCli : ::testing::Test {
    test_support::TempDir dir{"slidestack-plan"};

    CommandResult run(std::vector<std::string> args) { return test_support::run_slidestack(args, dir.path()); }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path) << text;
        return path;
    }
    // The plan as JSON; fails the test when the command does.
    nlohmann::json plan(std::vector<std::string> args) {
        args.insert(args.begin(), "plan");
        args.push_back("--json");
        const CommandResult r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false);
    }
};

// The first JSON example of docs/layouts.md: the documented player.
std::string docs_example() {
    const std::string doc = test_support::read_file(std::string(SLIDESTACK_SOURCE_DIR) + "/docs/layouts.md");
    const size_t start = doc.find("```json\n");
    if (start == std::string::npos) return "";
    const size_t body = start + 8;
    return doc.substr(body, doc.find("```", body) - body);
}

}  // namespace

// The documented player passes check and plans a swipe; numbers are written
// in their shortest form, and `direction` is part of the plan.
TEST_F(PlanCli, TheDocumentedPlayerPlans) {
    const std::string file = write("player.json", docs_example());
    CommandResult r = run({"check", file});
    EXPECT_EQ(r.code, 0) << r.out << r.err;

    nlohmann::json p = plan({file, "--swipe", "R"});
    EXPECT_EQ(p["outcome"], "slide");
    EXPECT_EQ(p["direction"], nlohmann::json::parse("[1.0, 0.0, 0.0]"));
    r = run({"plan", file, "--swipe", "R", "--json"});
    EXPECT_NE(r.out.find("\"target\":[18.2,0.5,0.0]"), std::string::npos) << r.out;  // not 18.200000762939453
    r = run({"plan", file, "--swipe", "R"});
    EXPECT_NE(r.out.find("direction:     (1, 0, 0)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("target:        (18.2, 0.5, 0)\n"), std::string::npos) << r.out;

    // The wall ahead is 1.5 units away: the target would lie behind the player.
    EXPECT_EQ(plan({file, "--swipe", "U"})["outcome"], "target behind the player");
    EXPECT_EQ(plan({file, "--swipe", "L"})["outcome"], "nothing");
}

// A player without its parts: check names each one at its PlayerControl,
// and plan refuses it the same way instead of failing on an empty reference.
TEST_F(PlanCli, APlayerLackingItsPartsIsNamed) {
    const std::string file = write("bare.json", R"({
  "objects": [
    {"name": "Level", "children": [
      {"name": "Player", "position": [0, 0.5, 0],
       "components": [{"class": "PlayerControl", "layer_ground": ["ground"]}]}
    ]},
    {"name": "Wall", "layer": "ground", "position": [12, 1.5, 0], "components": [{"class": "BoxCollider", "size": [2, 3, 2]}]}
  ]
})");
    const std::string at = file + ":5:23: the player 'Level/Player' has no ";
    CommandResult r = run({"check", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(at + "RigidBody on its own object"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(at + "MeshRenderer on its own object"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(at + "character_model"), std::string::npos) << r.out;

    r = run({"plan", file, "--swipe", "L"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the player 'Level/Player' has no RigidBody"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("has no character_model"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("empty"), std::string::npos) << r.err;
}

// A chain of automatic slides, step by step: each step starts at the target
// of the one before and plans along the follow-up direction it left.
TEST_F(PlanCli, AChainIsFollowedStepByStep) {
    const std::string level = write("chain.level", kChainLevel);
    nlohmann::json p = plan({level, "--swipe", "R"});
    ASSERT_EQ(p["outcome"], "auto");
    auto vec = [](const nlohmann::json& v) {
        return v[0].dump() + "," + v[1].dump() + "," + v[2].dump();
    };
    int steps = 0;
    for (int step = 0; step < 6 && p["outcome"] == "auto"; ++step, ++steps) {
        SCOPED_TRACE("step " + std::to_string(step));
        const nlohmann::json next = plan({level, "--from", vec(p["target"]), "--next-dir", vec(p["next_dir"])});
        ASSERT_TRUE(next.is_object());
        EXPECT_EQ(next["from"], p["target"]);
        EXPECT_EQ(next["swipe"], p["next_dir"]);      // planned along the follow-up direction
        EXPECT_EQ(next["direction"], p["next_dir"]);
        p = next;
    }
    EXPECT_EQ(steps, 3) << "the bumper and the two corners hand on";
    EXPECT_EQ(p["outcome"], "slide") << p.dump();
    // Up from the start meets the corner 'L' from below, a side it does not
    // join: it prescribes nothing, so the stale direction given is handed on.
    EXPECT_EQ(plan({level, "--swipe", "U", "--next-dir", "0,0,-1"})["next_dir"],
              nlohmann::json::parse("[0.0, 0.0, -1.0]"));

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"plan", level},
             {"plan", level, "--next-dir", "1,0"},
             {"plan", level, "--next-dir", "1,0,0,"},
             {"plan", level, "--swipe", "R", "--from", "a,b,c"},
             {"plan", level, "--swipe", "R", "--from", "1,nan,0"},
             {"plan", level, "--swipe", "Q"},
         }) {
        const CommandResult r = run(bad);
        EXPECT_EQ(r.code, 2) << bad.back();
        EXPECT_NE(r.err, "") << bad.back();
    }
}
