// The start-up object and two components of the layouts without behaviour.
//
// init starts the advertising service when it is created and asks for the
// bottom smart banner on its first frame. Without an advertising service it
// logs and does nothing.
//
// menusetting keeps the audio source of its own object (`audio`); its two
// buttons do nothing. ShowLose marks the lose panel and has no fields.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"

namespace game {

class init : public ss::Component {
public:
    void on_create() override;       // initialises the advertising service
    void on_first_frame() override;  // bottom smart banner
};

class menusetting : public ss::Component {
public:
    void on_first_frame() override;  // audio = the own object's AudioSource
    void BTN_voice() {}
    void BTN_home() {}

private:
    ss::Ref<ss::AudioSource> audio;
};

class ShowLose : public ss::Component {};

void register_start_up(ss::Registry& r);

}  // namespace game
