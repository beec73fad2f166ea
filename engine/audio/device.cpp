/*
 * Drives OpenAL Soft: opens an output or loopback device, turns clips into buffers and plays
 * sources through generation-checked handles. Clips live in a map by name; those added by
 * description have no buffer until play() or clip() calls render_pending, which synthesizes them
 * and hands them to add_clip, and that binds the sources awaiting them. Each slot mirrors what its
 * OpenAL source is set to, so the two must change together. OpenAL acts on the current context,
 * hence the bind() before source and buffer calls.
 */
#include "engine/audio/device.h"

#include "engine/audio/synth.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ss {

namespace {

const char* al_error_text(ALenum e) {
    switch (e) {
        case AL_INVALID_NAME: return "invalid name";
        case AL_INVALID_ENUM: return "invalid enum";
        case AL_INVALID_VALUE: return "invalid value";
        case AL_INVALID_OPERATION: return "invalid operation";
        case AL_OUT_OF_MEMORY: return "out of memory";
        default: return "unknown error";
    }
}

// Throws when the last AL call failed; `what` says what was being done.
void check_al(const char* what) {
    // Reading the error also clears it. OpenAL keeps an error until it is read, so callers that
    // must not report an older one call alGetError() before they start.
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) throw AudioError(std::string("audio: ") + what + ": " + al_error_text(e));
}

// Logs when the last AL call failed; for calls whose failure leaves a safe state.
void log_al(const char* what) {
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) spdlog::error("audio: {}: {}", what, al_error_text(e));
}

}  // namespace

// The destructor does not run when a constructor throws, so each failure after the device is open
// closes it here before throwing.
AudioDevice::AudioDevice(const AudioDef& def) : loopback_(def.loopback), rate_(def.rate) {
    if (loopback_) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            throw AudioError("audio: this OpenAL has no loopback extension (ALC_SOFT_loopback)");
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render_fn_ = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !supported || !render_fn_) throw AudioError("audio: the loopback functions are missing from OpenAL");
        device_ = open(nullptr);
        if (!device_) throw AudioError("audio: cannot open a loopback device");
        if (!supported(device_, rate_, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(device_);
            throw AudioError("audio: loopback device refuses stereo float output at " + std::to_string(rate_) + " Hz");
        }
        const ALCint attrs[] = {ALC_FREQUENCY, rate_, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_HRTF_SOFT, ALC_FALSE,
                                ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
        context_ = alcCreateContext(device_, attrs);
        name_ = "loopback";
    } else {
        device_ = alcOpenDevice(def.device.empty() ? nullptr : def.device.c_str());
        if (!device_) throw AudioError("audio: cannot open the output device" + (def.device.empty() ? std::string() : " '" + def.device + "'"));
        const ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
        context_ = alcCreateContext(device_, attrs);
        const ALCchar* n = alcGetString(device_, ALC_ALL_DEVICES_SPECIFIER);
        if (!n || !*n) n = alcGetString(device_, ALC_DEVICE_SPECIFIER);
        name_ = n ? n : "output";
        // A real device picks its own mixing rate, so def.rate is not requested here; rate_ takes
        // what the device reports and keeps def.rate only if it reports nothing.
        ALCint freq = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &freq);
        if (freq > 0) rate_ = freq;
    }
    if (!context_) {
        alcCloseDevice(device_);
        throw AudioError("audio: cannot create a context on '" + name_ + "'");
    }
    bind();
    // Drops any earlier error so that the next log line is about the distance model alone.
    alGetError();
    // Flat interface sounds: no distance attenuation anywhere.
    alDistanceModel(AL_NONE);
    log_al("set the distance model");
    set_master_gain(def.master_gain);
}

