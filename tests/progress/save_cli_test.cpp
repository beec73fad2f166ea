// `slidestack save` and the game's first-run initialisation, through the
// real executable as a user runs it.
#include "engine/store/store.h"
#include "tests/support/command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Result = test_support::CommandResult;

// Each test works in its own temporary folder. Every call starts the executable again, so a value
// that one call sets and a later one reads has gone through the files on disk. The save folder is
// only named here, not created, and some tests rely on it being absent.
class SaveCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "slidestack-cli-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. If it
        // fails, the fatal assertion keeps the test body from running and root stays empty.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        save_dir = root / "save";
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed cleanup there and does not throw out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Runs slidestack with `args` (the save folder is added after "save").
    Result run(std::vector<std::string> args) {
        // The option goes between "save" and the subcommand: "save get coin" becomes "save
        // --save-dir DIR get coin". Other command lines pass unchanged and must name the folder
        // themselves.
        if (!args.empty() && args[0] == "save") args.insert(args.begin() + 1, {"--save-dir", save_dir.string()});
        return test_support::run_slidestack(args, root);
    }
    Result save(std::vector<std::string> args) {
        args.insert(args.begin(), "save");
        return run(args);
    }

    // run reads save_dir at each call, so a test can point later commands at another folder by
    // assigning it.
    fs::path root, save_dir;
};

}  // namespace

TEST_F(SaveCli, SetGetShowDelete) {
    struct Step { std::vector<std::string> args; int code; std::string out; };
    // The steps share one store and build on each other, so their order matters. Reading an absent
    // key succeeds with 0, but deleting one exits with 1. The listing is sorted by byte value,
    // which puts "Level" before "coin", and "+2147483647" is shown without its sign.
    const Step steps[] = {
        {{"show"}, 0, ""},
        {{"set", "coin", "250"}, 0, ""},
        {{"get", "coin"}, 0, "250\n"},
        {{"set", "scorecoin", "12.5"}, 0, ""},
        {{"get", "scorecoin"}, 0, "12.5\n"},          // read as the game reads it: a float
        {{"get", "scorecoin", "--int"}, 0, "0\n"},    // the other type's default
        {{"set", "scorecoin", "0"}, 0, ""},           // a progress key takes its own type: the float 0
        {{"get", "scorecoin"}, 0, "0\n"},
        {{"set", "Level", "3"}, 0, ""},
        {{"get", "level"}, 0, "0\n"},                 // case-sensitive keys
        {{"set", "min", "-2147483648"}, 0, ""},
        {{"set", "max", "+2147483647"}, 0, ""},
        {{"set", "two", "2", "--float"}, 0, ""},
        {{"show"}, 0, "Level int 3\ncoin int 250\nmax int 2147483647\nmin int -2147483648\nscorecoin float 0\ntwo float 2\n"},
        {{"delete", "coin"}, 0, ""},
        {{"get", "coin"}, 0, "0\n"},
        {{"delete", "coin"}, 1, ""},                  // nothing to delete
        {{"get", "absent", "--float"}, 0, "0\n"},
    };
    for (const Step& s : steps) {
        std::string line;
        for (const auto& a : s.args) line += a + " ";
        SCOPED_TRACE(line);
        const Result r = save(s.args);
        EXPECT_EQ(r.code, s.code) << r.err;
        EXPECT_EQ(r.out, s.out);
        // Standard error must be silent on success and must say something on failure.
        if (s.code == 0) EXPECT_EQ(r.err, "");
        else EXPECT_NE(r.err, "");
    }
}

