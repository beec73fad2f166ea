// The sound descriptions: parsing, synthesis, and the shipped sound set.
#include "engine/audio/synth.h"
#include "listen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Follows a sound description from text to samples: parse_sound gives a SoundDesc or throws
// SynthError, and synthesize renders it into a Clip. The error and pitch tests stay on text and
// run from tables. The others turn the 16-bit samples into floats with to_float and pass windows
// of them to the listen helpers, so pitch is measured on the output, not read back from the
// description.
const std::string kSounds = std::string(SLIDESTACK_SOURCE_DIR) + "/assets/sounds";

// Scales so that 32767 becomes 1.0; the limits in the tests below are fractions of that full
// scale.
std::vector<float> to_float(const ss::Clip& c) {
    std::vector<float> out;
    for (int16_t s : c.samples) out.push_back(float(s) / 32767.0f);
    return out;
}

TEST(SoundText, BadDescriptionsNameTheFileLineAndProblem) {
    struct Case { const char* text; const char* expect; };
    const Case cases[] = {
        {"tone freq=A4 frq=3", "t.sound:1: unknown key 'frq'"},
        {"peak 0.5\ntone freq=H4", "t.sound:2: freq: 'H4' is neither a frequency"},
        {"tone freq=10", "t.sound:1: freq: 10 is outside the audible range"},
        {"tone dur=abc", "t.sound:1: dur: 'abc' is not a number"},
        {"tone gain=20", "t.sound:1: gain: 20 is out of range"},
        {"tone attack=0", "t.sound:1: attack: 0 is out of range"},
        {"tone sustain=0.5", "t.sound:1: sustain: needs a decay time"},
        {"tone dur=0", "t.sound:1: dur: a voice needs a duration above 0"},
        {"tone wave=pulse", "t.sound:1: wave: 'pulse' is not one of"},
        {"tone 440", "t.sound:1: expected KEY=VALUE, found '440'"},
        {"noise freq=440", "t.sound:1: unknown key 'freq' for noise"},
        {"noise to=3000", "t.sound:1: to: a cutoff sweep needs a filter"},
        {"volume 3\ntone", "t.sound:1: unknown setting 'volume'"},
        {"fade 0.1\ntone", "t.sound:1: fade: expected 2 value(s)"},
        {"# only a comment\n\n", "t.sound: no tone or noise voices"},
        {"tone partials=1:1,,2", "t.sound:1: partials: '' is not a number"},
    };
    for (const Case& c : cases) {
        try {
            ss::parse_sound(c.text, "t.sound");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ss::SynthError& e) {
            // Matches a substring, so a case may give just the start of a message, as the one for
            // 'H4' does.
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.text << "\n  gave: " << e.what();
        }
    }
}

TEST(SoundText, NoteNamesAndNumbers) {
    struct Case { const char* text; double hz; };
    // C4 lies nine semitones below A4: 440 * 2^(-9/12) = 261.6256. The table has four decimals,
    // hence the 1e-3 tolerance.
    const Case good[] = {{"A4", 440.0}, {"A5", 880.0}, {"C4", 261.6256}, {"C#5", 554.3653}, {"Eb3", 155.5635},
                         {"B-1", 15.4339}, {"1250", 1250.0}, {"27.5", 27.5}};
    for (const Case& c : good) {
        double hz = 0;
        ASSERT_TRUE(ss::parse_pitch(c.text, hz)) << c.text;
        EXPECT_NEAR(hz, c.hz, 1e-3) << c.text;
    }
    for (const char* bad : {"H4", "A", "a4", "A10", "C#", "4A", "", "A4x"}) {
        double hz = 0;
        EXPECT_FALSE(ss::parse_pitch(bad, hz)) << bad;
    }
}

