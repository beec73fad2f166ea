/*
 * Runs timed changes of transforms and numbers. Every new tween is queued in `incoming_`, and
 * update() moves the queue into `tweens_`, advances each tween, eases its fraction and hands it to
 * write(). Ending a tween only marks it dead, and update() removes the entries, so callbacks may
 * start or kill tweens while a list is being walked. `live_` is lowered at each place that sets
 * `dead`, and the two must stay paired. The free functions at the end forward to the object's
 * engine, or apply the result at once when it has no TweenSystem.
 */
#include "engine/anim/tween.h"

#include <cmath>

namespace ss {

namespace {

vec4 pack(quat q) { return {q.x, q.y, q.z, q.w}; }
// glm's quat constructor takes w first, while pack() stores it last.
quat unpack(vec4 v) { return quat(v.w, v.x, v.y, v.z); }

// Slerp that always takes the shorter of the two arcs.
quat shortest_slerp(quat a, quat b, float f) {
    // q and -q are the same orientation. A negative dot product means the two lie on the long way
    // round, so one is negated.
    if (glm::dot(a, b) < 0.0f) b = -b;
    // Close to parallel, glm's slerp falls back to a linear mix, which is not exactly of unit
    // length.
    return glm::normalize(glm::slerp(a, b, f));
}

}  // namespace

TweenSystem::TweenSystem(Engine& e) : engine_(e) {
    engine_.set_service<TweenSystem>(this);
    engine_.add_system(this);
}

TweenSystem::~TweenSystem() {
    engine_.remove_system(this);
    if (engine_.service<TweenSystem>() == this) engine_.set_service<TweenSystem>(nullptr);
}

TweenHandle TweenSystem::start(ObjectRef obj, Kind kind, vec4 from, vec4 to, TweenDef def) {
    Tween t;
    t.id = next_id_++;
    t.obj = obj.handle();
    t.kind = kind;
    t.from = from;
    t.to = to;
    t.def = std::move(def);
    // Only -1 means endless. Zero and other negative counts, such as -3, become a single cycle.
    if (t.def.loops == 0 || t.def.loops < kEndless) t.def.loops = 1;
    const TweenHandle h{t.id};
    // New tweens go to the queue even when no update is running, so `tweens_` is never reallocated
    // by a callback that starts one.
    incoming_.push_back(std::move(t));
    ++live_;
    return h;
}

TweenHandle TweenSystem::move(ObjectRef obj, vec3 to, TweenDef def) {
    // The start value is read now, not at the first update, so later changes to the object before
    // then do not shift it. The fourth component is unused for positions and scales.
    return start(obj, Kind::Move, vec4(obj.position(), 0.0f), vec4(to, 0.0f), std::move(def));
}
TweenHandle TweenSystem::move_local(ObjectRef obj, vec3 to, TweenDef def) {
    return start(obj, Kind::MoveLocal, vec4(obj.local_position(), 0.0f), vec4(to, 0.0f), std::move(def));
}
TweenHandle TweenSystem::scale(ObjectRef obj, vec3 to, TweenDef def) {
    return start(obj, Kind::Scale, vec4(obj.local_scale(), 0.0f), vec4(to, 0.0f), std::move(def));
}
TweenHandle TweenSystem::rotate(ObjectRef obj, quat to, TweenDef def) {
    return start(obj, Kind::Rotate, pack(obj.rotation()), pack(glm::normalize(to)), std::move(def));
}
TweenHandle TweenSystem::rotate_local(ObjectRef obj, quat to, TweenDef def) {
    return start(obj, Kind::RotateLocal, pack(obj.local_rotation()), pack(glm::normalize(to)), std::move(def));
}
TweenHandle TweenSystem::value(ObjectRef owner, float from, float to, TweenDef def, std::function<void(float)> apply) {
    (void)owner.name();  // an empty or destroyed owner is a missing reference now, not later
    TweenHandle h = start(owner, Kind::Value, vec4(from), vec4(to), std::move(def));
    // start() has just appended this tween and runs no callbacks, so back() is certain to be the
    // right one.
    incoming_.back().apply = std::move(apply);
    return h;
}

// Both lists are searched, so a tween can be found before its first update. Dead entries awaiting
// removal are skipped, which makes a second kill() return false.
TweenSystem::Tween* TweenSystem::find(uint64_t id) {
    for (auto* list : {&tweens_, &incoming_})
        for (Tween& t : *list)
            if (t.id == id && !t.dead) return &t;
    return nullptr;
}
const TweenSystem::Tween* TweenSystem::find(uint64_t id) const {
    for (auto* list : {&tweens_, &incoming_})
        for (const Tween& t : *list)
            if (t.id == id && !t.dead) return &t;
    return nullptr;
}

bool TweenSystem::running(TweenHandle h) const { return !h.empty() && find(h.id) != nullptr; }

void TweenSystem::write(Tween& t, float f) {
    const ObjectRef o(t.obj);
    switch (t.kind) {
        case Kind::Move: o.set_position(vec3(glm::mix(t.from, t.to, f))); break;
        case Kind::MoveLocal: o.set_local_position(vec3(glm::mix(t.from, t.to, f))); break;
        case Kind::Scale: o.set_local_scale(vec3(glm::mix(t.from, t.to, f))); break;
        case Kind::Rotate: o.set_rotation(shortest_slerp(unpack(t.from), unpack(t.to), f)); break;
        case Kind::RotateLocal: o.set_local_rotation(shortest_slerp(unpack(t.from), unpack(t.to), f)); break;
        case Kind::Value:
            // The ends are passed on directly because the formula can miss them in float: from 1e8
            // to 1, the difference rounds to -1e8 and f = 1 would give 0 instead of 1.
            if (t.apply) t.apply(f >= 1.0f ? t.to.x : f <= 0.0f ? t.from.x : t.from.x + (t.to.x - t.from.x) * f);
            break;
    }
}

float TweenSystem::end_fraction(const Tween& t) const {
    // Two yoyo cycles end at 0 and three end at 1. An endless yoyo that is killed with `complete`
    // has no last cycle and lands on `to`.
    return t.def.loop == LoopMode::Yoyo && t.def.loops > 0 && t.def.loops % 2 == 0 ? 0.0f : 1.0f;
}

void TweenSystem::finish(Tween& slot) {
    // Taken out of its list and marked dead first: the end value and the
    // action may start tweens (growing the lists) or destroy the object.
    Tween t = std::move(slot);
    slot.dead = true;
    --live_;
    // With the object gone, neither the end value nor the completion action runs, though the tween
    // has already been counted as ended.
    if (engine_.find_object_data(t.obj) == nullptr) return;
    // If applying the end value fails, the completion action is skipped.
    if (!engine_.guard("Tween", "update", [&] { write(t, end_fraction(t)); })) return;
    if (t.def.on_complete) engine_.guard("Tween", "on_complete", t.def.on_complete);
}

bool TweenSystem::kill(TweenHandle h, bool complete) {
    Tween* t = h.empty() ? nullptr : find(h.id);
    if (!t) return false;
    if (complete) {
        finish(*t);
    } else {
        // The entry stays in its list: update() drops it from the queue when joining, or erases it
        // from `tweens_` at the end of a pass.
        t->dead = true;
        --live_;
    }
    return true;
}

int TweenSystem::kill_tweens(ObjectRef obj, bool complete) {
    int n = 0;
    // Tweens started by a completion action during this call go to
    // incoming_ past `end` and are left running.
    const Handle h = obj.handle();
    for (Tween& t : tweens_) {
        if (t.dead || !(t.obj == h)) continue;
        ++n;
        if (complete) {
            finish(t);
        } else {
            t.dead = true;
            --live_;
        }
    }
    // By index: finish() may append to incoming_.
    for (size_t i = 0, end = incoming_.size(); i < end; ++i) {
        if (incoming_[i].dead || !(incoming_[i].obj == h)) continue;
        ++n;
        if (complete) {
            finish(incoming_[i]);
        } else {
            incoming_[i].dead = true;
            --live_;
        }
    }
    return n;
}

void TweenSystem::update(float dt) {
    // A callback that calls update() returns here, so the list being walked is neither extended
    // nor erased from underneath the outer pass.
    if (updating_) return;
    updating_ = true;
    // Tweens made since the last update join now; those made during this
    // pass (by a completion action) wait in incoming_ for the next one, so
    // tweens_ never grows while it is walked.
    for (Tween& t : incoming_)
        if (!t.dead) tweens_.push_back(std::move(t));
    incoming_.clear();
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween& t = tweens_[i];
        if (t.dead) continue;
        if (engine_.find_object_data(t.obj) == nullptr) {  // its object is gone: drop, touch nothing
            t.dead = true;
            --live_;
            continue;
        }
        // Elapsed time is summed in double, so an endless tween that runs for hours still advances
        // smoothly by small steps.
        t.elapsed += static_cast<double>(dt);
        const double dur = static_cast<double>(t.def.duration);
        // The duration is tested first, which also protects the divisions below; an endless tween
        // of zero duration ends here as well. With duration 0.5 and 3 loops, the tween finishes
        // once elapsed reaches 1.5.
        if (dur <= 0.0 || (t.def.loops != kEndless && t.elapsed >= dur * t.def.loops)) {
            finish(tweens_[i]);
            continue;
        }
        // With duration 0.5 and elapsed 0.8, one cycle is complete and the fraction is 0.6. In a
        // yoyo that second cycle runs backwards, giving 0.4, which OutQuad eases to 0.64. Flipping
        // before easing makes the way back retrace the same curve.
        const double cycles = std::floor(t.elapsed / dur);
        float frac = static_cast<float>((t.elapsed - cycles * dur) / dur);
        if (t.def.loop == LoopMode::Yoyo && static_cast<long long>(cycles) % 2 == 1) frac = 1.0f - frac;
        const float eased = ease(t.def.ease, frac);
        if (!engine_.guard("Tween", "update", [&] { write(tweens_[i], eased); })) {
            // A value callback may have killed this same tween before failing; the test stops
            // `live_` from being lowered twice.
            if (!tweens_[i].dead) {
                tweens_[i].dead = true;
                --live_;
            }
        }
    }
    // Removal waits until the walk is over so indices stay valid, and it keeps the remaining
    // tweens in creation order.
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
    updating_ = false;
}

