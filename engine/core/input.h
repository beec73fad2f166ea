// Input state of one frame, and where it comes from.
//
// The primary pointer is the left mouse button or the first finger (the
// window backend merges both so a press is never counted twice). Positions are
// pixels with x to the right and y upwards. An InputSource fills the state at
// the start of every frame: the window backend from SDL events, ScriptedInput
// from a list of events per frame for headless runs and tests.
#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ss {

// Keys by their lower-case name: "a", "n", "m", "space", "escape", ...
using Key = std::string;

struct InputState {
    bool pointer_down = false;  // went down during this frame
    bool pointer_up = false;    // went up during this frame
    bool pointer_held = false;
    bool pointer_from_keys = false;  // the press came from a key standing for a swipe (arrows, WASD)
    vec2 pointer{0.0f};         // current position, pixels, y up
    // Where this frame's press and release happened, from the events
    // themselves (the pointer may have moved on within the frame). A frame
    // can hold a whole press (a tap or a fast flick: `press_released`), and
    // a release that ends the press held before the frame's new press
    // (`earlier_release`, at `earlier_release_position`).
    vec2 press_position{0.0f};    // valid while pointer_down
    vec2 release_position{0.0f};  // valid while pointer_up: the frame's last release
    bool press_released = false;  // the frame's release came after the frame's press
    bool earlier_release = false; // a release came before the frame's press
    vec2 earlier_release_position{0.0f};
    vec2 pointer_delta{0.0f};   // movement since the last frame, pixels
    std::set<Key> keys_pressed; // went down during this frame
    std::set<Key> keys_held;

    // Horizontal pointer-movement axis: the pointer's x movement since the
    // last frame times `axis_sensitivity` (so 10 px of travel reads 1.0).
    float axis_pointer_x() const { return pointer_delta.x * axis_sensitivity; }
    float axis_sensitivity = 0.1f;
    bool key_pressed(const Key& k) const { return keys_pressed.count(k) != 0; }
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called at the start of frame `frame` (1-based); updates `state`.
    virtual void poll(uint64_t frame, InputState& state) = 0;
};

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
    Kind kind = Kind::PointerMove;
    vec2 position{0.0f};  // pointer events
    Key key;              // key events
    bool from_keys = false;  // PointerDown: made by a key that stands for a swipe, not by a finger or mouse
};

// Plays back events frame by frame: the events listed for frame N happen at
// the start of frame N, in order.
class ScriptedInput : public InputSource {
public:
    void at(uint64_t frame, InputEvent e) { events_[frame].push_back(std::move(e)); }
    void press(uint64_t frame, vec2 p) { at(frame, {InputEvent::Kind::PointerDown, p, {}}); }
    void move(uint64_t frame, vec2 p) { at(frame, {InputEvent::Kind::PointerMove, p, {}}); }
    void release(uint64_t frame, vec2 p) { at(frame, {InputEvent::Kind::PointerUp, p, {}}); }
    void key(uint64_t frame, Key k) { at(frame, {InputEvent::Kind::KeyDown, {}, k}); at(frame + 1, {InputEvent::Kind::KeyUp, {}, k}); }
    // A drag from `from` to `to`: press at `frame`, move over `steps` frames, release after.
    void drag(uint64_t frame, vec2 from, vec2 to, int steps = 3);
    void poll(uint64_t frame, InputState& state) override;

private:
    std::map<uint64_t, std::vector<InputEvent>> events_;
};

// Applies one event to a state; shared by every source. Call begin_frame first.
void apply_input_event(InputState& s, const InputEvent& e);
// Clears the per-frame parts of the state (down/up/pressed/delta).
void begin_input_frame(InputState& s);

}  // namespace ss
