// Where the game keeps its files on this machine.
#pragma once

#include <string>

namespace ss {

// The per-user preference folder for the game (SDL's pref path, created if
// needed, ending in '/'); empty when the platform gives none.
std::string default_save_dir();

}  // namespace ss
