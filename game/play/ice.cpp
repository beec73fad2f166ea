/*
 * Hides an ice piece when an object with a listed tag enters its trigger, and sets up the ice
 * group's references and piece count once. The two components share no state: hiding a piece does
 * not touch `childs`.
 */
#include "game/play/ice.h"

#include "engine/render/render_data.h"
#include "game/feedback/cameras.h"
#include "game/play/player_control.h"

namespace game {

namespace {
constexpr const char* kClearingTags[] = {"fill", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
}  // namespace

void ice::on_trigger_enter(ss::ObjectRef other) {
    const std::string& tag = other.tag();
    for (const char* t : kClearingTags)
        if (tag == t) object().set_active(false);
}

void Clear_Ice::on_first_frame() {
    // With several groups, the last one to run its first frame is the one `intance` refers to.
    intance = this;
    show_ice = engine().find_component<CameraUI>()->Show_Clear;
    meeple = object().child(1);
    childs = meeple.child_count();
    // The player may not have had its own first frame yet: its stack then reads as empty.
    const size_t stack = PlayerControl::instance.alive() ? PlayerControl::instance->lis_cubes_add.size() : 0;
    // `stack` is only logged; nothing keeps it.
    spdlog::debug("{}", stack);
    spdlog::debug("{}", childs);
}

void register_ice(ss::Registry& r) {
    r.add<ice>("ice");
    r.add<Clear_Ice>("Clear_Ice")
        .field("show_ice", &Clear_Ice::show_ice)
        .field("childs", &Clear_Ice::childs)
        .field("meeple", &Clear_Ice::meeple)
        .method("check", &Clear_Ice::check);
}

}  // namespace game