// Sources go before buffers because OpenAL refuses to delete a buffer that a source still holds,
// and both need the context, which is destroyed before its device.
AudioDevice::~AudioDevice() {
    bind();
    for (Slot& s : slots_)
        if (s.used) { alSourceStop(s.id); alDeleteSources(1, &s.id); release_tail(s); }
    // A clip still waiting for its first play has buffer 0, which OpenAL ignores on deletion.
    for (auto& [name, c] : clips_) alDeleteBuffers(1, &c.buffer);
    alGetError();
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

std::unique_ptr<AudioDevice> AudioDevice::open_output(bool headless) {
    // The last argument 0 keeps a value already set in the environment. This has to happen before
    // the first OpenAL call, since the library reads the variable when it initializes.
    if (headless) setenv("ALSOFT_DRIVERS", "null", 0);
    try {
        return std::make_unique<AudioDevice>(AudioDef{});
    } catch (const AudioError& e) {
        spdlog::warn("{}; sounds will be silent", e.what());
    }
    AudioDef silent;
    silent.loopback = true;
    return std::make_unique<AudioDevice>(silent);
}

void AudioDevice::bind() const {
    // The current context is shared by the whole process, so another AudioDevice may have made its
    // own current since the last call.
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

// ---- clips --------------------------------------------------------------------

void AudioDevice::add_clip(const Clip& clip) {
    if (clip.name.empty()) throw AudioError("audio: a clip needs a name");
    if (clip.samples.empty() || clip.rate <= 0) throw AudioError("audio: clip '" + clip.name + "' has no samples");
    bind();
    alGetError();
    ALuint buf = 0;
    alGenBuffers(1, &buf);
    check_al("create a buffer");
    alBufferData(buf, AL_FORMAT_MONO16, clip.samples.data(), ALsizei(clip.samples.size() * sizeof(int16_t)), clip.rate);
    // The new buffer is filled before the bank or any source is touched, so a refused clip leaves
    // an existing one of that name in place.
    if (ALenum e = alGetError(); e != AL_NO_ERROR) {
        alDeleteBuffers(1, &buf);
        throw AudioError("audio: clip '" + clip.name + "' refused by OpenAL: " + al_error_text(e));
    }
    auto it = clips_.find(clip.name);
    if (it != clips_.end()) {
        // Sources that use the old clip move to the new one (stopped).
        const ALuint old = it->second.buffer;
        // A clip that was waiting for its first play has no buffer: its
        // sources are the ones that await it.
        const bool was_pending = it->second.pending != nullptr;
        for (Slot& s : slots_) {
            // A rendered clip's users are found by buffer number. A pending clip's buffer is 0,
            // which every source without a clip also has, so there the awaits flag and the name
            // decide instead.
            if (!s.used || (was_pending ? !(s.awaits && s.def.clip == clip.name) : s.buffer != old)) continue;
            alSourceStop(s.id);
            alSourcei(s.id, AL_BUFFER, ALint(buf));
            release_tail(s);
            s.buffer = buf;
            s.held = false;
            s.awaits = false;
        }
        // Only now, after the loop has moved every source off it, can the old buffer be deleted.
        if (old != 0) alDeleteBuffers(1, &old);
        log_al("replace a clip");
        it->second = ClipEntry{clip, buf, nullptr};
    } else {
        clips_.emplace(clip.name, ClipEntry{clip, buf, nullptr});
    }
}

void AudioDevice::add_sound(SoundFile sound) {
    if (sound.name.empty()) throw AudioError("audio: a clip needs a name");
    auto it = clips_.find(sound.name);
    if (it != clips_.end() && !it->second.pending) {
        // Sources already hold the rendered buffer and do not await anything, so a deferred
        // replacement would leave them on the old sound; rendering now lets add_clip move them.
        add_clip(synthesize(sound.desc, sound.name, sound.file));
        return;
    }
    ClipEntry e;
    // These fields are copied before the description is moved into pending below. They let
    // clip_names() and a later render work without samples.
    e.clip.name = sound.name;
    e.clip.rate = sound.desc.rate;
    e.clip.about = sound.desc.about;
    e.clip.source = sound.file;
    e.pending = std::make_unique<SoundDesc>(std::move(sound.desc));
    if (it != clips_.end()) it->second = std::move(e);  // its awaiting sources keep awaiting
    else clips_.emplace(sound.name, std::move(e));
}

bool AudioDevice::render_pending(std::string_view name) {
    auto it = clips_.find(name);
    // True also for an unknown name: it means that no render failed, not that the clip exists.
    if (it == clips_.end() || !it->second.pending) return true;
    try {
        // add_clip finds the entry still pending, binds the sources that await it and then
        // replaces the entry, which frees the description.
        add_clip(synthesize(*it->second.pending, it->second.clip.name, it->second.clip.source));
        return true;
    } catch (const std::runtime_error& e) {  // SynthError, AudioError
        spdlog::error("{}; the clip is dropped", e.what());
    }
    // These sources keep the clip's name but have buffer 0 and no longer await, so later plays
    // start nothing and do not try to render again.
    for (Slot& s : slots_)
        if (s.used && s.awaits && s.def.clip == name) s.awaits = false;
    clips_.erase(it);
    return false;
}

std::vector<std::string> AudioDevice::load_clips(const std::string& dir, ClipLoad when) {
    // With FirstPlay the returned messages cover parsing and adding only; a new clip whose
    // synthesis fails later is reported in the log by render_pending.
    if (when == ClipLoad::FirstPlay) {
        SoundDirParse parsed = parse_sound_dir(dir);
        for (SoundFile& f : parsed.sounds) {
            try {
                add_sound(std::move(f));
            } catch (const std::runtime_error& e) {
                parsed.errors.push_back(e.what());
            }
        }
        return parsed.errors;
    }
    SoundDirLoad load = load_sound_dir(dir);
    for (const Clip& c : load.clips) {
        try {
            add_clip(c);
        } catch (const AudioError& e) {
            load.errors.push_back(e.what());
        }
    }
    return load.errors;
}

const Clip* AudioDevice::clip(std::string_view name) const {
    // Rendering a waiting clip changes no state a caller can see but the
    // samples being there, so the lookup stays const.
    const_cast<AudioDevice*>(this)->render_pending(name);
    // Looked up after the render, which may have erased the entry. The pointer stays good while
    // other clips are added, since map entries do not move; replacing this clip changes what it
    // points to, and dropping the clip ends it.
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second.clip;
}

std::vector<std::string> AudioDevice::clip_names() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : clips_) out.push_back(name);
    return out;
}

