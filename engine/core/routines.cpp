// Engine: timed routines (coroutines) and their resumption.
#include "engine/core/engine.h"

#include <algorithm>

namespace ss {

// ---- routines -----------------------------------------------------------------

RoutineHandle Engine::start_routine(Component& owner, Routine r) {
    // Takes the coroutine frame away from r, whose destructor would otherwise destroy it on
    // return; from here the entry must do so.
    auto h = r.release();
    if (!h) return {};
    auto e = std::make_unique<RoutineEntry>();
    e->id = next_routine_id_++;
    e->h = h;
    e->owner = &owner;
    e->owner_obj = owner.owner_;
    // The entry lives on the heap, so this reference stays valid when the routine starts others
    // and routines_ grows.
    RoutineEntry& ref = *e;
    routines_.push_back(std::move(e));
    resume(ref);
    return {ref.id};
}

void Engine::resume(RoutineEntry& r) {
    // Calls nest when a routine starts another one, so the outer routine is put back afterwards.
    RoutineEntry* outer = running_routine_;
    running_routine_ = &r;
    auto& promise = r.h.promise();
    promise.wait = Routine::promise_type::Wait::None;
    guard(r.owner->class_name(), "routine", [&] {
        r.h.resume();
        if (promise.error) std::rethrow_exception(std::exchange(promise.error, nullptr));
    });
    running_routine_ = outer;
    // A routine that threw is done too: its error was stored in the promise and rethrown inside
    // guard.
    if (r.h.done() || r.stop_requested || promise.wait == Routine::promise_type::Wait::None) {
        r.finished = true;
        r.h.destroy();
        r.h = {};
        return;
    }
    r.frame_suspended = time_.frame;
    r.wake_at = promise.wait == Routine::promise_type::Wait::Seconds ? time_.time + promise.seconds : 0.0;
}

void Engine::stop_routine(RoutineHandle h) {
    for (auto& r : routines_) {
        if (r->id != h.id || r->finished) continue;
        // A running coroutine cannot destroy its own frame, so resume does it at the next
        // suspension.
        if (running_routine_ == r.get()) { r->stop_requested = true; return; }
        r->finished = true;
        if (r->h) r->h.destroy();
        r->h = {};
    }
}

void Engine::stop_routines(Component& owner) {
    for (auto& r : routines_) {
        if (r->owner != &owner || r->finished) continue;
        if (running_routine_ == r.get()) { r->stop_requested = true; continue; }
        r->finished = true;
        if (r->h) r->h.destroy();
        r->h = {};
    }
}

size_t Engine::routine_count() const {
    size_t n = 0;
    for (auto& r : routines_) n += !r->finished;
    return n;
}

void Engine::run_routines() {
    // Routines started during this pass land beyond n and have already run to their first wait.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& r = *routines_[i];
        if (r.finished || time_.frame <= r.frame_suspended) continue;
        // The tolerance absorbs rounding: with wake_at 10.4, a time of 10.3999995 resumes now, not
        // a frame later.
        if (r.wake_at > 0.0 && time_.time + 1e-6 < r.wake_at) continue;
        resume(r);
    }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& r) { return r->finished; });
}

}  // namespace ss
