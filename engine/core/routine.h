// Timed routines: C++20 coroutines that the engine resumes later.
//
//   ss::Routine openbox(float t) {
//       co_await ss::wait_seconds(t);   // scaled time
//       boxclock.set_active(false);
//       co_await ss::next_frame();
//   }
//   engine().start_routine(*this, openbox(0.4f));
//
// A routine runs at once up to its first wait. It is resumed in the routine
// phase of a later frame (never the frame it waited in), inside the catch
// boundary, so a missing reference ends that routine only. It ends with its
// component's object: when the object is destroyed or deactivated.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace ss {

struct WaitSeconds { float seconds; };
struct NextFrame {};
inline WaitSeconds wait_seconds(float s) { return {s}; }
inline NextFrame next_frame() { return {}; }

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Frame, Seconds };
        Wait wait = Wait::None;
        float seconds = 0.0f;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::suspend_always await_transform(WaitSeconds w) { wait = Wait::Seconds; seconds = w.seconds; return {}; }
        std::suspend_always await_transform(NextFrame) { wait = Wait::Frame; return {}; }
    };
    using handle_type = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept { if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); } return *this; }
    Routine(const Routine&) = delete;
    ~Routine() { reset(); }

    handle_type release() { return std::exchange(h_, {}); }

private:
    explicit Routine(handle_type h) : h_(h) {}
    void reset() { if (h_) h_.destroy(); h_ = {}; }
    handle_type h_;
};

// Names a started routine; stop it with Engine::stop_routine.
struct RoutineHandle {
    uint64_t id = 0;
    bool empty() const { return id == 0; }
};

}  // namespace ss
