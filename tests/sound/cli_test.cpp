// `slidestack sound render` and `sound list`, run as the command line runs
// them: the WAV file holds what the sound manager played, streak included.
#include "app/context.h"
#include "listen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Takes args by value because the program name has to go in front: argv stores pointers into these
// strings, so the insert must come before the loop that collects them.
int run(std::vector<std::string> args, app::Context& ctx) {
    CLI::App cli{"slidestack"};
    cli.add_option("--assets", ctx.assets);
    app::add_commands(cli, ctx);
    args.insert(args.begin(), "slidestack");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    try {
        cli.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // Help requests also arrive as a ParseError, but exit() gives 0 for them; every other
        // parse failure becomes 2, whatever code the library chose.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    return ctx.exit_code;
}

struct Wav {
    int channels = 0, rate = 0, bits = 0;
    std::vector<float> left;
};

// Expects the plain 44-byte header with samples right behind it. A shorter file or other tags give
// zero channels and no samples.
Wav read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    Wav w;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVEfmt ", 8)) return w;
    // Little-endian; going through uint8_t stops bytes above 127 from sign-extending. 44100 is
    // stored as 68, 172: 68 + 172 * 256.
    auto u16 = [&](size_t o) { return int(uint8_t(b[o])) | int(uint8_t(b[o + 1])) << 8; };
    w.channels = u16(22);
    w.rate = u16(24) | u16(26) << 16;
    w.bits = u16(34);
    const size_t n = size_t(u16(40) | u16(42) << 16) / 2;
    // Steps one frame at a time, keeping its first sample; the second bound stops at the real end
    // of a truncated file.
    for (size_t i = 0; i + 1 < n && 44 + 2 * i + 1 < b.size(); i += size_t(w.channels))
        w.left.push_back(float(int16_t(u16(44 + 2 * i))) / 32767.0f);
    return w;
}

TEST(SoundCommand, RenderWritesTheStreakAsHeard) {
    const std::string out = (std::filesystem::temp_directory_path() / "slidestack_streak_test.wav").string();
    app::Context ctx;
    // Gaps of 0.2, 0.2 and 1.6 s: two pickups continue the streak, the last starts a new one.
    ASSERT_EQ(run({"sound", "render", "collect_cube@0", "collect_cube@0.2", "collect_cube@0.4", "collect_cube@2",
                   "--out", out}, ctx), 0);
    const Wav w = read_wav(out);
    std::remove(out.c_str());
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bits, 16);
    // Up to the end of the last 0.14 s pluck, plus the 0.25 s tail.
    ASSERT_NEAR(double(w.left.size()) / 44100, 2.0 + 0.14 + 0.25, 0.001);
    auto pitch_at = [&](double t) {
        // Skips 200 samples (4.5 ms) of onset, then takes 0.1 s, which ends inside the 0.14 s
        // pluck. The fatal length check above keeps these iterators in range.
        const auto from = w.left.begin() + long(t * 44100) + 200;
        return listen::dominant_frequency({from, from + 4410}, 44100, 300, 4000);
    };
    const double f1 = pitch_at(0.0);
    EXPECT_NEAR(pitch_at(0.2) / f1, 1.01, 0.001);
    EXPECT_NEAR(pitch_at(0.4) / f1, 1.02, 0.001);
    EXPECT_NEAR(pitch_at(2.0) / f1, 1.00, 0.001);
    // The third pluck ends at 0.54 s and the fourth starts at 2 s.
    EXPECT_LT(listen::peak({w.left.begin() + long(0.6 * 44100), w.left.begin() + long(1.9 * 44100)}), 1e-4);
}

TEST(SoundCommand, BadInputIsAnErrorAndListShowsTheSet) {
    app::Context ctx;
    const std::string out = (std::filesystem::temp_directory_path() / "slidestack_bad_test.wav").string();
    // No time, a negative time, a time that is not a number, an empty name.
    for (const char* bad : {"coin", "Coin@-1", "Coin@soon", "@1"}) {
        app::Context c;
        EXPECT_EQ(run({"sound", "render", bad, "--out", out}, c), 2) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"sound", "list"}, ctx), 0);
    const std::string listed = testing::internal::GetCapturedStdout();
    // The newline and space make this match a whole name at the start of a line.
    for (const char* name : {"button", "click", "openskin", "Coin", "swipe", "Clear", "collect_cube", "final_win"})
        EXPECT_NE(listed.find(std::string("\n") + name + " "), std::string::npos) << name;
}

}  // namespace
