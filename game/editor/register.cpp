// The editor adds no component classes: its screens are built in code.
namespace ss { class Registry; }

namespace game {

void register_editor(ss::Registry&) {}

}  // namespace game
