// Animation controllers: named bool and trigger parameters driving a small
// state machine.
//
// An AnimController lists its parameters, its states and the transitions
// between them; a layout describes it like this:
//   {"class": "AnimController",
//    "parameters": [{"name": "move", "kind": "trigger"},
//                   {"name": "run", "kind": "bool", "value": false}],
//    "states": ["follow", "finish"], "entry": "follow",
//    "transitions": [{"from": "follow", "to": "finish",
//                     "conditions": [{"parameter": "move"}]},
//                    {"from": "finish", "to": "follow", "exit_time": 2.0}]}
//
// Game code sets parameters at any time; the AnimSystem evaluates every
// active and enabled controller once per frame in the animate phase, so a
// state change is seen by the cameras (late phase) in the same frame.
//
// Evaluation: the first transition in list order whose `from` is the current
// state (or "" / "*" for any state other than its target), whose `exit_time`
// has passed in the current state and whose conditions all hold is taken;
// the triggers it tested are consumed. At most one transition per frame. A
// trigger stays set until a transition consumes it or reset_trigger().
// Conditions: a bool parameter equals `value`; a trigger is set.
//
// A disabled controller (the base `enabled` flag, which the game switches
// off) keeps its parameters but stays in its state and its state time stops.
// A parameter name the description does not declare is bad data: a warning
// names the controller's object and the parameter (once per name); a set
// keeps the value by adding the parameter, a read answers false. Names are
// case-sensitive.
#pragma once

#include "engine/core/engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace ss {

struct AnimParameter {
    std::string name;
    std::string kind = "bool";  // "bool" or "trigger"
    bool value = false;         // a bool's value; a trigger: set and not yet consumed
};

struct AnimCondition {
    std::string parameter;
    bool value = true;  // for bools: the value that passes; ignored for triggers
};

struct AnimTransition {
    std::string from;  // state name; "" or "*": any state
    std::string to;
    std::vector<AnimCondition> conditions;
    float exit_time = 0.0f;  // seconds in `from` before the transition may fire
};

class AnimController : public Component {
public:
    std::vector<AnimParameter> parameters;
    std::vector<std::string> states;
    std::string entry;  // first state; "" = the first of `states`
    std::vector<AnimTransition> transitions;

    // --- parameters -----------------------------------------------------------
    void set_bool(std::string_view name, bool v);
    // The bool's value (or whether the trigger is set); false when unknown.
    bool get_bool(std::string_view name) const;
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    // True while the trigger is set and not yet consumed.
    bool get_trigger(std::string_view name) const { return get_bool(name); }
    // How many times set_bool / set_trigger was called for this name (for tools and tests).
    int times_set(std::string_view name) const;

    // --- building in code (layouts fill the fields directly) -------------------
    AnimController& add_bool(std::string name, bool initial = false);
    AnimController& add_trigger(std::string name);
    AnimController& add_state(std::string name);
    AnimController& add_transition(std::string from, std::string to, std::vector<AnimCondition> conditions,
                                   float exit_time = 0.0f);

    // --- state ------------------------------------------------------------------
    // The current state's name ("" when the controller has no states).
    const std::string& state() const;
    // Seconds spent in the current state (stops while disabled).
    float state_time() const { return state_time_; }
    // Transitions taken so far.
    int transition_count() const { return transitions_taken_; }
    // Puts the controller into `name` now (state time 0); false (with a warning) when unknown.
    bool play(std::string_view name);

    // Advances the state time by dt seconds and takes at most one transition.
    // Called by AnimSystem; callable directly in tests.
    void update(float dt);

    void on_create() override;
    void on_destroy() override;

private:
    const AnimParameter* find(std::string_view name) const;
    AnimParameter* find(std::string_view name);
    void start() const;  // enters the entry state when there is none yet
    void check() const;  // logs what is wrong with the description, once
    bool passes(const AnimTransition& t) const;
    std::string where() const;
    void warn_once(std::string_view name, std::string_view message) const;
    void count_set(std::string_view name);

    mutable bool checked_ = false;
    mutable std::string state_;
    float state_time_ = 0.0f;
    int transitions_taken_ = 0;
    std::vector<std::pair<std::string, int>> set_counts_;
    mutable std::vector<std::string> warned_;
};

// Evaluates the controllers once per frame (animate phase). Controllers made
// while it is a service find it themselves; the constructor also picks up
// those that exist already. It registers itself as the engine's
// AnimSystem service and adds itself to the engine's systems.
class AnimSystem : public System {
public:
    explicit AnimSystem(Engine& e);
    ~AnimSystem() override;
    AnimSystem(const AnimSystem&) = delete;
    AnimSystem& operator=(const AnimSystem&) = delete;

    void track(AnimController& c);
    void untrack(AnimController& c);
    size_t tracked() const { return controllers_.size(); }

    void animate(Engine& e, float dt) override;

private:
    Engine& engine_;
    std::vector<Ref<AnimController>> controllers_;
};

// Registers AnimController with its layout fields.
void register_anim_components(Registry& r);

}  // namespace ss