// ---- through the object's engine ---------------------------------------------

namespace {

// Held as module state of each engine, so one engine's warning does not silence another's.
struct NoTweensWarned { bool done = false; };

TweenSystem* system_of(ObjectRef obj) {
    Engine& e = obj.engine();
    TweenSystem* s = e.service<TweenSystem>();
    if (!s) {
        auto& w = e.module_state<NoTweensWarned>();
        if (!w.done) {
            w.done = true;
            spdlog::warn("tweens: this engine has no TweenSystem; tweened values jump to their end");
        }
    }
    return s;
}

// The action runs directly, before the tween function that called it returns.
void run_now(const TweenDef& def) {
    if (def.on_complete) def.on_complete();
}

// The same rule as TweenSystem::end_fraction(); the two must change together, or results would
// differ between engines with and without a TweenSystem.
bool lands_on_start(const TweenDef& def) {
    return def.loop == LoopMode::Yoyo && def.loops > 0 && def.loops % 2 == 0;
}

}  // namespace

TweenHandle tween_move(ObjectRef obj, vec3 to, TweenDef def) {
    // `def` is moved only on the path that returns, so the fallback below still has it whole. The
    // other tween functions follow this pattern.
    if (TweenSystem* s = system_of(obj)) return s->move(obj, to, std::move(def));
    // When an even yoyo would end where it began, the object is left as it is.
    if (!lands_on_start(def)) obj.set_position(to);
    run_now(def);
    return {};
}
TweenHandle tween_move_local(ObjectRef obj, vec3 to, TweenDef def) {
    if (TweenSystem* s = system_of(obj)) return s->move_local(obj, to, std::move(def));
    if (!lands_on_start(def)) obj.set_local_position(to);
    run_now(def);
    return {};
}
TweenHandle tween_scale(ObjectRef obj, vec3 to, TweenDef def) {
    if (TweenSystem* s = system_of(obj)) return s->scale(obj, to, std::move(def));
    if (!lands_on_start(def)) obj.set_local_scale(to);
    run_now(def);
    return {};
}
TweenHandle tween_rotate(ObjectRef obj, quat to, TweenDef def) {
    if (TweenSystem* s = system_of(obj)) return s->rotate(obj, to, std::move(def));
    if (!lands_on_start(def)) obj.set_rotation(to);
    run_now(def);
    return {};
}
TweenHandle tween_rotate_local(ObjectRef obj, quat to, TweenDef def) {
    if (TweenSystem* s = system_of(obj)) return s->rotate_local(obj, to, std::move(def));
    if (!lands_on_start(def)) obj.set_local_rotation(to);
    run_now(def);
    return {};
}
TweenHandle tween_value(ObjectRef owner, float from, float to, TweenDef def, std::function<void(float)> apply) {
    if (TweenSystem* s = system_of(owner)) return s->value(owner, from, to, std::move(def), std::move(apply));
    // A number has no current value to leave alone, so `apply` is called either way, once, with
    // the end it would finish on.
    if (apply) apply(lands_on_start(def) ? from : to);
    run_now(def);
    return {};
}
int kill_tweens(ObjectRef obj, bool complete) {
    // The service is asked for directly instead of through system_of(), so stopping tweens on an
    // engine without the system logs no warning.
    TweenSystem* s = obj.engine().service<TweenSystem>();
    return s ? s->kill_tweens(obj, complete) : 0;
}

}  // namespace ss
