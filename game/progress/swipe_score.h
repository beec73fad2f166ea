// Swipes against par: what the win panel shows ("7 swipes · best 7": the
// swipes the player used beside the best possible, the level's par) and
// each level's best kept in the store.
//
//   LevelPar    on the root of a compiled level: its par (the header's, as
//               `slidestack solve --check` proves it). GameManager reads it
//               when it places the level.
//   SwipeScore  on a Label of the win panel: while active, writes the text
//               from GameManager's record of the finish.
//
// The best of level N (its stored level index) is the integer key "best" +
// N, absent until the level is first won; a finish records the smaller of
// the two.
#pragma once

#include "engine/core/engine.h"
#include "engine/store/store.h"

#include <cstdint>
#include <string>

namespace game {

class LevelPar : public ss::Component {
public:
    int32_t par = 0;  // 0: not known
};

class SwipeScore : public ss::Component {
public:
    void on_frame() override;
};

// "7 swipes · best 7" ("1 swipe · best 1"); without a par only "7 swipes".
std::string swipe_score_text(int used, int par);

// The stored best of a level (0 when it was never won).
int best_swipes(ss::Store& s, int level);
// Records a finish in `used` swipes; returns the best after it.
int record_swipes(ss::Store& s, int level, int used);

void register_swipe_score(ss::Registry& r);

}  // namespace game
