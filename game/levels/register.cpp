// The level tools add no component classes of their own: levels compile into
// the play module's pieces and PlayerControl.
namespace ss { class Registry; }

namespace game {

void register_levels(ss::Registry&) {}

}  // namespace game