TEST(SoundText, ToneIsHeardAtItsPitchWithTheRequestedPeakAndSilentEnds) {
    const ss::SoundDesc d = ss::parse_sound(
        "# test: a plain A4\npeak 0.5\ntone freq=A4 dur=0.25 attack=0.01 release=0.05 partials=1:1,2:0.2\n", "a.sound");
    EXPECT_EQ(d.about, "test: a plain A4");
    const ss::Clip c = ss::synthesize(d, "a");
    EXPECT_EQ(c.rate, 44100);
    // The release follows dur while the attack lies inside it: 0.25 + 0.05 = 0.30 s, or 13230
    // samples.
    EXPECT_NEAR(c.seconds(), 0.30, 0.001);
    EXPECT_NEAR(c.peak(), 0.5, 0.001);
    EXPECT_EQ(c.samples.front(), 0);
    EXPECT_EQ(c.samples.back(), 0);
    const std::vector<float> x = to_float(c);
    // Samples 2000 to 10000 miss both the attack (the first 441) and the release (from 11025), so
    // the level is steady where the pitch is measured.
    EXPECT_NEAR(listen::dominant_frequency({x.begin() + 2000, x.begin() + 10000}, c.rate, 200, 2000), 440.0, 0.2);
    // Synthesis is deterministic.
    EXPECT_EQ(ss::synthesize(d, "a").samples, c.samples);
}

TEST(SoundText, GlideEndsOnItsTargetAndLengthCutsWithAFade) {
    const ss::Clip c = ss::synthesize(
        ss::parse_sound("length 0.4\ntone freq=440 to=660 glide=0.1 dur=1 wave=triangle\n", "g.sound"), "g");
    EXPECT_NEAR(c.seconds(), 0.4, 0.001);
    EXPECT_EQ(c.samples.back(), 0);  // cut by `length`, faded all the same
    const std::vector<float> x = to_float(c);
    // The glide takes 0.1 s, 4410 samples, so a window from 6000 hears just the target; it ends at
    // 15000, inside the 17640 samples that `length` leaves.
    EXPECT_NEAR(listen::dominant_frequency({x.begin() + 6000, x.begin() + 15000}, c.rate, 200, 2000), 660.0, 0.3);
}

// Every sound of the game, as shipped: loads, fits its use (short), starts and
// ends at silence, leaves headroom and has no offset.
TEST(SoundSet, EveryNameHasACleanShortClip) {
    const ss::SoundDirLoad load = ss::load_sound_dir(kSounds);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(load.errors.empty()) << load.errors.front();
    std::map<std::string, const ss::Clip*> by_name;
    // The map points into load.clips, which must therefore stay unchanged while by_name is in use.
    for (const ss::Clip& c : load.clips) by_name[c.name] = &c;
    for (const char* name : {"button", "click", "openskin", "Coin", "swipe", "Clear", "collect_cube", "final_win"}) {
        // Has to stop the test here: operator[] on a missing name would insert a null pointer,
        // which the next line would follow.
        ASSERT_TRUE(by_name.count(name)) << "no clip for " << name;
        const ss::Clip& c = *by_name[name];
        SCOPED_TRACE(name);
        EXPECT_FALSE(c.about.empty());
        EXPECT_GT(c.seconds(), 0.02);
        EXPECT_LT(c.seconds(), 1.5);
        EXPECT_GT(c.peak(), 0.3);
        // The extra 1e-4 is about three 16-bit steps, room for rounding at a peak of 0.8.
        EXPECT_LE(c.peak(), 0.8f + 1e-4f);
        const std::vector<float> x = to_float(c);
        EXPECT_EQ(c.samples.front(), 0);
        EXPECT_EQ(c.samples.back(), 0);
        // The first half millisecond and the last two rise from and fall to silence.
        const size_t head = size_t(c.rate * 0.0005), tail = size_t(c.rate * 0.002);
        // At 44100 Hz these windows are 22 and 88 samples long.
        EXPECT_LT(listen::peak({x.begin(), x.begin() + long(head)}), 0.05);
        EXPECT_LT(listen::peak({x.end() - long(tail), x.end()}), 0.02);
        double mean = 0;
        for (float v : x) mean += v;
        // A constant offset shows up as a mean away from zero, which the peak checks alone would
        // miss.
        EXPECT_LT(std::abs(mean / double(x.size())), 0.01);
    }
    // The pickup sound is one clear note, so that its rise along a streak is heard.
    const std::vector<float> cube = to_float(*by_name["collect_cube"]);
    // The loop above has already asserted that this name exists. The window runs from about 5 ms
    // to 104 ms, so the clip needs at least 4600 samples.
    EXPECT_NEAR(listen::dominant_frequency({cube.begin() + 200, cube.begin() + 4600}, 44100, 300, 4000), 880.0, 1.0);
}

}  // namespace
