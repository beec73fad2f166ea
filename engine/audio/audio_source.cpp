/*
 * Keeps a component's clip, volume, pitch and loop fields in step with one source on the
 * AudioDevice service. on_create makes the source from the fields, the setters write a field and
 * then the source, and play() pushes the fields that differ before it starts. After creation the
 * calls here go through device(), so a missing service or a stale handle skips the device half
 * while the setters still change the fields.
 */
#include "engine/audio/audio_source.h"

namespace ss {

AudioDevice* AudioSource::device() const {
    AudioDevice* d = engine().service<AudioDevice>();
    return d && d->valid(src_.h) ? d : nullptr;
}

void AudioSource::on_create() {
    AudioDevice* d = engine().service<AudioDevice>();
    if (!d) return;
    src_.h = d->create_source({clip.name, volume, pitch, loop});
    if (play_on_create && !clip.name.empty()) play();
}

void AudioSource::on_destroy() {
    if (AudioDevice* d = device()) d->destroy_source(src_.h);
    src_.h = {};
}

void AudioSource::play() {
    AudioDevice* d = device();
    if (!d || !enabled) return;
    const SourceDef now = d->settings(src_.h);
    // Only on a real change: the device's set_clip stops the source, and a stopped source has no
    // old play left to fade out on a restart.
    if (now.clip != clip.name) d->set_clip(src_.h, clip.name);
    if (now.volume != volume) d->set_volume(src_.h, volume);
    if (now.pitch != pitch) d->set_pitch(src_.h, pitch);
    if (now.loop != loop) d->set_loop(src_.h, loop);
    d->play(src_.h);
}

void AudioSource::stop() {
    if (AudioDevice* d = device()) d->stop(src_.h);
}

bool AudioSource::is_playing() const {
    AudioDevice* d = device();
    return d && d->is_playing(src_.h);
}

void AudioSource::set_clip(ClipRef c) {
    clip = std::move(c);
    if (AudioDevice* d = device()) d->set_clip(src_.h, clip.name);
}

void AudioSource::set_volume(float v) {
    volume = v;
    if (AudioDevice* d = device()) d->set_volume(src_.h, v);
}

void AudioSource::set_pitch(float p) {
    pitch = p;
    if (AudioDevice* d = device()) d->set_pitch(src_.h, p);
}

void AudioSource::set_loop(bool on) {
    loop = on;
    if (AudioDevice* d = device()) d->set_loop(src_.h, on);
}

void register_audio(Registry& r) {
    if (r.find<AudioSource>()) return;
    r.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_create", &AudioSource::play_on_create);
}

}  // namespace ss
