// The audio device on OpenAL Soft's real mixer, heard through the loopback
// device: sources, volume, pitch, restart, the global pause, and the
// AudioSource component.
#include "engine/audio/audio_source.h"
#include "engine/audio/device.h"
#include "engine/audio/synth.h"
#include "listen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int kRate = 44100;

ss::Clip tone_clip(const std::string& name, const char* text) {
    return ss::synthesize(ss::parse_sound(text, name + ".sound"), name);
}

class Device : public ::testing::Test {
protected:
    Device() : dev(loopback()) {
        dev.add_clip(tone_clip("a4", "peak 0.5\ntone freq=A4 dur=0.3 attack=0.005 release=0.02\n"));
        dev.add_clip(tone_clip("e5", "peak 0.5\ntone freq=E5 dur=0.3 attack=0.005 release=0.02\n"));
    }
    static ss::AudioDef loopback() { ss::AudioDef c; c.loopback = true; c.rate = kRate; return c; }
    // Renders `seconds` and returns the left channel.
    std::vector<float> hear(double seconds) {
        const std::vector<float> st = dev.render(size_t(seconds * kRate));
        return listen::left(st, 0, st.size() / 2);
    }
    ss::AudioDevice dev;
};

TEST_F(Device, SourcePlaysItsClipAtItsPitchAndVolumeThenFallsSilent) {
    struct Case { float pitch; float volume; double hz; };
    const Case cases[] = {{1.0f, 1.0f, 440.0}, {2.0f, 1.0f, 880.0}, {0.5f, 1.0f, 220.0}, {1.0f, 0.5f, 440.0}};
    double full_rms = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " volume " << c.volume);
        const ss::SourceHandle s = dev.create_source({"a4", c.volume, c.pitch, false});
        ASSERT_TRUE(dev.play(s));
        EXPECT_TRUE(dev.is_playing(s));
        const std::vector<float> x = hear(0.12);
        EXPECT_NEAR(listen::dominant_frequency(x, kRate, 100, 2000), c.hz, 0.3);
        const double r = listen::rms({x.begin() + 1000, x.end()});
        if (c.volume == 1.0f && c.pitch == 1.0f) full_rms = r;
        if (c.volume == 0.5f) { EXPECT_NEAR(r / full_rms, 0.5, 0.01); }
        // The clip is 0.32 s long at pitch 1: after it, silence and a stopped source.
        hear(0.32 / c.pitch);
        EXPECT_LT(listen::peak(hear(0.05)), 1e-6);
        EXPECT_FALSE(dev.is_playing(s));
        dev.destroy_source(s);
    }
    EXPECT_EQ(dev.source_count(), 0u);
}

TEST_F(Device, PlayRestartsFromTheStartAndTwoSourcesSoundTogether) {
    const ss::SourceHandle a = dev.create_source({"a4"});
    const ss::SourceHandle e = dev.create_source({"e5"});
    dev.play(a);
    hear(0.25);
    dev.play(a);  // restart: the whole 0.32 s clip again from here
    hear(0.2);
    EXPECT_TRUE(dev.is_playing(a));  // without the restart it would have ended
    dev.play(e);
    const std::vector<float> both = hear(0.05);
    EXPECT_GT(listen::amplitude_at(both, kRate, 440.0), 0.1);
    EXPECT_GT(listen::amplitude_at(both, kRate, 659.255), 0.1);
    hear(0.1);  // 0.35 s after the restart
    EXPECT_FALSE(dev.is_playing(a));
    EXPECT_TRUE(dev.is_playing(e));
}

// Restarts in quick succession (each within the fade of the one before)
// and a restart while paused leave one play that ends on time, in silence.
TEST_F(Device, RestartsInQuickSuccessionEndCleanly) {
    const ss::SourceHandle a = dev.create_source({"a4"});
    dev.play(a);
    hear(0.1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(dev.play(a));
        hear(0.001);
    }
    EXPECT_TRUE(dev.is_playing(a));
    hear(0.2);
    EXPECT_NEAR(listen::dominant_frequency(hear(0.05), kRate, 100, 2000), 440.0, 0.5);
    hear(0.1);  // the clip (0.32 s) has ended, 0.35 s after the last restart
    EXPECT_FALSE(dev.is_playing(a));
    EXPECT_LT(listen::peak(hear(0.05)), 1e-6);
    dev.play(a);
    hear(0.05);
    dev.set_clip(a, "e5");  // a new clip while the queue plays
    EXPECT_FALSE(dev.is_playing(a));
    ASSERT_TRUE(dev.play(a));
    EXPECT_NEAR(listen::dominant_frequency(hear(0.1), kRate, 100, 2000), 659.255, 0.5);
    dev.destroy_source(a);
    EXPECT_EQ(dev.source_count(), 0u);
}

