// AudioSource: a component that plays clips of the engine's AudioDevice.
//
// The component owns one device source from its creation to its destruction
// (a copy made from a template gets a source of its own). Its public fields
// are what layouts set; the setters change a field and the playing source at
// once, and play() applies the fields first, so code that writes the fields
// directly is heard too. Without an AudioDevice service (a tool that runs no
// audio) a source keeps its fields and plays nothing.
//
// register_audio(r) registers the class as "AudioSource" with its fields.
#pragma once

#include "engine/audio/device.h"
#include "engine/core/engine.h"

namespace ss {

class AudioSource : public Component {
public:
    ClipRef clip;                 // by name, from the clip bank
    float volume = 1.0f;          // 0..1
    float pitch = 1.0f;           // playback-rate factor
    bool loop = false;
    bool play_on_create = true;   // plays the clip (if any) when created

    void on_create() override;
    void on_destroy() override;

    void play();             // from the start of the clip; silent during the global pause
    void stop();
    bool is_playing() const;
    void set_clip(ClipRef c);
    void set_volume(float v);
    void set_pitch(float p);
    void set_loop(bool on);
    SourceHandle source() const { return src_.h; }

private:
    // Copies (template copies) do not share the original's device source.
    struct Owned {
        SourceHandle h;
        Owned() = default;
        Owned(const Owned&) {}
        Owned& operator=(const Owned&) { return *this; }
    };
    AudioDevice* device() const;
    Owned src_;
};

// Registers AudioSource ("AudioSource") and its fields; a second call does nothing.
void register_audio(Registry& r);

}  // namespace ss
