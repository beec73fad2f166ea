// `slidestack sound list` and `slidestack sound render`: the game's sound set,
// synthesized from assets/sounds/*.sound, and what the sound manager makes
// of a sequence of plays, mixed by OpenAL into a WAV file.
#include "app/context.h"
#include "engine/audio/device.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "game/feedback/sound_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace app {

namespace {

namespace fs = std::filesystem;

// Lists the synthesized sounds, or renders a timed sequence of them offline into a stereo WAV
// file. For a render, the cue texts are parsed, given start times from the clip lengths and
// sorted. A loop then steps a headless engine in fixed ticks and pulls audio from a loopback
// device, cutting each tick where a cue starts. Plays go through the game's own sound manager, so
// what the device reports for each one is printed after the file is written.
struct Cue {
    std::string name;
    double at = -1.0;  // < 0: when the cue before it has finished
};

// "NAME" or "NAME@SECONDS"; false with a message for a bad time.
bool parse_cue(const std::string& text, Cue& cue, std::string& error) {
    // Splits at the last '@', so a name may hold one itself: "a@b@2" is the sound "a@b" at 2
    // seconds. Without any '@', substr takes the whole text as the name and the time stays
    // negative.
    const size_t at = text.rfind('@');
    cue.name = text.substr(0, at);
    if (cue.name.empty()) { error = "'" + text + "': missing the sound name before '@'"; return false; }
    if (at == std::string::npos) return true;
    const std::string t = text.substr(at + 1);
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The parse must use up the whole text, so "1.5s" is refused instead of read as 1.5.
    // from_chars also accepts "inf" and "nan", which is why the finite test is needed.
    if (t.empty() || ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v) || v < 0 || v > 600) {
        error = "'" + text + "': the time after '@' must be seconds from 0 to 600";
        return false;
    }
    cue.at = v;
    return true;
}

// Strips a leading "NAME:" from a description line.
std::string about_of(const ss::Clip& c) {
    std::string a = c.about;
    // The prefix goes only when it is the clip's own name: for a clip "coin", "coin: a ding"
    // becomes "a ding", while "note: a ding" stays as it is.
    if (a.rfind(c.name + ":", 0) == 0) a = a.substr(c.name.size() + 1);
    while (!a.empty() && a.front() == ' ') a.erase(a.begin());
    return a;
}

int list_sounds(const Context& ctx) {
    const std::string dir = (fs::path(ctx.assets) / "sounds").string();
    ss::SoundDirLoad load = ss::load_sound_dir(dir);
    for (const std::string& e : load.errors) std::cerr << e << "\n";
    std::printf("%-14s %8s %6s  %s\n", "name", "seconds", "peak", "what it is");
    for (const ss::Clip& c : load.clips)
        std::printf("%-14s %8.3f %6.2f  %s\n", c.name.c_str(), c.seconds(), double(c.peak()), about_of(c).c_str());
    if (load.clips.empty() && load.errors.empty()) std::cerr << dir << ": no *.sound files\n";
    // Succeeds only when at least one clip loaded and no file had an error, though the good clips
    // are listed either way.
    return load.errors.empty() && !load.clips.empty() ? 0 : 1;
}

// A length of 0 means not given: the option itself accepts nothing below 0.01, so the value can't
// be asked for by mistake.
struct RenderOptions {
    std::vector<std::string> cues;
    std::string out;
    int rate = 44100;
    double tail = 0.25;
    double length = 0.0;
    std::string table;
};