TEST_F(SaveCli, BadArgumentsWriteNothing) {
    // The integer cases sit one step outside the 32-bit range at both ends: 2147483648 and
    // -2147483649. As a float, 1e39 is too large, since the maximum is about 3.4e38.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"set", "coin", "abc"},
        {"set", "coin", "12abc"},
        {"set", "coin", ""},
        {"set", "coin", "2147483648"},
        {"set", "coin", "-2147483649"},
        {"set", "coin", "99999999999999999999999"},
        {"set", "coin", "1.5", "--int"},
        {"set", "coin", "1e39", "--float"},
        {"set", "coin", "nan", "--float"},
        {"set", "coin", "inf", "--float"},
        {"set", "coin", "1", "--int", "--float"},
        {"set", "coin", "+-5"},
        {"set", "coin", "++5"},
        {"set", "coin", "-+5"},
        {"set", "coin", "+"},
        {"set", "coin", " 5"},
        {"set", "f", "+-5", "--float"},
        {"set", "f", "1e-46e", "--float"},
        {"set", "f", "-1e400", "--float"},
        // progress keys take their own type
        {"set", "level", "3.0"},
        {"set", "level", "3.5"},
        {"set", "skin4", "1e2"},
        {"set", "level", "3", "--float"},
        {"set", "scorecoin", "5", "--int"},
        {"set", "scorecoin", "five"},
        // keys with control characters
        {"set", "a\nb", "1"},
        {"set", "coin\n", "1"},
        {"set", "\x1b[2J", "1"},
        {"set", "tab\tkey", "1.5"},
        {"set", "coin"},
        {"set", "", "1"},
        {"set", "coin", "1", "2"},
        {"get"},
        {"delete"},
        {"show", "more"},
    };
    for (const auto& args : cases) {
        std::string line;
        // The brackets make empty arguments and leading spaces visible in a failure trace.
        for (const auto& a : args) line += "[" + a + "] ";
        SCOPED_TRACE(line);
        const Result r = save(args);
        // Code 2 stands for a command line that is refused, as opposed to 1 for a well-formed
        // command that could not be carried out, such as deleting an absent key.
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err, "");
        // The cases share one folder that must never come into being, so if one case creates it,
        // the cases after it fail here as well.
        EXPECT_FALSE(fs::exists(save_dir)) << "nothing may be written";
    }
    // The message says what was wrong.
    EXPECT_NE(save({"set", "coin", "2147483648"}).err.find("32-bit"), std::string::npos);
    EXPECT_NE(save({"frob"}).err.find("unknown command 'frob'"), std::string::npos);
    EXPECT_NE(save({"set", "coin", "abc"}).err.find("not a whole number"), std::string::npos);
    EXPECT_NE(save({"set", "level", "3.5"}).err.find("'3.5' is not a whole number ('level' holds an integer)"),
              std::string::npos);
    EXPECT_NE(save({"set", "scorecoin", "1", "--int"}).err.find("reads as a float"), std::string::npos);
    // Bytes are counted from 1, so the newline after "a" is byte 2. The message shows the key
    // escaped, so it stays on one line.
    EXPECT_NE(save({"set", "a\nb", "1"}).err.find("'a\\nb' holds a control character at byte 2"), std::string::npos);
}

// Keys of the game's progress table are written in the type the game reads
// them with; other keys by flag, or by a '.' in the value.
TEST_F(SaveCli, ProgressKeysTakeTheirOwnType) {
    struct Step { std::vector<std::string> args; std::string shown; };
    // Later rows overwrite earlier ones, and "own" changes from int to float on the way. A float
    // too small to represent is accepted and becomes 0 with its sign kept, whereas one too large
    // is refused, as the bad arguments above show.
    const Step steps[] = {
        {{"set", "scorecoin", "5"}, "scorecoin float 5"},
        {{"set", "scorecoin", "12.5", "--float"}, "scorecoin float 12.5"},
        {{"set", "level", "+3"}, "level int 3"},
        {{"set", "level", "4", "--int"}, "level int 4"},
        {{"set", "showskin13", "1"}, "showskin13 int 1"},
        {{"set", "own", "5"}, "own int 5"},
        {{"set", "own", "5", "--float"}, "own float 5"},
        {{"set", "own", "2.5"}, "own float 2.5"},
        {{"set", "f", "1e-46", "--float"}, "f float 0"},      // a valid float that rounds to 0
        {{"set", "f", "-1e-400", "--float"}, "f float -0"},
        {{"set", "f", "1e-40", "--float"}, "f float 1e-40"},  // a subnormal
        {{"set", "f", "3.4028235e38", "--float"}, "f float 3.4028235e+38"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.args[1] + " " + st.args[2]);
        const Result r = save(st.args);
        ASSERT_EQ(r.code, 0) << r.err;
        // The added newline ties the match to the end of a line, so "level int 3" does not match
        // "level int 30".
        EXPECT_NE(save({"show"}).out.find(st.shown + "\n"), std::string::npos) << save({"show"}).out;
    }
    EXPECT_EQ(save({"get", "scorecoin"}).out, "12.5\n");
    EXPECT_EQ(save({"get", "level"}).out, "4\n");
}

