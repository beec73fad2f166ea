// The design rules every shipped level keeps, judged on its design analysis
// (analysis.h) and its place in the play order. `slidestack solve --check`
// fails on a broken rule, naming the level and the rule.
//
//   newest-needed  each piece kind the level shows first is needed (analysis.h)
//   untouched      every piece is touched by some reachable swipe
//   idle           every turn, bumper and hole acts in some reachable state
//   random-win     from level 7 on, a random player wins within 20 swipes at most
//                  5 % of the time (15 % in a level with a `breather:` line)
//   no-loss        from level 11 on, there is a losing swipe or a dead end
//   forced         with par 10 or more, at most a third of the par steps are forced
//   top-marker     the top coin marker is paid by some win
//   needs-cube     every win collects at least one cube
//   hidden-state   no two look-alike situations answer a swipe differently
//   chains         a level that `teaches: chains` has a swipe of 3 or more slides
//   first-swipe    no first swipe loses, unless the level `teaches: losing`
//   aim            where the box, the dance stage or a x4 / x5 coin marker is
//                  new, some win reaches it and the par win does not: the
//                  player aims for it
//
// A level is excused from a rule by a header line `allow: RULE REASON`; the
// excuse is reported with its reason, and an excuse for a rule the level
// keeps is a warning.
#pragma once

#include "game/levels/analysis.h"
#include "game/levels/level_file.h"

#include <string>
#include <vector>

namespace game::solve {

struct RuleVerdict {
    std::string rule;      // one of the names above
    std::string message;   // what is wrong, in words
    bool excused = false;  // the header allows it
    std::string reason;    // the header's reason when excused
};

struct RuleReport {
    std::vector<RuleVerdict> broken;     // excused ones included
    std::vector<std::string> warnings;   // excuses for rules the level keeps, unknown rule names
    bool ok() const {
        for (const RuleVerdict& v : broken)
            if (!v.excused) return false;
        return true;
    }
};

// `number` is the level's place in the play order, from 1. `d` must come
// from analyse_design with the kinds the level introduces in `newest`.
RuleReport check_rules(const level::LevelFile& lv, const Design& d, int number);

// The rule names, in the order above.
const std::vector<std::string>& rule_names();

}  // namespace game::solve