// ---- sources ------------------------------------------------------------------

AudioDevice::Slot* AudioDevice::slot(SourceHandle h) {
    // The result points into slots_, which create_source may reallocate, so it must not be kept
    // across a source creation.
    if (h.empty() || h.index >= slots_.size()) return nullptr;
    Slot& s = slots_[h.index];
    // Slots are reused, so the index alone is not enough: after handle {3, 1} is destroyed, slot 3
    // has generation 2 and the old handle finds nothing.
    return s.used && s.generation == h.generation ? &s : nullptr;
}

const AudioDevice::Slot* AudioDevice::slot(SourceHandle h) const {
    return const_cast<AudioDevice*>(this)->slot(h);
}

bool AudioDevice::valid(SourceHandle h) const { return slot(h) != nullptr; }

SourceHandle AudioDevice::create_source(const SourceDef& def) {
    bind();
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    // Checked before a slot is taken, so running out of sources throws with the slot list and the
    // count unchanged.
    check_al("create a source (too many sources?)");
    // Positioned relative to the listener and exactly on it, the source has no direction or
    // distance to be panned or attenuated by.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
    log_al("set up a source");
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.id = id;
    s.used = true;
    s.held = false;
    s.awaits = false;
    s.buffer = 0;
    s.def = {};
    ++live_sources_;
    const SourceHandle h{index, s.generation};
    // The setters clamp the values, store them in the slot and pass them to OpenAL. An unknown
    // clip name is logged but still yields a valid source.
    set_volume(h, def.volume);
    set_pitch(h, def.pitch);
    set_loop(h, def.loop);
    if (!def.clip.empty()) set_clip(h, def.clip);
    return h;
}

