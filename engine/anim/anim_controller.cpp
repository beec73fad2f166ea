/*
 * Keeps a controller's named flags and moves it between its states once per frame. Setters only
 * change flag values. AnimSystem::animate() later calls update(), which checks the description,
 * enters the first state if there is none, adds the frame time and takes the first transition that
 * passes(). The state is entered lazily by start(), which state(), play() and update() all call,
 * so it can be read before any update. Controllers report to the system in on_create() and leave
 * it in on_destroy(). Description mistakes are logged rather than thrown, and a broken transition
 * simply does not fire.
 */
#include "engine/anim/anim_controller.h"

#include <algorithm>

namespace ss {

namespace {
bool is_any(const std::string& from) { return from.empty() || from == "*"; }
}  // namespace

// The object is asked for its name only while the component is alive, so a controller that belongs
// to no live object can still log.
std::string AnimController::where() const {
    if (!alive()) return "AnimController";
    return "AnimController on '" + object().name() + "'";
}

// A linear scan in list order, so with duplicate names the first entry is the one read and
// written. The pointer goes into `parameters` and dangles after the next push_back there.
const AnimParameter* AnimController::find(std::string_view name) const {
    for (const AnimParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

AnimParameter* AnimController::find(std::string_view name) {
    for (AnimParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

int AnimController::times_set(std::string_view name) const {
    for (const auto& [n, count] : set_counts_)
        if (n == name) return count;
    return 0;
}

// `warned_` is shared by reads and both setters. A name already warned about by get_bool() is
// therefore added silently when it is set later.
void AnimController::warn_once(std::string_view name, std::string_view message) const {
    if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
    warned_.emplace_back(name);
    spdlog::warn("{}: {}", where(), message);
}

void AnimController::count_set(std::string_view name) {
    auto it = std::find_if(set_counts_.begin(), set_counts_.end(), [&](auto& e) { return e.first == name; });
    if (it == set_counts_.end()) set_counts_.emplace_back(std::string(name), 1);
    else ++it->second;
}

void AnimController::set_bool(std::string_view name, bool v) {
    AnimParameter* p = find(name);
    // After the push the pointer is taken from back(), because find() returned null and the vector
    // may have moved.
    if (!p) {
        // Kept, so nothing set is lost; the description should declare it.
        warn_once(name, "no parameter '" + std::string(name) + "' declared; added as a bool");
        parameters.push_back({std::string(name), "bool", false});
        p = &parameters.back();
    } else if (p->kind == "trigger") {
        // The value is still written: true arms the trigger just as set_trigger() would, and false
        // clears it.
        spdlog::warn("{}: '{}' is a trigger, set as a bool", where(), name);
    }
    p->value = v;
    count_set(name);
}

bool AnimController::get_bool(std::string_view name) const {
    const AnimParameter* p = find(name);
    if (!p) {
        warn_once(name, "no parameter '" + std::string(name) + "' to read");
        return false;
    }
    return p->value;
}

void AnimController::set_trigger(std::string_view name) {
    AnimParameter* p = find(name);
    if (!p) {
        warn_once(name, "no parameter '" + std::string(name) + "' declared; added as a trigger");
        parameters.push_back({std::string(name), "trigger", false});
        p = &parameters.back();
    } else if (p->kind != "trigger") {
        // Unlike set_bool() on a trigger, the mismatch is refused: the bool keeps its value and
        // the call is not counted by times_set().
        spdlog::warn("{}: '{}' is a bool, not a trigger", where(), name);
        return;
    }
    p->value = true;
    count_set(name);
}

// An unknown name is not added here, since a trigger that does not exist is already unset. A bool
// is left unchanged without a message.
void AnimController::reset_trigger(std::string_view name) {
    AnimParameter* p = find(name);
    if (!p) {
        spdlog::warn("{}: no parameter '{}' to reset", where(), name);
        return;
    }
    if (p->kind == "trigger") p->value = false;
}

AnimController& AnimController::add_bool(std::string name, bool initial) {
    // Clearing `checked_` makes the next update() check the description again, so parts added
    // after the first update are covered too. Writing to the public fields directly does not do
    // this.
    checked_ = false;
    parameters.push_back({std::move(name), "bool", initial});
    return *this;
}

AnimController& AnimController::add_trigger(std::string name) {
    checked_ = false;
    parameters.push_back({std::move(name), "trigger", false});
    return *this;
}

AnimController& AnimController::add_state(std::string name) {
    checked_ = false;
    states.push_back(std::move(name));
    return *this;
}

AnimController& AnimController::add_transition(std::string from, std::string to, std::vector<AnimCondition> conditions,
                                               float exit_time) {
    checked_ = false;
    transitions.push_back({std::move(from), std::move(to), std::move(conditions), exit_time});
    return *this;
}

// An empty `state_` means that no state has been entered yet. The method is const and `state_`
// mutable so that state() can enter the first state on a plain read. Without states it does
// nothing, and the next call tries again.
void AnimController::start() const {
    if (!state_.empty() || states.empty()) return;
    auto known = [&](const std::string& n) { return std::find(states.begin(), states.end(), n) != states.end(); };
    if (!entry.empty() && !known(entry)) spdlog::error("{}: entry state '{}' is not among its states", where(), entry);
    // A misspelled entry falls back to the first listed state, so the controller still runs after
    // the error is logged.
    state_ = !entry.empty() && known(entry) ? entry : states.front();
}

// Only logs and changes nothing in the description. passes() has to cope with each of these
// mistakes itself on every update. The flag is set first, so the messages appear once per check
// and not once per frame.
void AnimController::check() const {
    checked_ = true;
    auto known = [&](const std::string& n) { return std::find(states.begin(), states.end(), n) != states.end(); };
    for (const AnimParameter& p : parameters)
        if (p.kind != "bool" && p.kind != "trigger")
            spdlog::error("{}: parameter '{}' has kind '{}' (expected \"bool\" or \"trigger\"); read as a bool",
                          where(), p.name, p.kind);
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimTransition& t = transitions[i];
        if (!is_any(t.from) && !known(t.from))
            spdlog::error("{}: transition {} starts from unknown state '{}'", where(), i, t.from);
        if (!known(t.to)) spdlog::error("{}: transition {} goes to unknown state '{}'", where(), i, t.to);
        for (const AnimCondition& c : t.conditions)
            if (!find(c.parameter))
                spdlog::error("{}: transition {} tests unknown parameter '{}'", where(), i, c.parameter);
    }
}

const std::string& AnimController::state() const {
    start();
    return state_;
}

// The transition list is not consulted, no trigger is consumed and transition_count() stays the
// same. Playing the current state again restarts its time.
bool AnimController::play(std::string_view name) {
    start();
    if (std::find(states.begin(), states.end(), name) == states.end()) {
        spdlog::warn("{}: no state '{}' to play", where(), name);
        return false;
    }
    state_ = std::string(name);
    state_time_ = 0.0f;
    return true;
}

bool AnimController::passes(const AnimTransition& t) const {
    // An any-state transition is refused while its target is current; otherwise one without
    // conditions would re-enter its state and reset the time every frame. A transition naming the
    // same state in `from` and `to` is allowed.
    if (is_any(t.from) ? t.to == state_ : t.from != state_) return false;
    if (std::find(states.begin(), states.end(), t.to) == states.end()) return false;  // logged by check()
    // With exit_time 2.0 and updates of 0.5 s, the first three see 0.5, 1.0 and 1.5 and are
    // refused; the fourth sees 2.0 and may fire.
    if (t.exit_time > 0.0f && state_time_ < t.exit_time) return false;
    for (const AnimCondition& c : t.conditions) {
        const AnimParameter* p = find(c.parameter);
        if (!p) return false;
        // Only the exact kind "trigger" ignores the condition's value. Any other kind, including a
        // misspelled one, is compared as a bool.
        if (p->kind == "trigger" ? !p->value : p->value != c.value) return false;
    }
    return true;
}

void AnimController::update(float dt) {
    if (!checked_) check();
    start();
    // Time is added before the transitions are tested, so an exit time counts the current frame.
    state_time_ += dt;
    for (const AnimTransition& t : transitions) {
        if (!passes(t)) continue;
        // Triggers are cleared only once the whole transition has passed, so a failed test leaves
        // them set for a later transition or frame. Bools keep their value.
        for (const AnimCondition& c : t.conditions)
            if (AnimParameter* p = find(c.parameter); p && p->kind == "trigger") p->value = false;
        state_ = t.to;
        state_time_ = 0.0f;
        ++transitions_taken_;
        // Stopping here means a chain such as follow to finish to follow needs at least two
        // updates, even when both transitions would pass now.
        return;
    }
}

void AnimController::on_create() {
    // Without an AnimSystem service nothing is tracked yet; a system built later finds this
    // controller in its constructor.
    if (auto* sys = engine().service<AnimSystem>()) sys->track(*this);
}

void AnimController::on_destroy() {
    if (auto* sys = engine().service<AnimSystem>()) sys->untrack(*this);
}

// ---- AnimSystem -----------------------------------------------------------------

AnimSystem::AnimSystem(Engine& e) : engine_(e) {
    // The service is registered before existing controllers are collected, and track() ignores
    // duplicates, so a controller reported both ways is still updated once per frame.
    engine_.set_service<AnimSystem>(this);
    engine_.add_system(this);
    for (const Ref<AnimController>& c : engine_.find_components<AnimController>()) track(*c);
}

AnimSystem::~AnimSystem() {
    engine_.remove_system(this);
    // The service slot is cleared only if it still points here, so a system that has replaced this
    // one stays registered.
    if (engine_.service<AnimSystem>() == this) engine_.set_service<AnimSystem>(nullptr);
}

void AnimSystem::track(AnimController& c) {
    Ref<AnimController> r(&c);
    if (std::find(controllers_.begin(), controllers_.end(), r) == controllers_.end()) controllers_.push_back(r);
}

void AnimSystem::untrack(AnimController& c) {
    Ref<AnimController> r(&c);
    std::erase(controllers_, r);
}

void AnimSystem::animate(Engine& e, float dt) {
    // Controllers made during this pass wait for the next frame.
    const size_t n = controllers_.size();
    bool stale = false;
    // The second bound keeps the index valid if untrack() shortens the list during the pass.
    for (size_t i = 0; i < n && i < controllers_.size(); ++i) {
        // The handle is looked up first, so get() is called only for a component that was found.
        // Dead entries are just noted here and erased after the loop, which keeps the indices
        // steady.
        AnimController* c = detail::find_component(controllers_[i].handle()) ? controllers_[i].get() : nullptr;
        if (!c) { stale = true; continue; }
        if (!c->is_active_and_enabled()) continue;
        e.guard("AnimController", "update", [&] { c->update(dt); });
    }
    if (stale) std::erase_if(controllers_, [](const Ref<AnimController>& r) { return !r.alive(); });
}

// ---- registration -----------------------------------------------------------------

void register_anim_components(Registry& r) {
    // These strings are the keys a layout uses, so renaming one breaks existing layouts. Runtime
    // data such as the current state and set counts is not registered. `kind` is free text here
    // and is judged later by check().
    describe_struct<AnimParameter>()
        .field("name", &AnimParameter::name)
        .field("kind", &AnimParameter::kind)
        .field("value", &AnimParameter::value);
    describe_struct<AnimCondition>()
        .field("parameter", &AnimCondition::parameter)
        .field("value", &AnimCondition::value);
    describe_struct<AnimTransition>()
        .field("from", &AnimTransition::from)
        .field("to", &AnimTransition::to)
        .field("conditions", &AnimTransition::conditions)
        .field("exit_time", &AnimTransition::exit_time);
    r.add<AnimController>("AnimController")
        .field("parameters", &AnimController::parameters)
        .field("states", &AnimController::states)
        .field("entry", &AnimController::entry)
        .field("transitions", &AnimController::transitions);
}

}  // namespace ss
