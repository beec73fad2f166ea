/*
 * Plays named sounds through one audio source per table entry and raises the pitch of a quick run
 * of pickups. on_create must have run before Play, because it makes the sources that Play uses.
 * Play and on_frame share the streak state: Play starts or extends a streak, on_frame lets it run
 * out.
 */
#include "game/feedback/sound_manager.h"

namespace game {

void SoundManager::on_create() {
    // A live manager of this game (a test or tool may run other engines
    // beside it, whose managers are theirs) keeps its place.
    if (instance.alive() && instance.get() != this && &instance->engine() == &engine()) {
        object().destroy();
        return;
    }
    instance = this;
    engine().keep_across_loads(object());
    for (Sounds& s : sounds) {
        ss::Ref<ss::AudioSource> src = object().add<ss::AudioSource>();
        s.audio = src;
        src->play_on_create = false;
        src->set_clip(s.clip);
        src->set_volume(s.volume);
        src->set_pitch(s.pitch);
    }
}

void SoundManager::on_frame() {
    // The limit is tested before the time is added: with frames of 0.5 s the timer reads 0.5, 1.0,
    // 1.5, and the fourth frame ends the streak.
    if (timer <= 1.0f && still_pitch) {
        timer += engine().time().delta;
    } else {
        still_pitch = false;
        timer = 0.0f;
    }
}

void SoundManager::Play(const std::string& name) {
    for (Sounds& s : sounds) {
        if (s.name != name) continue;
        if (name == "collect_cube") {
            if (still_pitch) {
                timer = 0.0f;
                // Successive pickups play at 1.0, 1.01, 1.02 and so on; the entry's own pitch from
                // the table is replaced at the first one.
                s.audio->set_pitch(s.audio->pitch + 0.01f);
            } else {
                s.audio->set_pitch(1.0f);
                still_pitch = true;
            }
        }
        s.audio->play();
        return;
    }
}

void register_sound_manager(ss::Registry& r) {
    ss::register_audio(r);
    ss::describe_struct<Sounds>()
        .field("name", &Sounds::name)
        .field("volume", &Sounds::volume)
        .field("clip", &Sounds::clip)
        .field("pitch", &Sounds::pitch)
        .field("audio", &Sounds::audio);
    r.add<SoundManager>("SoundManager")
        .field("sounds", &SoundManager::sounds)
        .field("timer", &SoundManager::timer)
        .field("still_pitch", &SoundManager::still_pitch);
}

}  // namespace game
