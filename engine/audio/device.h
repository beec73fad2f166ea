// The audio device: OpenAL Soft output, the clip bank, sources and the
// global pause.
//
// One AudioDevice owns one OpenAL device and context, the buffers of every
// clip added to it and every source created on it; destroying it releases all
// of them (handles that remain simply stop working). It is an engine service
// (engine.service<AudioDevice>()); game code reaches it through AudioSource
// components (engine/audio/audio_source.h).
//
// Two kinds of output:
//   - a real output device (the system's default, or a named one). Headless
//     runs use OpenAL Soft's null driver (ALSOFT_DRIVERS=null), which mixes
//     and discards;
//   - a loopback device, mixed only when render() is called: tests and the
//     `sound render` tool hear exactly what a player would hear.
//
// Sources are flat (no distance, no panning): every sound of the game is an
// interface sound. Volume is 0..1; pitch is the playback-rate factor (1:
// as recorded, 2: an octave up and twice as fast).
//
// Restarts do not click: play() on a source that is still sounding first
// plays the next few milliseconds of the old play faded out (kRestartFade),
// then the clip from its start, on the same source (a looping source
// restarts at once). The mix has a master gain (the listener's gain) and
// OpenAL Soft's output limiter, so that sounds at once that would pass full
// scale are held just below it instead of clipping.
//
// The global pause (set_paused) is the game's sound-off switch: sources that
// are playing are paused and continue when the pause ends; a play requested
// during the pause is silent and does not start later. It is done here, not
// with the OpenAL device pause, which a loopback device refuses; suspend() and
// resume() use the device pause for going to the background on a real device.
//
// Single thread: call it from the engine's thread only.
#pragma once

#include "engine/audio/clip.h"
#include "engine/audio/synth.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace ss {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioDef {
    bool loopback = false;    // true: mixed in memory by render(), no output
    std::string device;       // output device name; empty: the system's default
    int rate = 44100;         // mixing rate in Hz (loopback; real devices choose their own)
    float master_gain = 1.0f; // gain of the whole mix, >= 0 (1: none)
};

// How long the old play of a restarted source takes to fade out, in seconds
// of output.
inline constexpr double kRestartFade = 0.005;

// A source on one AudioDevice; zero generation is the empty handle.
struct SourceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool empty() const { return generation == 0; }
    friend bool operator==(const SourceHandle&, const SourceHandle&) = default;
};

// When load_clips renders the clips: all at once, or each on its first play.
enum class ClipLoad { Now, FirstPlay };

struct SourceDef {
    std::string clip;     // clip name; empty: none yet
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback-rate factor, >= 0
    bool loop = false;
};

// What a play request did, for tools and reports (AudioDevice::on_play).
struct PlayEvent {
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool heard = true;  // false: refused by the global pause
};