void AudioDevice::destroy_source(SourceHandle h) {
    Slot* s = slot(h);
    if (!s) return;
    bind();
    alSourceStop(s->id);
    alDeleteSources(1, &s->id);
    release_tail(*s);
    log_al("delete a source");
    s->used = false;
    s->held = false;
    // A new generation makes outstanding handles stale. On wrap-around 0 is skipped, because a
    // handle with generation 0 counts as empty.
    if (++s->generation == 0) s->generation = 1;
    free_.push_back(h.index);
    --live_sources_;
}

bool AudioDevice::set_clip(SourceHandle h, std::string_view name) {
    Slot* s = slot(h);
    if (!s) return false;
    bind();
    // OpenAL rejects a buffer change on a playing or paused source. This also means that setting
    // the same clip again ends its play.
    alSourceStop(s->id);
    s->held = false;
    ALuint buf = 0;
    bool ok = true;
    s->awaits = false;
    if (!name.empty()) {
        auto it = clips_.find(name);
        if (it == clips_.end()) {
            spdlog::error("audio: no clip named '{}' (clips come from the *.sound files of assets/sounds)", name);
            ok = false;
        } else {
            buf = it->second.buffer;
            s->awaits = it->second.pending != nullptr;
        }
    }
    // For a pending, unknown or empty name buf is 0, which detaches the source. Either way this
    // empties the source's queue, so release_tail can then delete the faded buffer it may have
    // held.
    alSourcei(s->id, AL_BUFFER, ALint(buf));
    release_tail(*s);
    log_al("set a source's clip");
    s->buffer = buf;
    s->def.clip = std::string(name);  // kept when unknown, so the error is logged once
    return ok;
}

void AudioDevice::set_volume(SourceHandle h, float volume) {
    Slot* s = slot(h);
    if (!s) return;
    // The clamped value is what gets stored, so settings() reports what is in effect: a volume of
    // 1.5 reads back as 1.
    s->def.volume = std::clamp(volume, 0.0f, 1.0f);
    bind();
    alSourcef(s->id, AL_GAIN, s->def.volume);
    log_al("set a source's volume");
}

void AudioDevice::set_pitch(SourceHandle h, float pitch) {
    Slot* s = slot(h);
    if (!s) return;
    s->def.pitch = std::clamp(pitch, 0.0f, 255.0f);
    bind();
    alSourcef(s->id, AL_PITCH, s->def.pitch);
    log_al("set a source's pitch");
}

