// The saved progress outside any scene: the first-run initialisation and
// the full reset's writes, and the type each progress key is read with.
//
// GameManager's onstartfirsttime and resetall use these, and so do the
// runtime (which initialises a store that has never been used when the game
// starts, before its first scene) and the `slidestack save` tool. Each
// routine writes its keys in one store transaction: one commit, and either
// all of its writes reach the file or none does.
#pragma once

#include "engine/store/store.h"

#include <optional>
#include <string_view>

namespace game::progress {

// First-run initialisation: nothing when "firsttime" exists (returns false);
// otherwise writes the first-run defaults, "firsttime" included (returns true).
bool first_run_init(ss::Store& store);

// The full reset's writes (every progress default, "firsttime" deleted),
// without the scene reload that GameManager::resetall adds.
void full_reset_writes(ss::Store& store);

// The game's start-up: the first-run initialisation, but only for a store
// that has never held anything (no entry at all). A reset deletes
// "firsttime" and keeps every other key, so the progress made after a reset
// survives the next start instead of being written back to the defaults.
// Returns true when it initialised.
bool init_at_start(ss::Store& store);

// The type the game reads `key` with: float for "scorecoin", int for every other key.
ss::StoreType read_type(std::string_view key);

// The type of `key` in the game's table of progress keys ("level", "coin",
// "scorecoin", "skin" + N ... "best" + N, "MUTED", "Vibrate"; N in decimal without
// leading zeros), or nothing for a key the game does not use.
std::optional<ss::StoreType> key_type(std::string_view key);

}  // namespace game::progress
