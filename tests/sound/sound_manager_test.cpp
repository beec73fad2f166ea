// SoundManager on the real mixer: what a player hears when the game plays
// its named sounds, rendered through OpenAL's loopback device with the
// shipped clips, frame by frame in fixed-step mode.
#include "engine/audio/device.h"
#include "engine/layout/layout.h"
#include "game/feedback/sound_manager.h"
#include "listen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using game::SoundManager;
using game::Sounds;

constexpr int kRate = 44100;
constexpr float kDt = 0.02f;
const std::string kSounds = std::string(SLIDESTACK_SOURCE_DIR) + "/assets/sounds";

ss::AudioDef loopback() {
    ss::AudioDef c;
    c.loopback = true;
    c.rate = kRate;
    return c;
}
ss::EngineDef fixed_frames() {
    ss::EngineDef c;
    c.fixed_frame = kDt;
    return c;
}

std::vector<Sounds> table(std::initializer_list<const char*> names) {
    std::vector<Sounds> t;
    for (const char* n : names) t.push_back({n, 1.0f, {n}, 1.0f, {}});
    return t;
}

class Rig : public ::testing::Test {
protected:
    Rig() : dev(loopback()), e(fixed_frames()) {
        game::register_sound_manager(e.registry());
        e.set_service<ss::AudioDevice>(&dev);
        const std::vector<std::string> errors = dev.load_clips(kSounds);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    ss::Ref<SoundManager> make_manager(std::vector<Sounds> sounds, const char* name = "SoundManager") {
        ss::ObjectRef o = e.create_template(name);
        o.add<SoundManager>()->sounds = std::move(sounds);
        return e.instantiate(e.as_template(o)).get<SoundManager>();
    }

    // Runs whole frames for `seconds`, hearing the mix of each frame.
    void run(double seconds) {
        const int n = int(std::lround(seconds / kDt));
        const size_t per_frame = size_t(std::lround(kDt * kRate));
        for (int i = 0; i < n; ++i) {
            const std::vector<float> f = dev.render(per_frame);
            heard.insert(heard.end(), f.begin(), f.end());
            e.frame(kDt);
        }
    }
    double now() const { return double(heard.size() / 2) / kRate; }
    std::vector<float> window(double from, double len) const {
        return listen::left(heard, size_t(std::lround(from * kRate)), size_t(std::lround((from + len) * kRate)));
    }
    // Plays `name` now, lets the sound play out for `gap` seconds and returns
    // the frequency heard in its first 0.1 s.
    double play_and_hear(ss::Ref<SoundManager> m, const char* name, double gap) {
        const double t = now();
        m->Play(name);
        run(gap);
        return listen::dominant_frequency(window(t + 0.005, 0.1), kRate, 300, 4000);
    }

    ss::AudioDevice dev;  // first: it outlives the engine and its sources
    ss::Engine e;
    std::vector<float> heard;  // stereo, from the start
};

TEST_F(Rig, CreationGivesEachEntryItsOwnSourceWithTheTablesSettings) {
    std::vector<Sounds> t = table({"button", "Coin", "collect_cube"});
    t[1].volume = 0.25f;
    t[2].pitch = 1.3f;
    auto m = make_manager(std::move(t));
    EXPECT_TRUE(SoundManager::instance == m);
    ASSERT_EQ(m->sounds.size(), 3u);
    EXPECT_EQ(dev.source_count(), 3u);
    for (const Sounds& s : m->sounds) {
        EXPECT_TRUE(s.audio.object() == m->object());
        EXPECT_FALSE(s.audio->play_on_create);
        EXPECT_FALSE(s.audio->is_playing());  // nothing plays on creation
        EXPECT_EQ(dev.settings(s.audio->source()).clip, s.clip.name);
    }
    EXPECT_NE(m->sounds[0].audio->source(), m->sounds[1].audio->source());
    EXPECT_FLOAT_EQ(dev.settings(m->sounds[1].audio->source()).volume, 0.25f);
    EXPECT_FLOAT_EQ(dev.settings(m->sounds[2].audio->source()).pitch, 1.3f);
    run(0.2);
    EXPECT_LT(listen::peak(window(0, 0.2)), 1e-6);

    // Different names sound at the same time; the same name restarts its source.
    m->Play("button");
    m->Play("Coin");
    EXPECT_TRUE(m->sounds[0].audio->is_playing());
    EXPECT_TRUE(m->sounds[1].audio->is_playing());
    run(0.06);
    m->Play("button");
    run(0.06);
    EXPECT_TRUE(m->sounds[0].audio->is_playing());  // the 0.09 s clip restarted at 0.06
}

// The pickup streak, heard: each pickup within a second of the previous one
// sounds 1% higher; a pause of more than a second starts again at 1.0.
TEST_F(Rig, PickupStreakRisesByOnePercentAndResetsAfterAPause) {
    auto m = make_manager(table({"collect_cube"}));
    run(0.1);
    const double f1 = play_and_hear(m, "collect_cube", 0.2);
    const double f2 = play_and_hear(m, "collect_cube", 0.2);
    const double f3 = play_and_hear(m, "collect_cube", 1.5);
    EXPECT_FALSE(m->still_pitch);
    EXPECT_EQ(m->timer, 0.0f);
    const double f4 = play_and_hear(m, "collect_cube", 0.2);
    EXPECT_NEAR(f1, 880.0, 1.0);
    EXPECT_NEAR(f2 / f1, 1.01, 0.001);
    EXPECT_NEAR(f3 / f1, 1.02, 0.001);
    EXPECT_NEAR(f4 / f1, 1.00, 0.001);
    EXPECT_TRUE(m->still_pitch);
}

TEST_F(Rig, GapBetweenTwoPickupsDecidesTheSecondPitch) {
    struct Case { double gap; double ratio; };
    // The streak ends on the first frame that finds more than 1 s since the
    // last pickup: 0.9 s continues it, 1.1 s and more start a new one.
    const Case cases[] = {{0.2, 1.01}, {0.9, 1.01}, {1.1, 1.00}, {1.5, 1.00}};
    auto m = make_manager(table({"collect_cube"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap);
        run(1.5);  // any earlier streak is over
        ASSERT_FALSE(m->still_pitch);
        const double f1 = play_and_hear(m, "collect_cube", c.gap);
        if (c.gap < 1.0) { EXPECT_NEAR(m->timer, c.gap, 1e-4); }
        const double f2 = play_and_hear(m, "collect_cube", 0.2);
        EXPECT_NEAR(f2 / f1, c.ratio, 0.001);
        if (c.ratio > 1.0) { EXPECT_NEAR(m->timer, 0.2, 1e-4); }  // restarted from 0 at the second pickup
    }
}

TEST_F(Rig, StreakHasNoUpperBoundAndTheTablePitchOnlyHoldsUntilTheFirstPickup) {
    std::vector<Sounds> t = table({"collect_cube"});
    t[0].pitch = 1.3f;
    auto m = make_manager(std::move(t));
    const double f1 = play_and_hear(m, "collect_cube", 0.2);
    EXPECT_NEAR(f1, 880.0, 1.0);  // the first pickup plays at 1.0, not at the table's 1.3
    double f11 = 0;
    for (int i = 2; i <= 11; ++i) f11 = play_and_hear(m, "collect_cube", 0.2);
    EXPECT_NEAR(m->sounds[0].audio->pitch, 1.10f, 1e-4f);
    EXPECT_NEAR(f11 / f1, 1.10, 0.001);
}

TEST_F(Rig, OtherNamesDuringAStreakLeaveItAlone) {
    std::vector<Sounds> t = table({"collect_cube", "button", "Coin"});
    t[1].pitch = 0.9f;
    auto m = make_manager(std::move(t));
    const double f1 = play_and_hear(m, "collect_cube", 0.3);
    const float timer = m->timer;
    m->Play("button");
    EXPECT_EQ(m->timer, timer);  // not reset by another name
    EXPECT_TRUE(m->still_pitch);
    run(0.3);
    m->Play("Coin");
    run(0.3);  // 0.9 s since the pickup
    EXPECT_FLOAT_EQ(m->sounds[1].audio->pitch, 0.9f);
    EXPECT_FLOAT_EQ(m->sounds[2].audio->pitch, 1.0f);
    const double f2 = play_and_hear(m, "collect_cube", 0.2);
    EXPECT_NEAR(f2 / f1, 1.01, 0.001);
}

TEST_F(Rig, UnknownAndWrongCaseNamesAreSilent) {
    auto m = make_manager(table({"button", "Coin", "collect_cube"}));
    const double t = now();
    for (const char* name : {"coin", "COIN", "Button", "button ", "", "collect_Cube", "final_win"}) m->Play(name);
    EXPECT_FALSE(m->still_pitch);  // "collect_Cube" is not the pickup sound
    run(0.5);
    EXPECT_LT(listen::peak(window(t, 0.5)), 1e-6);
    for (const Sounds& s : m->sounds) EXPECT_FALSE(s.audio->is_playing());
}

TEST(SoundManagerAlone, EmptyTablePlaysNothing) {
    ss::AudioDevice dev(loopback());
    ss::Engine e(fixed_frames());
    game::register_sound_manager(e.registry());
    e.set_service<ss::AudioDevice>(&dev);
    auto m = e.create_object("SoundManager").add<SoundManager>();
    for (const char* name : {"button", "collect_cube", ""}) m->Play(name);
    e.frames(3, kDt);
    EXPECT_EQ(e.errors_caught(), 0u);
    EXPECT_FALSE(m->still_pitch);
    EXPECT_EQ(dev.source_count(), 0u);
    EXPECT_LT(listen::peak(dev.render(4410)), 1e-6);
}

// Only a manager of the same engine counts as "already live": a tool or test
// that runs a second engine gets a working manager there.
TEST(SoundManagerAlone, ManagerOfAnotherEngineDoesNotRemoveThisOne) {
    ss::Engine a(fixed_frames()), b(fixed_frames());
    game::register_sound_manager(a.registry());
    game::register_sound_manager(b.registry());
    auto ma = a.create_object("SoundManager").add<SoundManager>();
    auto mb = b.create_object("SoundManager").add<SoundManager>();
    a.frame(kDt);
    b.frame(kDt);
    EXPECT_TRUE(ma.alive());
    EXPECT_TRUE(mb.alive());
    EXPECT_TRUE(SoundManager::instance == mb);
}

TEST_F(Rig, FirstOfTwoEntriesWithOneNameIsTheOnePlayed) {
    std::vector<Sounds> t = table({"collect_cube"});
    t.push_back({"collect_cube", 1.0f, {"final_win"}, 1.0f, {}});
    auto m = make_manager(std::move(t));
    const double f = play_and_hear(m, "collect_cube", 0.3);
    EXPECT_NEAR(f, 880.0, 1.0);
    EXPECT_FALSE(m->sounds[1].audio->is_playing());
    EXPECT_LT(listen::peak(window(now() - 0.1, 0.1)), 1e-6);  // the pluck is over; no fanfare
}

TEST_F(Rig, GlobalPauseSilencesPlaysAndTheyDoNotStartLater) {
    auto m = make_manager(table({"button", "collect_cube"}));
    dev.set_paused(true);
    const double t = now();
    m->Play("button");
    m->Play("collect_cube");
    run(0.3);
    dev.set_paused(false);
    run(0.5);
    EXPECT_LT(listen::peak(window(t, 0.8)), 1e-6);
    // Sound on again: plays are heard.
    const double t2 = now();
    m->Play("button");
    run(0.1);
    EXPECT_GT(listen::rms(window(t2, 0.08)), 0.01);
}

TEST_F(Rig, SecondManagerDestroysItselfAndLeavesTheFirstAsItWas) {
    auto first = make_manager(table({"collect_cube", "button"}));
    play_and_hear(first, "collect_cube", 0.2);
    play_and_hear(first, "collect_cube", 0.1);  // streak: pitch 1.01
    const size_t sources = dev.source_count();

    auto second = make_manager(table({"collect_cube", "Coin", "swipe"}), "SoundManager (copy)");
    ss::ObjectRef second_object = second.object();
    EXPECT_TRUE(SoundManager::instance == first);
    run(0.02);  // the destroy happens at the end of the frame
    EXPECT_FALSE(second_object.alive());
    EXPECT_TRUE(SoundManager::instance == first);
    EXPECT_EQ(dev.source_count(), sources);
    ASSERT_EQ(first->sounds.size(), 2u);
    EXPECT_TRUE(first->sounds[0].audio.alive());
    EXPECT_TRUE(first->still_pitch);
    EXPECT_NEAR(first->timer, 0.12f, 1e-4f);
    EXPECT_NEAR(first->sounds[0].audio->pitch, 1.01f, 1e-5f);
    play_and_hear(first, "collect_cube", 0.1);
    EXPECT_NEAR(first->sounds[0].audio->pitch, 1.02f, 1e-5f);
}

// The game's scenes place the shipped manager layout; loading a scene again
// keeps the first manager and the copy in the new scene removes itself.
class CodeScene : public ss::SceneLoader {
public:
    struct Prep : ss::ScenePreparation {
        std::string file;
        float step() override { return 1.0f; }
        void build(ss::Engine& e) override {
            ss::layout::build_file(e, file);
            e.create_object("Level");
        }
    };
    std::unique_ptr<ss::ScenePreparation> prepare(ss::Engine&, const ss::SceneInfo&) override {
        auto p = std::make_unique<Prep>();
        p->file = kSounds + "/sound_manager.json";
        return p;
    }
};

TEST_F(Rig, ShippedManagerSurvivesSceneLoadsAndPlaysEveryName) {
    CodeScene loader;
    e.set_scene_loader(&loader);
    e.set_scene_list({{0, "Levels", ""}});
    e.load_scene_now("Levels");
    ASSERT_TRUE(e.scene_error().empty()) << e.scene_error();
    auto m = SoundManager::instance;
    ASSERT_TRUE(m.alive());
    ss::ObjectRef level = e.find("Level");
    const size_t sources = dev.source_count();

    play_and_hear(m, "collect_cube", 0.2);
    ASSERT_TRUE(e.load_scene(0));
    run(0.04);
    EXPECT_FALSE(level.alive());
    EXPECT_TRUE(e.find("Level").alive());
    EXPECT_TRUE(SoundManager::instance == m);
    EXPECT_EQ(e.find_components<SoundManager>().size(), 1u);
    EXPECT_EQ(dev.source_count(), sources);
    EXPECT_TRUE(m->still_pitch);  // the streak state came through the load

    // Every name of the game's table is in the shipped layout and is heard.
    for (const char* name : {"button", "click", "openskin", "Coin", "swipe", "Clear", "collect_cube", "final_win"}) {
        SCOPED_TRACE(name);
        const double t = now();
        m->Play(name);
        run(0.1);
        EXPECT_GT(listen::rms(window(t, 0.1)), 0.003);
        run(1.5);
    }
}

}  // namespace

namespace {
// Largest sample-to-sample step of a stretch.
double max_step(const std::vector<float>& x) {
    double m = 0.0;
    for (size_t i = 1; i < x.size(); ++i) m = std::max(m, double(std::fabs(x[i] - x[i - 1])));
    return m;
}
}  // namespace

// A sound restarted while it still plays: the old play fades out over a few
// milliseconds, then the clip starts again. Heard against the same sound
// played once: around the restart no step is larger than the clip's own,
// and after the fade the restart sounds exactly like a fresh play.
TEST_F(Rig, ARestartFadesTheOldPlayOutInsteadOfJumping) {
    dev.set_master_gain(game::kMixGain);
    for (const char* name : {"Coin", "final_win"}) {
        SCOPED_TRACE(name);
        auto m = make_manager(table({name}), name);
        run(0.2);
        const double fresh = now();
        m->Play(name);
        run(2.0);
        const double first = now();
        m->Play(name);
        run(0.1);
        const double again = now();  // 0.1 s in, the clip still sounding
        ASSERT_TRUE(m->sounds[0].audio->is_playing());
        m->Play(name);
        run(2.0);

        const double span = ss::kRestartFade + 0.006;  // the fade, the limiter's 1 ms, some of the new start
        const double at_restart = max_step(window(again - 0.0005, span));
        const double own = std::max(max_step(window(fresh + (again - first) - 0.0005, span)),
                                    max_step(window(fresh, span)));
        EXPECT_LE(at_restart, own * 1.05 + 1e-3) << "a click at the restart";
        // The restart itself stays: kRestartFade later (to the sample), the
        // clip from its start (past the mixer's gain ramp of a fresh voice).
        const std::vector<float> played = window(fresh + 0.003, 0.3);
        double diff = 1e9;
        for (int shift = -3; shift <= 3; ++shift) {
            const std::vector<float> restarted = window(again + ss::kRestartFade + 0.003 + shift / double(kRate), 0.3);
            double d = 0.0;
            for (size_t i = 0; i < played.size(); ++i) d = std::max(d, double(std::fabs(restarted[i] - played[i])));
            diff = std::min(diff, d);
        }
        EXPECT_LT(diff, 0.02 * listen::peak(played)) << "the restarted clip differs from a fresh play";
        m->object().destroy();
        SoundManager::instance = {};
        run(0.1);
    }
}

// The game's mix level: each cue of the shipped table alone, and all nine at
// once, with the game's master gain. The loudest cue peaks near -3 dBFS; all
// nine together stay within full scale (the output limiter).
TEST_F(Rig, TheShippedSetPeaksNearMinusThreeAndAllNineDoNotClip) {
    dev.set_master_gain(game::kMixGain);
    std::vector<ss::ObjectRef> roots = ss::layout::build_file(e, kSounds + "/sound_manager.json");
    ASSERT_EQ(roots.size(), 1u);
    ss::Ref<SoundManager> m = roots[0].get<SoundManager>();
    ASSERT_EQ(m->sounds.size(), 9u);
    auto dbfs = [](double peak) { return 20.0 * std::log10(peak); };
    double loudest = 0.0;
    std::string loudest_name;
    for (const Sounds& s : m->sounds) {
        run(0.1);
        const double t = now();
        m->Play(s.name);
        run(1.6);
        const double p = listen::peak(window(t, 1.6));
        if (p > loudest) loudest = p, loudest_name = s.name;
    }
    EXPECT_EQ(loudest_name, "final_win");
    EXPECT_NEAR(dbfs(loudest), -3.0, 0.5);

    run(0.1);
    const double t = now();
    for (const Sounds& s : m->sounds) m->Play(s.name);
    run(1.6);
    const std::vector<float> all(heard.begin() + std::ptrdiff_t(std::lround(t * kRate)) * 2, heard.end());
    double top = 0.0;
    for (float x : all) top = std::max(top, double(std::fabs(x)));
    EXPECT_LE(top, 1.0) << "all nine at once pass full scale";
    EXPECT_GT(dbfs(top), -1.0) << "the limiter holds them just below full scale";
}
