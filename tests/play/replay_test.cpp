// A golden table of (level, swipes, outcome, final-state hash): each line
// replays to the same outcome and hash, at 30, 60 and 144 frames per second
// (the fixed step is the game's only clock). A change of behaviour shows up
// here first; when the change is meant, run `slidestack play FILE --swipes
// ... --json` and take the new hash.
#include "tests/play/play_rig.h"

namespace {

using namespace play_test;

struct Golden {
    const char* level;
    const char* swipes;
    const char* outcome;
    const char* hash;
};

const Golden kGolden[] = {
    {"chain", "R", "playing", "b0b89472f0385b83"},
    {"corridor", "R L R", "playing", "d3b81bef4b4a99a7"},
    {"hole", "R L U", "playing", "80f0477f4f6e1c58"},
    {"parts", "R", "playing", "62f182dffa7b3d9d"},
    {"stack", "R L", "playing", "6e0e6df4d47a5ac7"},
    {"gap", "R L", "playing", "3a2da979c92019f2"},
    {"empty_gap", "R", "lost", "d41e77176c56f2f8"},
    {"road", "U L R R L U", "won", "6b83b1e7a3521fc0"},
    {"fraction", "U L R U", "won", "0f2eaab30e24e46f"},
    {"fraction", "U U", "won", "ac69c0d2b74b1c5e"},
    {"ice", "R", "playing", "03c1ec0d6a7f94d7"},
};

std::string hex(uint64_t h) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

TEST(Replay, TheGoldenTableReplaysAtEveryFrameRate) {
    for (const Golden& g : kGolden) {
        for (float fps : {60.0f, 30.0f, 144.0f}) {
            SCOPED_TRACE(std::string(g.level) + " \"" + g.swipes + "\" at " + std::to_string(int(fps)) + " fps");
            Played p(g.level, fps);
            p.swipes(g.swipes);
            const game::PlayReport r = p.report();
            EXPECT_EQ(r.outcome, g.outcome);
            EXPECT_EQ(hex(r.state_hash()), g.hash) << game::report_text(r);
        }
    }
}

}  // namespace