TEST_F(Device, GlobalPauseHoldsWhatPlaysAndDropsNewPlays) {
    const ss::SourceHandle a = dev.create_source({"a4"});
    const ss::SourceHandle e = dev.create_source({"e5"});
    dev.play(a);
    hear(0.1);
    dev.set_paused(true);
    EXPECT_TRUE(dev.paused());
    EXPECT_FALSE(dev.play(e));  // dropped
    hear(dev.output_latency() + 0.0005);  // what was mixed before the pause
    EXPECT_LT(listen::peak(hear(0.5)), 1e-6);
    dev.set_paused(false);
    // The held sound goes on where it was; the dropped one never starts.
    const std::vector<float> after = hear(0.15);
    EXPECT_GT(listen::rms(after), 0.05);
    EXPECT_NEAR(listen::dominant_frequency(after, kRate, 100, 2000), 440.0, 0.5);
    EXPECT_FALSE(dev.is_playing(e));
    hear(0.2);
    EXPECT_LT(listen::peak(hear(0.1)), 1e-6);
    // A play during the pause also ends what that source was holding.
    dev.play(a);
    hear(0.05);
    dev.set_paused(true);
    dev.play(a);
    dev.set_paused(false);
    EXPECT_FALSE(dev.is_playing(a));
    hear(dev.output_latency() + 0.0005);
    EXPECT_LT(listen::peak(hear(0.2)), 1e-6);
}

TEST_F(Device, UnknownClipsAndStaleHandlesPlayNothing) {
    std::vector<ss::PlayEvent> events;
    dev.on_play = [&](const ss::PlayEvent& ev) { events.push_back(ev); };
    const ss::SourceHandle s = dev.create_source({"nope"});
    EXPECT_EQ(dev.settings(s).clip, "nope");
    EXPECT_FALSE(dev.play(s));
    EXPECT_FALSE(dev.set_clip(s, "A4"));  // clip names are case-sensitive
    EXPECT_FALSE(dev.play(s));
    dev.destroy_source(s);
    EXPECT_FALSE(dev.valid(s));
    EXPECT_FALSE(dev.play(s));
    dev.destroy_source(s);  // twice: nothing
    EXPECT_LT(listen::peak(hear(0.1)), 1e-6);
    EXPECT_TRUE(events.empty());
    EXPECT_THROW(dev.add_clip(ss::Clip{"empty", 44100, {}, "", ""}), ss::AudioError);
}

TEST_F(Device, ReplacingAClipKeepsTheSourcesThatUseIt) {
    const ss::SourceHandle s = dev.create_source({"a4"});
    dev.add_clip(tone_clip("a4", "tone freq=660 dur=0.2\n"));
    ASSERT_TRUE(dev.play(s));
    EXPECT_NEAR(listen::dominant_frequency(hear(0.1), kRate, 100, 2000), 660.0, 0.5);
}