void AudioDevice::set_loop(SourceHandle h, bool loop) {
    Slot* s = slot(h);
    if (!s) return;
    s->def.loop = loop;
    bind();
    alSourcei(s->id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    log_al("set a source's looping");
}

SourceDef AudioDevice::settings(SourceHandle h) const {
    const Slot* s = slot(h);
    // A stale or empty handle reads back as the defaults.
    return s ? s->def : SourceDef{};
}

// Renders a waiting clip, reports the request, then either drops it or restarts the source. For a
// restart the fading tail must be taken before the source is stopped, because its playback
// position is lost afterwards.
bool AudioDevice::play(SourceHandle h) {
    Slot* s = slot(h);
    if (!s) return false;
    if (s->awaits) render_pending(s->def.clip);  // binds this source (and the others that await it)
    // Evaluated after the render, which may have given the slot its buffer. A first play during
    // the pause therefore still renders the clip, though it is not heard.
    const bool heard = !paused_ && s->buffer != 0;
    if (s->buffer != 0 && on_play) on_play(PlayEvent{s->def.clip, s->def.volume, s->def.pitch, !paused_});
    bind();
    if (!heard) {
        // A play during the pause is dropped: it must not start when the
        // pause ends, and what this source was playing ends with it.
        alSourceStop(s->id);
        s->held = false;
        return false;
    }
    // Still sounding: the old play fades out over kRestartFade, then the
    // clip starts, queued on the same source so that nothing jumps.
    ALint state = AL_STOPPED;
    alGetSourcei(s->id, AL_SOURCE_STATE, &state);
    std::vector<int16_t> tail;
    // A looping source gets no tail because OpenAL loops the whole queue, so the faded piece would
    // come back on every round. A source that is not playing has nothing to fade.
    const Clip* c = s->def.loop || state != AL_PLAYING ? nullptr : clip(s->def.clip);
    if (c) tail = fading_tail(*s, *c);
    alSourceStop(s->id);
    alSourcei(s->id, AL_BUFFER, 0);  // empties the queue (or the static buffer)
    release_tail(*s);
    bool queued = false;
    if (!tail.empty()) {
        ALuint buf = 0;
        alGenBuffers(1, &buf);
        alBufferData(buf, AL_FORMAT_MONO16, tail.data(), ALsizei(tail.size() * sizeof(int16_t)), c->rate);
        if (alGetError() == AL_NO_ERROR) {
            // Both buffers are mono 16-bit at the clip's rate, as one queue requires, and OpenAL
            // goes from the first to the second without a gap.
            const ALuint queue[2] = {buf, s->buffer};
            alSourceQueueBuffers(s->id, 2, queue);
            queued = alGetError() == AL_NO_ERROR;
        }
        if (queued) {
            s->tail = buf;
            s->tail_samples = std::move(tail);
        } else {
            // If the tail cannot be queued the play still happens, only without the fade: the
            // source is detached, the tail buffer deleted, and the clip set directly below.
            alSourcei(s->id, AL_BUFFER, 0);
            alDeleteBuffers(1, &buf);
            alGetError();
        }
    }
    // When the tail was queued the clip is already behind it, and setting a buffer here would
    // replace that queue.
    if (!queued) alSourcei(s->id, AL_BUFFER, ALint(s->buffer));
    alSourcePlay(s->id);
    log_al("play a source");
    return true;
}

std::vector<int16_t> AudioDevice::fading_tail(const Slot& s, const Clip& clip) const {
    ALint offset = 0;
    alGetSourcei(s.id, AL_SAMPLE_OFFSET, &offset);
    if (alGetError() != AL_NO_ERROR || offset < 0) return {};
    // The offset counts from the start of the queue: the tail of an earlier
    // restart, then the clip.
    const std::vector<int16_t>* from = &clip.samples;
    size_t pos = size_t(offset);
    // With a 221-sample tail in front, offset 300 is sample 79 of the clip, while offset 100 is
    // still inside the tail. In that case the already faded samples are faded again, so quick
    // repeated restarts stay smooth too.
    if (s.tail != 0) {
        if (pos < s.tail_samples.size()) from = &s.tail_samples;
        else pos -= s.tail_samples.size();
    }
    if (pos >= from->size()) return {};
    // kRestartFade of output is that many seconds of the clip at its pitch.
    const double pitch = std::max(0.01f, s.def.pitch);
    // At 44100 Hz and pitch 1 this is 220.5, rounded up to 221 samples; at pitch 2 it is 441,
    // since the source runs through samples twice as fast.
    size_t n = size_t(std::ceil(kRestartFade * clip.rate * pitch));
    // At least 16 samples, so that a very low pitch still gets a ramp, but no more than what is
    // left from pos on.
    n = std::min(std::max<size_t>(n, 16), from->size() - pos);
    if (n < 2) return {};
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        // Raised cosine from 1 down to 0 at the last sample.
        const double g = 0.5 * (1.0 + std::cos(M_PI * double(i + 1) / double(n)));
        out[i] = int16_t(std::lround(double((*from)[pos + i]) * g));
    }
    return out;
}

