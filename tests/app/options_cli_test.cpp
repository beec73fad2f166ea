// The command line as users type it: program-wide options anywhere on the
// line, "--name=" with nothing after "=", values past their type. Every
// malformed line exits 2, names the option, and creates no save file.
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::CommandResult;

// Each test gets its own temporary folder, which is also handed to the program's runs, so tests do
// not see each other's saves.
struct OptionsCli : ::testing::Test {
    test_support::TempDir dir{"slidestack-options"};
    CommandResult run(std::vector<std::string> args) { return test_support::run_slidestack(args, dir.path()); }
};

TEST_F(OptionsCli, MalformedOptionsExit2AndWriteNothing) {
    const std::string save = dir.file("save");
    struct Case {
        std::vector<std::string> args;
        // A piece of text that the error output must contain.
        const char* says;
    };
    // The `--save-dir=` followed by `--json` checks that an empty value stays empty and does not
    // take the next word as the folder. 18446744073709551616 is 2 to the 64th, one more than an
    // unsigned 64-bit number can hold, so it must be refused and not wrap to 0.
    const std::vector<Case> cases = {
        // After the command, as the README writes it: the same check as before it.
        {{"save", "--save-dir", "", "set", "coin", "1"}, "the folder is empty"},
        {{"save", "set", "coin", "1", "--save-dir", ""}, "the folder is empty"},
        {{"save", "--save-dir=", "set", "coin", "1"}, "the folder is empty"},
        {{"play", "0", "--swipes", "U R U", "--save-dir=", "--json"}, "the folder is empty"},
        {{"--assets=", "play", "0", "--swipes", "U", "--save-dir", save}, "--assets"},
        {{"--safe-area", "nan", "0", "0", "0", "--headless", "--frames", "1", "--save-dir", save}, "finite number"},
        {{"play", "0", "--swipes", "U", "--safe-area", "0", "0", "inf", "0", "--save-dir", save}, "finite number"},
        {{"--seed", "-1", "--headless", "--frames", "1", "--save-dir", save}, "--seed"},
        {{"play", "0", "--swipes", "U", "--seed", "18446744073709551616", "--save-dir", save}, "--seed"},
        {{"--scene", "", "--headless", "--frames", "1", "--save-dir", save}, "the name is empty"},
        {{"dump", "--scene", "", "--save-dir", save}, "the name is empty"},
        {{"solve", "x.level", "--max-states", "99999999999999999999"}, "--max-states"},
        {{"solve", "x.level", "--max-states", "-1"}, "--max-states"},
        {{"play", "0", "--swipes", "U", "--dt", "nan", "--save-dir", save}, "--dt"},
    };
    for (const Case& c : cases) {
        std::string line;
        // The quotes keep an empty argument visible in a failure message, as ''.
        for (const std::string& a : c.args) line += "'" + a + "' ";
        SCOPED_TRACE(line);
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(save + "/progress.db"));
        // This folder would appear if `--json` had been taken for the save folder's name.
        EXPECT_FALSE(fs::exists(dir.file("--json")));
    }
}

// A program-wide option means the same wherever it stands.
TEST_F(OptionsCli, ProgramOptionsParseTheSameAnywhere) {
    // One folder per spelling, so a value saved through one cannot make another pass.
    const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    // The writes are asserted, since reading back means nothing if one of them failed.
    ASSERT_EQ(run({"--save-dir", a, "save", "set", "coin", "7"}).code, 0);
    ASSERT_EQ(run({"save", "--save-dir", b, "set", "coin", "7"}).code, 0);
    ASSERT_EQ(run({"save", "set", "coin", "7", "--save-dir=" + c}).code, 0);
    for (const std::string& d : {a, b, c}) {
        const CommandResult r = run({"save", "get", "coin", "--save-dir", d});
        EXPECT_EQ(r.code, 0) << r.err;
        // The whole output must be the number and a line end, so that scripts can use it as it is.
        EXPECT_EQ(r.out, "7\n") << d;
    }
}

}  // namespace