// Clips rendered on their first play sound exactly as the ones rendered at
// load; a description that gives no sound is dropped when first played, and
// replacing a waiting clip binds the sources that wait for it.
TEST_F(Device, ClipsRenderedOnFirstPlaySoundAsTheOnesRenderedAtLoad) {
    test_support::TempDir dir;
    auto write = [&](const std::string& name, const char* text) { std::ofstream(dir.file(name)) << text; };
    write("chime.sound", "# a test chime\npeak 0.5\ntone freq=A4 dur=0.2 partials=1:1,2:0.3\nnoise at=0.05 dur=0.05 gain=0.2 seed=3\n");
    write("hush.sound", "tone freq=A4 dur=0.1 gain=0\n");
    write("later.sound", "tone freq=E5 dur=0.2\n");
    ss::AudioDevice now(loopback());
    const std::vector<std::string> now_errors = now.load_clips(dir.path());
    ASSERT_EQ(now_errors.size(), 1u);
    EXPECT_NE(now_errors[0].find("hush.sound"), std::string::npos) << now_errors[0];
    EXPECT_TRUE(dev.load_clips(dir.path(), ss::ClipLoad::FirstPlay).empty());
    EXPECT_EQ(dev.clip_names(), (std::vector<std::string>{"a4", "chime", "e5", "hush", "later"}));

    // The same samples, heard the same way.
    const ss::SourceHandle a = now.create_source({"chime", 0.8f, 1.5f, false});
    const ss::SourceHandle b = dev.create_source({"chime", 0.8f, 1.5f, false});
    ASSERT_TRUE(now.play(a));
    ASSERT_TRUE(dev.play(b));
    EXPECT_EQ(now.render(size_t(0.3 * kRate)), dev.render(size_t(0.3 * kRate)));
    ASSERT_NE(dev.clip("chime"), nullptr);
    EXPECT_EQ(dev.clip("chime")->samples, now.clip("chime")->samples);
    EXPECT_EQ(dev.clip("chime")->about, "a test chime");

    // Silence: logged and dropped at its first play; its sources play nothing.
    const ss::SourceHandle h = dev.create_source({"hush"});
    EXPECT_FALSE(dev.play(h));
    EXPECT_EQ(dev.clip("hush"), nullptr);
    EXPECT_FALSE(dev.set_clip(h, "hush"));

    // A waiting clip replaced by a rendered one: its sources play the new one.
    const ss::SourceHandle w = dev.create_source({"later"});
    dev.add_clip(tone_clip("later", "tone freq=660 dur=0.2\n"));
    ASSERT_TRUE(dev.play(w));
    EXPECT_NEAR(listen::dominant_frequency(hear(0.1), kRate, 100, 2000), 660.0, 0.5);
}

TEST(AudioOutput, NullDriverDeviceMixesWithoutARenderCall) {
    // ALSOFT_DRIVERS=null is set for tests; open_output(true) sets it otherwise.
    std::unique_ptr<ss::AudioDevice> out = ss::AudioDevice::open_output(true);
    EXPECT_FALSE(out->is_loopback());
    out->add_clip(tone_clip("a", "tone freq=A4 dur=0.05\n"));
    const ss::SourceHandle s = out->create_source({"a"});
    EXPECT_TRUE(out->play(s));
    out->suspend();
    out->resume();
    float buf[2];
    EXPECT_THROW(out->render(buf, 1), ss::AudioError);
}

// The component: its own source per copy, play on creation, and silence
// without an audio service.
TEST_F(Device, AudioSourceComponentOwnsOneSourcePerCopy) {
    ss::Engine e;
    ss::register_audio(e.registry());
    e.set_service<ss::AudioDevice>(&dev);
    ss::ObjectRef tmpl = e.create_template("Beeper");
    auto proto = tmpl.add<ss::AudioSource>();
    proto->clip = {"a4"};
    proto->play_on_create = true;
    EXPECT_EQ(dev.source_count(), 0u);  // templates make no sound
    ss::ObjectRef one = e.instantiate(e.as_template(tmpl));
    ss::ObjectRef two = e.instantiate(e.as_template(tmpl));
    auto s1 = one.get<ss::AudioSource>(), s2 = two.get<ss::AudioSource>();
    EXPECT_EQ(dev.source_count(), 2u);
    EXPECT_NE(s1->source(), s2->source());
    EXPECT_TRUE(s1->is_playing());
    EXPECT_TRUE(s2->is_playing());
    // Fields written directly are applied by the next play.
    s1->pitch = 2.0f;
    s1->play();
    s2->stop();
    EXPECT_NEAR(listen::dominant_frequency(hear(0.1), kRate, 100, 2000), 880.0, 0.5);
    one.destroy();
    e.frame(0.02f);
    EXPECT_EQ(dev.source_count(), 1u);

    ss::Engine quiet;  // no audio service: fields kept, nothing heard, nothing thrown
    auto q = quiet.create_object("Q").add<ss::AudioSource>();
    q->set_clip({"a4"});
    q->play();
    EXPECT_FALSE(q->is_playing());
    EXPECT_EQ(q->clip.name, "a4");
}

}  // namespace