// A key holding control bytes (written by another tool) shows on one line, escaped.
TEST_F(SaveCli, ShowEscapesKeys) {
    {
        // The store is closed at the end of this block, before the executable opens the same
        // folder. It is filled directly because the command itself refuses such keys.
        ss::Store s(ss::StoreDef{save_dir.string()});
        s.set_int("coin", 3);
        // Printed raw, this key would add a line that looks like a real "level int 7" entry.
        s.set_int("coin 99\nlevel int 7", 1);
        // The length is given because the key contains a zero byte, where a plain C string would
        // end. The nine bytes are n, u, l, zero, x, escape, delete, tab and backslash.
        s.set_int(std::string("nul\0x\x1b\x7f\t\\", 9), 2);
    }
    const Result r = save({"show"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Newline and tab get their letter escapes, other control bytes two hex digits, and a
    // backslash is doubled so that it can't be mistaken for the start of an escape.
    EXPECT_EQ(r.out, "coin int 3\ncoin 99\\nlevel int 7 int 1\nnul\\x00x\\x1b\\x7f\\t\\\\ int 2\n");
}

TEST_F(SaveCli, InitAndReset) {
    Result r = save({"init"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string shown = save({"show"}).out;
    EXPECT_NE(shown.find("count int 1\n"), std::string::npos);
    EXPECT_NE(shown.find("firsttime int 0\n"), std::string::npos);
    EXPECT_NE(shown.find("map8 int 0\n"), std::string::npos);
    EXPECT_EQ(shown.find("skin9 "), std::string::npos);

    // A second init has to succeed, say so and change nothing, so the 500 coins must survive it.
    save({"set", "coin", "500"});
    r = save({"init"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("already"), std::string::npos);
    EXPECT_EQ(save({"get", "coin"}).out, "500\n");

    // MUTED stands for what a reset must keep, while coins go back to 0.
    save({"set", "MUTED", "1"});
    EXPECT_EQ(save({"reset"}).code, 0);
    EXPECT_EQ(save({"get", "coin"}).out, "0\n");
    EXPECT_EQ(save({"get", "MUTED"}).out, "1\n");
    const std::string after = save({"show"}).out;
    // A reset writes its default entries but leaves "firsttime" out, so the store is not empty
    // afterwards.
    EXPECT_EQ(after.find("firsttime"), std::string::npos);
    EXPECT_NE(after.find("skin11 int 0\n"), std::string::npos);
}

TEST_F(SaveCli, DamagedAndUnwritableSaves) {
    fs::create_directories(save_dir);
    { std::ofstream(save_dir / "progress.db") << "level=40\n"; }
    Result r = save({"show"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("moved it aside"), std::string::npos) << r.err;
    int kept = 0;
    // rfind with position 0 tests for a prefix, and each match adds 1. The damaged file must be
    // kept exactly once under its new name.
    for (auto& e : fs::directory_iterator(save_dir)) kept += e.path().filename().string().rfind("progress.db.bad-", 0) == 0;
    EXPECT_EQ(kept, 1);

    { std::ofstream(root / "plain file") << "x"; }
    // A folder can't be created beneath a plain file, whatever rights the user has, so the write
    // fails for root too. Reading from the same place still succeeds.
    save_dir = root / "plain file" / "save";
    r = save({"set", "coin", "5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the saved progress"), std::string::npos) << r.err;
    EXPECT_EQ(save({"get", "coin"}).code, 0);
}

// The game runs the first-run initialisation when it starts, for a store that has never been used.
TEST_F(SaveCli, TheGameInitialisesAFreshStoreOnce) {
    auto play = [&] {
        return run({"--headless", "--frames", "2", "--log", "error", "--save-dir", save_dir.string()});
    };
    play();
    EXPECT_EQ(save({"get", "firsttime"}).out, "0\n");
    // This is the line that proves the initialisation, because "firsttime" would read as 0 even if
    // it were absent.
    EXPECT_EQ(save({"get", "count"}).out, "1\n");
    // A count of 4 serves as a marker: a second initialisation would set it back to 1.
    save({"set", "count", "4"});
    play();
    EXPECT_EQ(save({"get", "count"}).out, "4\n");
    // A reset, then play, then the next start: the play is kept (the start
    // initialises only a store that has never held anything).
    save({"reset"});
    save({"set", "count", "9"});
    save({"set", "coin", "50"});
    save({"set", "level", "2"});
    play();
    EXPECT_EQ(save({"get", "count"}).out, "9\n");
    EXPECT_EQ(save({"get", "coin"}).out, "50\n");
    EXPECT_EQ(save({"get", "level"}).out, "2\n");
    EXPECT_EQ(save({"get", "firsttime"}).out, "0\n") << "absent, read as 0";
    // Only the listing can tell an absent entry from a stored 0, and so show that the start did
    // not initialise again.
    EXPECT_EQ(save({"show"}).out.find("firsttime"), std::string::npos);
}
