// Tweens: move, scale and rotate objects over a duration with an easing.
//
//   ss::tween_move_local(container, {0, 0.75f, 0}, ss::over(0.3f).eased(ss::Ease::OutQuart));
//   ss::tween_rotate(needle, ss::quat_from_euler({0, 0, -70}),
//                    ss::over(0.5f).eased(ss::Ease::Linear).yoyo_forever());
//   ss::tween_move_local(coin, target, ss::over(0.7f).then([coin] { coin.destroy(); }));
//
// The TweenSystem owns every running tween; it is the engine's TweenSystem
// service and runs in the animate phase, after the routines, in the order the
// tweens were made (so when two tweens drive the same value, the newer one
// writes last and wins). Time is the engine's scaled frame time.
//
// A tween starts from the value its object has when the tween is made and
// ends exactly on its end value. A cycle lasts `duration` seconds; `loops`
// cycles are played (kEndless: forever). Restart loops jump back to the start
// value for each cycle; Yoyo loops play every second cycle backwards, so the
// value swings between its two ends. After the last cycle the end of that
// cycle is applied (the start value for an even number of yoyo cycles), the
// tween is removed, and then its completion action runs. An endless tween
// never completes. A duration of 0 or less is one cycle that lands on the end
// value at the next update.
//
// A tween ends with its object: once the object is destroyed the tween is
// dropped without touching anything and without running its completion
// action. Tweens go on while their object is inactive. Rotations take the
// shortest way between the two orientations.
//
// Completion actions and value callbacks run inside the engine's catch
// boundary: a missing reference ends that call (and that tween) only.
#pragma once

#include "engine/anim/easing.h"
#include "engine/core/engine.h"

#include <functional>
#include <vector>

namespace ss {

enum class LoopMode : int32_t { Restart = 0, Yoyo = 1 };
inline constexpr int kEndless = -1;

struct TweenDef {
    float duration = 0.0f;       // seconds of scaled time per cycle
    Ease ease = kDefaultEase;
    int loops = 1;               // cycles to play; kEndless (-1): forever
    LoopMode loop = LoopMode::Restart;
    std::function<void()> on_complete;  // after the last cycle's end value is applied

    // Chainable setters: ss::over(0.5f).eased(Ease::Linear).yoyo_forever().
    TweenDef eased(Ease e) && { ease = e; return std::move(*this); }
    TweenDef looped(int n, LoopMode mode) && { loops = n; loop = mode; return std::move(*this); }
    TweenDef yoyo_forever() && { loops = kEndless; loop = LoopMode::Yoyo; return std::move(*this); }
    TweenDef then(std::function<void()> action) && { on_complete = std::move(action); return std::move(*this); }
};
// A definition lasting `seconds` per cycle, default easing, one cycle.
inline TweenDef over(float seconds) {
    TweenDef d;
    d.duration = seconds;
    return d;
}

// Names a tween; stays valid (and answers "not running") after the tween ends.
struct TweenHandle {
    uint64_t id = 0;
    bool empty() const { return id == 0; }
    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;
};

class TweenSystem : public System {
public:
    // Registers itself as the engine's TweenSystem service and as a system.
    explicit TweenSystem(Engine& e);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // Each starts a tween of `obj` from its current value to `to`; an empty or
    // destroyed `obj` throws MissingReference.
    TweenHandle move(ObjectRef obj, vec3 to, TweenDef def);         // world position
    TweenHandle move_local(ObjectRef obj, vec3 to, TweenDef def);   // local position
    TweenHandle scale(ObjectRef obj, vec3 to, TweenDef def);        // local scale
    TweenHandle rotate(ObjectRef obj, quat to, TweenDef def);       // world rotation, shortest way
    TweenHandle rotate_local(ObjectRef obj, quat to, TweenDef def); // local rotation, shortest way
    // A number from `from` to `to`, handed to `apply` on every update; lives
    // as long as `owner` (for counting labels and other non-transform values).
    TweenHandle value(ObjectRef owner, float from, float to, TweenDef def, std::function<void(float)> apply);

    // Stops a tween. complete: apply its end value and run its completion
    // action first. False when it was not running.
    bool kill(TweenHandle h, bool complete = false);
    // Stops every tween of `obj` (as kill); returns how many were stopped.
    int kill_tweens(ObjectRef obj, bool complete = false);
    bool running(TweenHandle h) const;
    // Running tweens (those of destroyed objects count until the next update).
    size_t count() const { return live_; }

    // Advances every tween by dt seconds. animate() calls it with the frame time.
    void update(float dt);
    void animate(Engine& e, float dt) override { (void)e; update(dt); }

private:
    enum class Kind : uint8_t { Move, MoveLocal, Scale, Rotate, RotateLocal, Value };
    struct Tween {
        uint64_t id = 0;
        Handle obj;
        Kind kind = Kind::Move;
        bool dead = false;
        vec4 from{0.0f}, to{0.0f};  // positions and scales in xyz; rotations as (x, y, z, w)
        double elapsed = 0.0;
        TweenDef def;
        std::function<void(float)> apply;
    };
    TweenHandle start(ObjectRef obj, Kind kind, vec4 from, vec4 to, TweenDef def);
    void write(Tween& t, float fraction);      // eased fraction of the way from `from` to `to`
    void finish(Tween& t);                     // end value, removal, completion action
    float end_fraction(const Tween& t) const;  // 1, or 0 after an even number of yoyo cycles
    Tween* find(uint64_t id);
    const Tween* find(uint64_t id) const;

    Engine& engine_;
    std::vector<Tween> tweens_;    // running, in order of creation
    std::vector<Tween> incoming_;  // made since the last update
    uint64_t next_id_ = 1;
    size_t live_ = 0;
    bool updating_ = false;
};

// The same operations through the object's engine. An engine without a
// TweenSystem (a bare tool engine) applies the end value at once and runs the
// completion action, with one warning per engine; the handle is then empty.
TweenHandle tween_move(ObjectRef obj, vec3 to, TweenDef def);
TweenHandle tween_move_local(ObjectRef obj, vec3 to, TweenDef def);
TweenHandle tween_scale(ObjectRef obj, vec3 to, TweenDef def);
TweenHandle tween_rotate(ObjectRef obj, quat to, TweenDef def);
TweenHandle tween_rotate_local(ObjectRef obj, quat to, TweenDef def);
TweenHandle tween_value(ObjectRef owner, float from, float to, TweenDef def, std::function<void(float)> apply);
// Stops every tween of `obj`; 0 without a TweenSystem.
int kill_tweens(ObjectRef obj, bool complete = false);

}  // namespace ss
