// Animation controllers: parameters, transitions, triggers, and the
// controller switched off.
#include "engine/anim/anim_controller.h"
#include "tests/vibration/log_capture.h"

#include <gtest/gtest.h>

namespace {

using ss::AnimCondition;
using ss::AnimController;

class Anim : public ::testing::Test {
protected:
    // idle -(run)-> running -(!run)-> idle; any state -(hit)-> hurt; hurt -> idle after 0.45 s.
    ss::Ref<AnimController> character() {
        auto c = e.create_object("Model").add<AnimController>();
        c->add_bool("run").add_trigger("hit").add_state("idle").add_state("running").add_state("hurt");
        c->add_transition("idle", "running", {{"run", true}});
        c->add_transition("running", "idle", {{"run", false}});
        c->add_transition("*", "hurt", {{"hit"}});
        c->add_transition("hurt", "idle", {}, 0.45f);
        return c;
    }
    ss::Engine e;
    ss::AnimSystem anim{e};
};

TEST_F(Anim, BoolsAndTriggersDriveTheTransitionsOnePerFrame) {
    auto c = character();
    EXPECT_EQ(c->state(), "idle");
    c->set_bool("run", true);
    EXPECT_EQ(c->state(), "idle");  // evaluated in the animate phase
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "running");
    EXPECT_TRUE(c->get_bool("run"));

    // A trigger waits to be consumed; the any-state transition takes it from anywhere.
    c->set_trigger("hit");
    EXPECT_TRUE(c->get_trigger("hit"));
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "hurt");
    EXPECT_FALSE(c->get_trigger("hit"));
    c->set_trigger("hit");
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "hurt");  // no any-state transition into the state it is in
    EXPECT_TRUE(c->get_trigger("hit"));
    c->reset_trigger("hit");

    // Exit time, then the bool still set sends it on: one transition per frame.
    e.frames(3, 0.1f);
    EXPECT_EQ(c->state(), "hurt");
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "idle");
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "running");
    EXPECT_EQ(c->transition_count(), 4);
    EXPECT_EQ(c->times_set("run"), 1);
    EXPECT_EQ(c->times_set("hit"), 2);
}

TEST_F(Anim, ASwitchedOffControllerHoldsItsStateAndKeepsItsParameters) {
    auto c = character();
    e.frame(0.1f);
    c->enabled = false;
    c->set_bool("run", true);
    c->set_trigger("hit");
    e.frames(3, 0.1f);
    EXPECT_EQ(c->state(), "idle");
    EXPECT_FLOAT_EQ(c->state_time(), 0.1f);
    c->enabled = true;
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "running");  // the first transition in list order that passes
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "hurt");
    // An inactive object's controller waits too.
    c.object().set_active(false);
    c->set_bool("run", false);
    e.frames(10, 0.1f);
    EXPECT_EQ(c->state(), "hurt");
}

TEST_F(Anim, UnknownNamesAndBadDescriptionsAreLogged) {
    auto c = character();
    LogCapture log;
    c->set_bool("Run", true);  // names are case-sensitive
    c->set_trigger("run");     // a bool, not a trigger
    EXPECT_FALSE(c->get_bool("nothing"));
    EXPECT_FALSE(c->play("flying"));
    e.frame(0.1f);
    EXPECT_EQ(c->state(), "idle");
    EXPECT_FALSE(c->get_bool("run"));
    EXPECT_TRUE(c->get_bool("Run"));  // kept under its own name
    EXPECT_TRUE(log.has("[warning] AnimController on 'Model': no parameter 'Run' declared; added as a bool")) << log.text();
    EXPECT_TRUE(log.has("no parameter 'nothing' to read")) << log.text();
    // Once per name: a controller polled every frame does not flood the log.
    for (int i = 0; i < 3; ++i) c->get_bool("nothing");
    const std::string text = log.text();
    size_t n = 0;
    for (size_t at = text.find("'nothing' to read"); at != std::string::npos; at = text.find("'nothing' to read", at + 1)) ++n;
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(log.has("'run' is a bool, not a trigger")) << log.text();
    EXPECT_TRUE(log.has("no state 'flying' to play")) << log.text();

    auto bad = e.create_object("Bad").add<AnimController>();
    bad->parameters.push_back({"go", "flag", false});
    bad->add_trigger("jump");
    bad->add_state("a").add_transition("a", "b", {{"go"}}).add_transition("c", "a", {{"went"}});
    bad->add_transition("a", "nowhere", {{"jump"}});
    bad->entry = "z";
    e.frame(0.1f);
    EXPECT_EQ(bad->state(), "a");
    for (const char* msg : {"parameter 'go' has kind 'flag'", "transition 0 goes to unknown state 'b'",
                            "transition 1 starts from unknown state 'c'", "transition 1 tests unknown parameter 'went'",
                            "entry state 'z' is not among its states"})
        EXPECT_TRUE(log.has(msg)) << msg << "\n" << log.text();
    // A transition to a state that is not there is never taken, and its trigger is not used up.
    bad->set_bool("go", true);
    bad->set_trigger("jump");
    e.frame(0.1f);
    EXPECT_EQ(bad->state(), "a");
    EXPECT_TRUE(bad->get_trigger("jump"));
}

}  // namespace
