// The saved progress outside any scene: the first-run initialisation and
// the full reset's writes, and the type each progress key is read with.
//
// GameManager's onstartfirsttime and resetall use these, and so do the
// runtime (which runs the first-run initialisation once when the game
// starts, before its first scene) and the `slidestack save` tool. Each
// routine writes its keys in one store transaction: one commit, and either
// all of its writes reach the file or none does.
#pragma once

#include "engine/store/store.h"

#include <string_view>

namespace game::progress {

// First-run initialisation: nothing when "firsttime" exists (returns false);
// otherwise writes the first-run defaults, "firsttime" included (returns true).
bool first_run_init(ss::Store& store);

// The full reset's writes (every progress default, "firsttime" deleted),
// without the scene reload that GameManager::resetall adds.
void full_reset_writes(ss::Store& store);

// The type the game reads `key` with: float for "scorecoin", int for every other key.
ss::StoreType read_type(std::string_view key);

}  // namespace game::progress
