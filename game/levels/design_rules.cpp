/*
 * Turns a finished design analysis into a list of broken rules and then sets that list against the
 * level's own allowances. check_rules first collects one verdict for each breach, all of them
 * unexcused, and reads only numbers already in the Design, so nothing is solved here. A second
 * pass marks the verdicts that a header allowance covers, and a last pass warns about allowances
 * that did no work. The small helpers only shape the message texts.
 */
#include "game/levels/design_rules.h"

#include <algorithm>
#include <cstdio>

namespace game::solve {

namespace {

// Takes a fraction, not a percentage: 0.05 becomes "5.00 %".
std::string pct(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %%", v * 100.0);
    return buf;
}

std::string cell_text(const level::LevelFile& lv, level::GridPos p) {
    return "line " + std::to_string(lv.first_grid_line + p.row) + " column " + std::to_string(p.col + 1);
}

bool teaches(const level::LevelFile& lv, const char* what) {
    return std::find(lv.teaches.begin(), lv.teaches.end(), what) != lv.teaches.end();
}

// %g drops trailing zeros, so 4.0 prints as "x4" and 2.5 as "x2.5".
std::string factor_text(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "x%g", double(f));
    return buf;
}

}  // namespace

// A rule added to check_rules must be added here too, or an allowance for it is reported as naming
// no design rule.
const std::vector<std::string>& rule_names() {
    static const std::vector<std::string> names = {"newest-needed", "untouched",  "idle",        "random-win",
                                                   "no-loss",       "forced",     "top-marker",  "needs-cube",
                                                   "hidden-state",  "chains",     "first-swipe", "aim"};
    return names;
}

RuleReport check_rules(const level::LevelFile& lv, const Design& d, int number) {
    std::vector<RuleVerdict> out;
    auto broke = [&](const char* rule, std::string message) { out.push_back({rule, std::move(message), false, ""}); };

    // When applies is false there was no function to remove, so needed says nothing about the
    // kind.
    for (const KindNeed& k : d.newest)
        if (k.applies && !k.needed)
            broke("newest-needed", "the new " + k.kind + " is not needed: without it the level is won in " +
                                       std::to_string(k.par_without) + " swipes (par " + std::to_string(d.par) + ")");
    for (const PieceReport& p : d.pieces) {
        // An untouched piece is reported once, as untouched, and not a second time as idle.
        if (!p.touched) broke("untouched", "the " + p.kind + " at " + cell_text(lv, p.cell) + " is never touched");
        else if (!p.acts) broke("idle", "the " + p.kind + " at " + cell_text(lv, p.cell) + " never acts");
    }
    const double limit = lv.breather.empty() ? 0.05 : 0.15;
    if (number > 6 && d.random_win > limit)
        broke("random-win", "a random player wins " + pct(d.random_win) + " of the time (at most " + pct(limit) +
                                (lv.breather.empty() ? "" : " for a breather") + ")");
    if (number > 10 && d.losing_swipes == 0 && d.dead_ends == 0)
        broke("no-loss", "no swipe loses and no situation is a dead end");
    // Multiplying keeps the test in whole numbers: at par 10, 3 forced steps give 9 and pass,
    // while 4 give 12 and break the rule.
    if (d.par >= 10 && d.forced_steps * 3 > d.par)
        broke("forced", std::to_string(d.forced_steps) + " of the " + std::to_string(d.par) +
                            " par steps are forced (at most a third)");
    if (!d.top_reachable())
        broke("top-marker", "the top coin marker " + factor_text(d.top_factor) + " is never paid (the best win pays " +
                                factor_text(d.best_factor) + ")");
    // The value -1 stands for no win at all, so only an exact 0 breaks the rule.
    if (d.min_cubes == 0) broke("needs-cube", "the level is won without collecting a cube");
    if (d.ambiguities > 0) broke("hidden-state", d.ambiguity);
    if (teaches(lv, "chains") && d.longest_chain < 3)
        broke("chains", "the level teaches chains but no swipe makes more than " + std::to_string(d.longest_chain) +
                            " slides");
    if (!d.first_losing.empty() && !teaches(lv, "losing"))
        broke("first-swipe", "the first swipe " + spaced(d.first_losing) + " loses");
    for (const KindNeed& k : d.newest) {
        const bool coin_top = k.kind == "coin x4" || k.kind == "coin x5";
        if (k.kind == "box" && !(d.box_reached && !d.par_box))
            broke("aim", d.box_reached ? "the par win already opens the new box" : "no win reaches the new box");
        if (k.kind == "dance stage" && !(d.dance_reached && !d.par_dance))
            broke("aim", d.dance_reached ? "the par win already reaches the new dance stage"
                                         : "no win reaches the new dance stage");
        // With a top factor of 4, a best win of 4 and a par win of 2 pass; a par win of 4 breaks
        // the rule, as does a best win of 2.
        if (coin_top && !(d.best_factor >= d.top_factor && d.par_factor < d.top_factor))
            broke("aim", d.best_factor < d.top_factor ? "no win pays the new " + k.kind
                                                      : "the par win already pays the new " + k.kind);
    }

    RuleReport r;
    std::vector<bool> used(lv.allows.size(), false);
    for (RuleVerdict& v : out) {
        // One allowance excuses every verdict of its rule, such as several untouched pieces. If
        // two lines allow the same rule, both count as used and the later reason stands.
        for (size_t i = 0; i < lv.allows.size(); ++i)
            if (lv.allows[i].rule == v.rule) {
                v.excused = true;
                v.reason = lv.allows[i].reason;
                used[i] = true;
            }
        r.broken.push_back(std::move(v));
    }
    const auto& names = rule_names();
    for (size_t i = 0; i < lv.allows.size(); ++i) {
        const level::RuleAllowance& a = lv.allows[i];
        if (std::find(names.begin(), names.end(), a.rule) == names.end())
            r.warnings.push_back("line " + std::to_string(a.line) + ": 'allow: " + a.rule + "' names no design rule");
        else if (!used[i])
            r.warnings.push_back("line " + std::to_string(a.line) + ": 'allow: " + a.rule + "' excuses a rule the level keeps");
    }
    return r;
}

}  // namespace game::solve
