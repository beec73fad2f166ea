// `slidestack check` on hand-made scenes, through the real executable: every
// Button's method is looked up in its target's class tables, and a scene
// that plays needs its sound manager. Errors name the file, line and column
// of the component.
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using test_support::CommandResult;

struct CheckCli : ::testing::Test {
    test_support::TempDir dir{"slidestack-check"};
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        std::ofstream(path) << text;
        return path;
    }
    CommandResult check(const std::string& file) { return test_support::run_slidestack({"check", file}, dir.path()); }
};

const std::string kSounds = std::string(SLIDESTACK_SOURCE_DIR) + "/assets/sounds/sound_manager.json";

TEST_F(CheckCli, ButtonsNeedAMethodOfTheirTargetsClass) {
    const std::string file = write("buttons.json", R"({"objects": [
  {"name": "Sounds", "template": ")" + kSounds + R"("},
  {"name": "Manager", "components": [{"class": "GameManager"}]},
  {"name": "Good", "components": [{"class": "Button", "target": "Manager", "method": "resetall"}]},
  {"name": "Typo", "components": [{"class": "Button", "target": "Manager", "method": "resetal"}]},
  {"name": "Panel", "active": false, "children": [
    {"name": "Hidden", "components": [
      {"class": "Button", "target": "Manager", "component": "GameManager", "method": "nosuch"}]}]},
  {"name": "WrongClass", "components": [
    {"class": "Button", "target": "Manager", "component": "Image", "method": "resetall"}]},
  {"name": "Self", "components": [{"class": "Button", "method": "resetall"}]},
  {"name": "Plain", "components": [{"class": "Button"}]}
]})");
    const CommandResult r = check(file);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    // One line per bad button, at its Button component; the good and the
    // method-less ones pass.
    EXPECT_NE(r.out.find(file + ":5:35: the button 'Typo' calls 'resetal', and no component on 'Manager' has that button method"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find(file + ":8:7: the button 'Panel/Hidden' calls 'nosuch', which class GameManager has no button method of"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find(file + ":10:5: the button 'WrongClass' calls 'resetall' on a Image component, and 'Manager' has none"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find(file + ":11:35: the button 'Self' calls 'resetall', and no component on 'Self'"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("'Good'"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("'Plain'"), std::string::npos) << r.out;
}

TEST_F(CheckCli, ASceneThatPlaysNeedsItsSoundManager) {
    // The object is there, its component is not: every swipe would fail.
    const std::string bare = write("bare.json", R"({"objects": [
  {"name": "SoundManager"},
  {"name": "Manager", "components": [{"class": "GameManager"}]}
]})");
    CommandResult r = check(bare);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(bare + ":3:38: the scene has no SoundManager component (its object 'SoundManager' lacks it)"),
              std::string::npos) << r.out;

    const std::string placed = write("placed.json", R"({"objects": [
  {"name": "SoundManager", "template": ")" + kSounds + R"("},
  {"name": "Manager", "components": [{"class": "GameManager"}]}
]})");
    r = check(placed);
    EXPECT_EQ(r.code, 0) << r.out << r.err;

    // A scene that does not play needs none.
    const std::string quiet = write("quiet.json", R"({"objects": [{"name": "Sign"}]})");
    r = check(quiet);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
}

}  // namespace
