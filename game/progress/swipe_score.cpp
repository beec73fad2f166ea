/*
 * Keeps the lowest swipe count of each level in the store and builds the label text from the last
 * finish and the par.
 */
#include "game/progress/swipe_score.h"

#include "engine/ui/ui.h"
#include "game/progress/game_manager.h"

namespace game {

std::string swipe_score_text(int used, int par) {
    std::string t = std::to_string(used) + (used == 1 ? " swipe" : " swipes");
    // The two bytes are the middle dot in UTF-8. The space after them also ends the hex escape: a
    // "b" directly behind would be read as one more digit.
    if (par > 0) t += " \xC2\xB7 best " + std::to_string(par);
    return t;
}

int best_swipes(ss::Store& s, int level) {
    const std::string key = "best" + std::to_string(level);
    return s.has(key) ? s.get_int(key) : 0;
}

int record_swipes(ss::Store& s, int level, int used) {
    if (used <= 0 || level < 0) return best_swipes(s, level);
    const int best = best_swipes(s, level);
    // A stored 0 counts as no record. With best 7, a finish in 9 returns 7 and writes nothing.
    if (best > 0 && best <= used) return best;
    s.set_int("best" + std::to_string(level), used);
    return used;
}

void SwipeScore::on_frame() {
    if (!GameManager::instance.alive()) return;
    auto label = object().get<ss::ui::Label>();
    if (!label.alive()) return;
    const GameManager& gm = *GameManager::instance;
    // Until a finish is recorded the label keeps its own text.
    if (gm.last_swipes <= 0) return;
    std::string t = swipe_score_text(gm.last_swipes, gm.level_par);
    if (label->text != t) label->text = std::move(t);
}

void register_swipe_score(ss::Registry& r) {
    r.add<LevelPar>("LevelPar").field("par", &LevelPar::par);
    r.add<SwipeScore>("SwipeScore");
}

}  // namespace game