// Returns 2 for a cue that is malformed or names an unknown sound, and 1 when the manager is
// missing or the file can't be written. Nothing is written to the output until the whole mix is
// done.
int render_sounds(const Context& ctx, const RenderOptions& o) {
    ss::init_log(ctx.log_level.c_str());
    std::vector<Cue> cues;
    for (const std::string& text : o.cues) {
        Cue c;
        std::string err;
        if (!parse_cue(text, c, err)) { std::cerr << "sound render: " << err << "\n"; return 2; }
        cues.push_back(c);
    }

    // A loopback device (declared first: it outlives the engine's sources)
    // and a headless engine in fixed-step mode.
    ss::AudioDef ac;
    ac.loopback = true;
    ac.rate = o.rate;
    ac.master_gain = game::kMixGain;  // what the game's output plays at
    ss::AudioDevice audio(ac);
    const float dt = 0.01f;
    ss::EngineDef cfg;
    cfg.fixed_frame = dt;
    ss::Engine e(cfg);
    game::register_sound_manager(e.registry());
    e.set_service<ss::AudioDevice>(&audio);
    const std::string dir = (fs::path(ctx.assets) / "sounds").string();
    // Clips that fail to load are reported but don't stop the render; a cue that needs one counts
    // as zero seconds long below.
    for (const std::string& err : audio.load_clips(dir)) std::cerr << err << "\n";

    // The game's own sound manager, from its layout.
    const std::string table = o.table.empty() ? (fs::path(dir) / "sound_manager.json").string() : o.table;
    std::vector<ss::ObjectRef> roots = ss::layout::build_file(e, table);
    ss::Ref<game::SoundManager> mgr;
    for (ss::ObjectRef r : roots)
        if (mgr.empty()) mgr = r.get_in_children<game::SoundManager>();
    if (!mgr.alive()) { std::cerr << "sound render: " << table << " has no SoundManager\n"; return 1; }

    // Times: a cue without one starts when the one before it ends.
    double end = 0.0, prev_end = 0.0;
    // Times are worked out in command-line order, before sorting, since "the one before" means the
    // one typed before. With A (0.5 s), B@2 (1 s) and C, A starts at 0, B at 2 and C at 3. `end`
    // is the latest finish of any cue, while `prev_end` may go back when a later cue has an
    // earlier time.
    for (Cue& c : cues) {
        auto it = std::find_if(mgr->sounds.begin(), mgr->sounds.end(), [&](const game::Sounds& s) { return s.name == c.name; });
        if (it == mgr->sounds.end()) {
            std::string names;
            for (const auto& s : mgr->sounds) names += (names.empty() ? "" : ", ") + s.name;
            std::cerr << "sound render: no sound named '" << c.name << "' (names are case-sensitive; known: " << names << ")\n";
            return 2;
        }
        const ss::Clip* clip = audio.clip(it->clip.name);
        const double len = clip ? clip->seconds() : 0.0;
        if (c.at < 0) c.at = prev_end;
        prev_end = c.at + len;
        end = std::max(end, prev_end);
    }
    // The loop below needs the cues in time order. The stable sort keeps cues with the same time
    // in the order they were typed.
    std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.at < b.at; });
    // A given length replaces both the end and the tail, so it may cut sounds short, and cues that
    // start after it are never played. Otherwise an end of 3 s with a 0.25 s tail gives 3.25 s, or
    // 143325 frames at 44100 Hz.
    const double total = o.length > 0 ? o.length : end + o.tail;
    const size_t frames = size_t(std::llround(total * o.rate));

    struct Heard { double at; ss::PlayEvent ev; };
    std::vector<Heard> heard;
    double now = 0.0;
    // The event is stamped with `now`, which the loop sets just before each Play. Both captured
    // locals outlive the loop that triggers the calls.
    audio.on_play = [&](const ss::PlayEvent& ev) { heard.push_back({now, ev}); };

    // Stereo samples are interleaved, two floats per frame, hence the factor 2 wherever a frame
    // position becomes an index.
    std::vector<float> mix(frames * 2, 0.0f);
    size_t pos = 0, next = 0;
    for (uint64_t k = 0; pos < frames; ++k) {
        // Each tick's end is computed from its number rather than added up, so rounding to whole
        // frames does not build up over a long render. The min cuts the last tick to the requested
        // length.
        const size_t frame_end = std::min(frames, size_t(std::llround(double(k + 1) * dt * o.rate)));
        while (next < cues.size()) {
            const size_t s = size_t(std::llround(cues[next].at * o.rate));
            if (s >= frame_end) break;
            // Audio is rendered up to the cue's exact frame before it is played, so it does not
            // wait for a tick border. At 44100 Hz a cue at 0.014 s falls on frame 617 of the tick
            // from 441 to 882: 176 frames are rendered, the sound starts, then the other 265
            // follow.
            if (s > pos) { audio.render(mix.data() + pos * 2, s - pos); pos = s; }
            now = double(pos) / o.rate;
            mgr->Play(cues[next].name);
            ++next;
        }
        if (frame_end > pos) { audio.render(mix.data() + pos * 2, frame_end - pos); pos = frame_end; }
        // The engine moves on only after the tick's audio is done, which keeps its clock in step
        // with the sound written so far.
        e.frame(dt);
    }

    const std::vector<int16_t> pcm = ss::to_pcm16(mix.data(), mix.size());
    try {
        ss::write_wav(o.out, pcm.data(), frames, 2, o.rate);
    } catch (const std::exception& ex) {
        std::cerr << "sound render: " << ex.what() << "\n";
        return 1;
    }
    std::printf("%s: %.3f s, %d Hz stereo\n", o.out.c_str(), total, o.rate);
    for (const Heard& h : heard)
        std::printf("  %7.3f s  %-14s pitch %.2f  volume %.2f%s\n", h.at, h.ev.clip.c_str(), double(h.ev.pitch),
                    double(h.ev.volume), h.ev.heard ? "" : "  (paused: silent)");
    return 0;
}

}  // namespace

// Both subcommands only set the exit code in their callbacks. The render options are shared with
// the callback because parsing fills them after this function has returned.
void add_command_sound(CLI::App& app, Context& ctx) {
    CLI::App* sound = app.add_subcommand("sound", "the game's sounds: list them, or render plays through the sound manager");
    sound->require_subcommand(1);

    CLI::App* list = sound->add_subcommand("list", "lists the sounds synthesized from assets/sounds/*.sound");
    list->callback([&ctx] { ctx.exit_code = list_sounds(ctx); });

    auto o = std::make_shared<RenderOptions>();
    CLI::App* render = sound->add_subcommand(
        "render",
        "plays NAME[@SECONDS]... through the sound manager and writes the mixed output as a WAV file; "
        "a NAME without a time starts when the sound before it ends");
    render->add_option("sounds", o->cues, "sound names, each optionally followed by @SECONDS")->required();
    render->add_option("--out,-o", o->out, "WAV file to write")->required();
    render->add_option("--rate", o->rate, "mixing rate in Hz")->check(CLI::Range(8000, 192000));
    render->add_option("--tail", o->tail, "seconds rendered after the last sound ends")->check(CLI::Range(0.0, 60.0));
    render->add_option("--length", o->length, "total seconds to render (instead of up to the end plus the tail)")
        ->check(CLI::Range(0.01, 600.0));
    render->add_option("--table", o->table, "layout with the SoundManager to use (default: assets/sounds/sound_manager.json)")
        ->check(CLI::ExistingFile);
    // Errors thrown while the device, engine or layout is set up end here as a message and exit
    // code 1; only the WAV write has its own handler inside.
    render->callback([&ctx, o] {
        try {
            ctx.exit_code = render_sounds(ctx, *o);
        } catch (const std::exception& ex) {
            std::cerr << "sound render: " << ex.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
