// SoundManager: the one component through which the game plays its sounds.
//
// The layout gives it a table of named sounds (`sounds`: name, clip, volume,
// pitch). When created it gives every entry an AudioSource of its own on the
// manager's object; Play(name) restarts the source of the first entry with
// that exact (case-sensitive) name. The first manager becomes `instance` and
// is kept across scene loads; a manager created while another is live
// destroys its own object at once and leaves the first untouched.
//
// The cube-pickup sound "collect_cube" rises by 0.01 in pitch for every pickup
// of a streak, and a streak ends on the first frame that finds more than one
// second since the last pickup; the next pickup then starts again at 1.0.
//
// Sound on/off is not done here but by the global audio pause
// (AudioDevice::set_paused): sounds played during it stay silent.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"

#include <string>
#include <vector>

namespace game {

// The level of the game's whole mix (AudioDevice::set_master_gain), set by
// the runtime and by `slidestack sound render`: +4 dB, which brings the
// loudest cue of the shipped set ("final_win") to about -3 dBFS; the
// device's output limiter keeps all of them at once below full scale.
inline constexpr float kMixGain = 1.585f;

struct Sounds {
    std::string name;                 // the name Play asks for; exact, case-sensitive
    float volume = 1.0f;              // given to the source on creation
    ss::ClipRef clip;
    float pitch = 1.0f;               // given to the source on creation
    ss::Ref<ss::AudioSource> audio;   // set by the manager: this entry's source
};

class SoundManager : public ss::Component {
public:
    static inline ss::Ref<SoundManager> instance;

    std::vector<Sounds> sounds;
    float timer = 0.0f;       // seconds since the last "collect_cube" of the current streak
    bool still_pitch = false; // true while a pickup streak lasts

    void on_create() override;
    void on_frame() override;

    // Plays the first entry named `name`; an unknown name plays nothing.
    void Play(const std::string& name);

private:
    bool adIsplay = false;  // kept from the component's data; nothing reads it
};

// Registers Sounds, SoundManager and the engine's AudioSource.
void register_sound_manager(ss::Registry& r);

}  // namespace game