void AudioDevice::release_tail(Slot& s) {
    // Zero means no tail, so callers need not check first.
    if (s.tail == 0) return;
    alDeleteBuffers(1, &s.tail);
    s.tail = 0;
    s.tail_samples.clear();
}

void AudioDevice::stop(SourceHandle h) {
    Slot* s = slot(h);
    if (!s) return;
    bind();
    alSourceStop(s->id);
    // Without this the end of the global pause would start the stopped source again.
    s->held = false;
}

bool AudioDevice::is_playing(SourceHandle h) const {
    const Slot* s = slot(h);
    if (!s) return false;
    // OpenAL reports a held source as paused, not playing, so the flag is asked first.
    if (s->held) return true;
    bind();
    ALint state = AL_STOPPED;
    alGetSourcei(s->id, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// ---- mix -------------------------------------------------------------------------

void AudioDevice::set_master_gain(float gain) {
    // NaN would pass through clamp, so a gain that is not finite becomes 1. Finite ones are
    // limited: 20 gives 16 and -1 gives 0.
    master_gain_ = std::isfinite(gain) ? std::clamp(gain, 0.0f, 16.0f) : 1.0f;
    bind();
    alListenerf(AL_GAIN, master_gain_);
    log_al("set the master gain");
}

double AudioDevice::output_latency() const {
    auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
    // Without the extension function the latency is unknown and reported as 0.
    if (!get) return 0.0;
    ALCint64SOFT clock_and_latency[2] = {0, 0};
    get(device_, ALC_DEVICE_CLOCK_LATENCY_SOFT, 2, clock_and_latency);
    // The query returns the device clock and then the latency, both in nanoseconds.
    return double(clock_and_latency[1]) * 1e-9;
}

// ---- pause ----------------------------------------------------------------------

void AudioDevice::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    bind();
    for (Slot& s : slots_) {
        if (!s.used) continue;
        if (paused) {
            ALint state = AL_STOPPED;
            alGetSourcei(s.id, AL_SOURCE_STATE, &state);
            // Only sources sounding at this moment are marked held, so ending the pause resumes
            // exactly these and leaves finished or stopped ones alone.
            if (state == AL_PLAYING) {
                alSourcePause(s.id);
                s.held = true;
            }
        } else if (s.held) {
            alSourcePlay(s.id);  // continues from where the pause caught it
            s.held = false;
        }
    }
    log_al(paused ? "pause the sources" : "resume the sources");
}

void AudioDevice::suspend() {
    if (loopback_ || suspended_) return;
    if (auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device_, "alcDevicePauseSOFT"))) {
        pause(device_);
        // Set only when the device was really paused, so resume() does nothing if the pause
        // function is missing.
        suspended_ = true;
    }
}

void AudioDevice::resume() {
    if (loopback_ || !suspended_) return;
    if (auto go = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"))) go(device_);
    suspended_ = false;
}

// ---- loopback -----------------------------------------------------------------

void AudioDevice::render(float* out, size_t frames) {
    if (!loopback_) throw AudioError("audio: render() needs a loopback device, '" + name_ + "' is an output device");
    bind();
    auto fn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_fn_);
    // OpenAL counts in ALCsizei; long renders go in pieces.
    while (frames > 0) {
        // A piece is at most 1048576 frames: 2500000 frames are mixed as 1048576, 1048576 and
        // 402848. The mix continues from piece to piece.
        const size_t n = std::min<size_t>(frames, 1u << 20);
        fn(device_, out, ALCsizei(n));
        // Each stereo frame is two floats, so the output pointer moves twice as far as the frame
        // count.
        out += n * 2;
        frames -= n;
    }
}

std::vector<float> AudioDevice::render(size_t frames) {
    std::vector<float> out(frames * 2);
    render(out.data(), frames);
    return out;
}

}  // namespace ss
