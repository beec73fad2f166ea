/*
 * Folds input events into one state per frame. Each poll clears the one-frame fields, then replays
 * that frame's events in order, so a later event sees the flags set by earlier ones; that is how
 * the order of press and release within a frame is known. Pointer position, the held flag and held
 * keys carry over between frames.
 */
#include "engine/core/input.h"

namespace ss {

void begin_input_frame(InputState& s) {
    s.pointer_down = false;
    s.pointer_up = false;
    s.pointer_delta = vec2(0.0f);
    s.press_released = false;
    s.earlier_release = false;
    s.keys_pressed.clear();
}

void apply_input_event(InputState& s, const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
    case K::PointerDown:  // a new press is a jump, not movement
        // Up then down sets earlier_release; down, up, down does not, as press_released is already
        // true.
        if (s.pointer_up && !s.press_released) {  // this frame's release ended the press before this one
            s.earlier_release = true;
            s.earlier_release_position = s.release_position;
        }
        s.press_position = e.position;
        s.press_released = false;
        s.pointer = e.position;
        s.pointer_down = true;
        s.pointer_held = true;
        s.pointer_from_keys = e.from_keys;
        break;
    case K::PointerUp:
        s.pointer_delta += e.position - s.pointer;
        s.pointer = e.position;
        s.release_position = e.position;
        // Stays false when the press being ended came in an earlier frame.
        s.press_released = s.pointer_down;
        s.pointer_up = true;
        s.pointer_held = false;
        break;
    case K::PointerMove:
        s.pointer_delta += e.position - s.pointer;
        s.pointer = e.position;
        break;
    case K::KeyDown:
        // A repeated KeyDown for a key still held is not a new press.
        if (!s.keys_held.count(e.key)) s.keys_pressed.insert(e.key);
        s.keys_held.insert(e.key);
        break;
    case K::KeyUp:
        s.keys_held.erase(e.key);
        break;
    }
}

void ScriptedInput::drag(uint64_t frame, vec2 from, vec2 to, int steps) {
    press(frame, from);
    if (steps < 1) steps = 1;
    // From frame 10 with 3 steps: moves at 11, 12 and 13, release at 14.
    for (int i = 1; i <= steps; ++i) move(frame + i, from + (to - from) * (float(i) / float(steps)));
    release(frame + steps + 1, to);
}

void ScriptedInput::poll(uint64_t frame, InputState& state) {
    begin_input_frame(state);
    auto it = events_.find(frame);
    if (it == events_.end()) return;
    for (const InputEvent& e : it->second) apply_input_event(state, e);
}

}  // namespace ss