class AudioDevice {
public:
    // Opens the device; throws AudioError saying what failed.
    explicit AudioDevice(const AudioDef& def = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The game's output: the default device (headless: the null driver, by
    // setting ALSOFT_DRIVERS=null unless the environment sets it). When no
    // output opens, a loopback device stands in (silent) and a warning is logged.
    static std::unique_ptr<AudioDevice> open_output(bool headless);

    bool is_loopback() const { return loopback_; }
    int rate() const { return rate_; }             // mixing rate in Hz
    const std::string& name() const { return name_; }

    // --- clips --------------------------------------------------------------
    // Adds (or replaces, keeping the sources that use it) a clip; throws
    // AudioError for an empty clip or one OpenAL refuses.
    void add_clip(const Clip& clip);
    // Adds a clip that is synthesized from its description when a source
    // first plays it (or clip() first asks for it), so sounds that are never
    // played cost nothing but their parsing. A description that turns out to
    // give no sound is logged then and the clip is dropped (its sources play
    // nothing). Replacing a clip that is already rendered renders the new one
    // at once, as add_clip does.
    void add_sound(SoundFile sound);
    // Adds every clip of the *.sound files of `dir`, rendered now or on first
    // play (add_sound); returns one message per file that failed (those
    // clips are missing, the rest load).
    std::vector<std::string> load_clips(const std::string& dir, ClipLoad when = ClipLoad::Now);
    // The clip by name, rendered if it was waiting for its first play;
    // nullptr when unknown (or its description gave no sound).
    const Clip* clip(std::string_view name) const;
    std::vector<std::string> clip_names() const;    // sorted, rendered or not

    // --- sources ------------------------------------------------------------
    // Creates a stopped source; throws AudioError when OpenAL has none left.
    SourceHandle create_source(const SourceDef& def = {});
    void destroy_source(SourceHandle h);        // stale or empty: nothing
    bool valid(SourceHandle h) const;
    size_t source_count() const { return live_sources_; }
    // Sets the clip by name; false (with a log line) when no clip has that
    // name, and the source then plays nothing. An empty name clears it.
    bool set_clip(SourceHandle h, std::string_view clip);
    void set_volume(SourceHandle h, float volume);  // clamped to 0..1
    void set_pitch(SourceHandle h, float pitch);    // clamped to 0..255
    void set_loop(SourceHandle h, bool loop);
    SourceDef settings(SourceHandle h) const;       // what the source is set to
    // Plays the clip from its start (restarting the source if it plays).
    // False when nothing was started: no clip, stale handle, or the global
    // pause (the request is then dropped, it does not start later).
    bool play(SourceHandle h);
    void stop(SourceHandle h);
    bool is_playing(SourceHandle h) const;  // also true while held by the global pause

    // --- mix -------------------------------------------------------------------
    // The gain of the whole mix (clamped to 0..16); the output limiter keeps
    // the result below full scale.
    void set_master_gain(float gain);
    float master_gain() const { return master_gain_; }
    // Seconds between the mixer and the output (the limiter looks ahead
    // about 1 ms): a change, such as the pause, is heard this much later.
    double output_latency() const;

    // --- global pause ------------------------------------------------------
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // --- background -------------------------------------------------------
    // Stops and restarts mixing on a real device (app in the background);
    // nothing on a loopback device.
    void suspend();
    void resume();

    // --- loopback -----------------------------------------------------------
    // Mixes `frames` stereo frames into `out` (interleaved left, right; floats
    // in -1..1). Throws AudioError on a device that is not a loopback one.
    void render(float* out, size_t frames);
    std::vector<float> render(size_t frames);

    // Called for every play request, heard or not.
    std::function<void(const PlayEvent&)> on_play;

private:
    // A clip and its OpenAL buffer; while `pending` holds its description
    // the clip has no samples and no buffer yet (add_sound).
    struct ClipEntry {
        Clip clip;
        unsigned buffer = 0;
        std::unique_ptr<SoundDesc> pending;
    };
    struct Slot {
        unsigned id = 0;
        uint32_t generation = 1;
        bool used = false;
        bool held = false;  // paused by the global pause
        bool awaits = false;  // set to a clip that is not rendered yet: bound when it is
        SourceDef def;
        unsigned buffer = 0;
        unsigned tail = 0;                  // the faded end of the old play, queued before the clip
        std::vector<int16_t> tail_samples;  // what `tail` holds
    };
    Slot* slot(SourceHandle h);
    const Slot* slot(SourceHandle h) const;
    void bind() const;
    // Renders a clip waiting for its first play and binds the sources set to
    // it; nothing for a rendered or unknown clip. False when it gave no sound
    // (logged; the clip is then dropped).
    bool render_pending(std::string_view name);
    // The next kRestartFade of what the slot is playing, faded out; empty
    // when nothing of it is left to fade.
    std::vector<int16_t> fading_tail(const Slot& s, const Clip& clip) const;
    // Deletes the slot's tail buffer; the source must no longer hold it.
    void release_tail(Slot& s);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int rate_ = 44100;
    std::string name_;
    bool paused_ = false;
    bool suspended_ = false;
    float master_gain_ = 1.0f;
    // Mutable: a lookup through clip() may render a clip waiting for its first play.
    mutable std::map<std::string, ClipEntry, std::less<>> clips_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_sources_ = 0;
    void* render_fn_ = nullptr;
};

}  // namespace ss
