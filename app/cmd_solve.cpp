// `slidestack solve FILE…`: the shortest winning swipe sequence of each level
// file, its length as the level's par, or "unwinnable". With --check the
// par recorded in each file's header must be that length; --analyse adds
// what the whole state space holds (dead ends, road traps, a one-swipe win);
// --gallery prints the level list for docs/levels.md instead.
// Exit 0 when every level is winnable (and, with --check, has the right
// par); 1 when one is not, cannot be searched or does not parse; 2 when a
// file cannot be read.
#include "app/context.h"
#include "app/options.h"
#include "game/levels/analysis.h"
#include "game/levels/design_rules.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"
#include "game/levels/solver.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

namespace app {

namespace {

// Searches level files for their shortest winning swipes and reports the result as text, JSON, a
// bare swipe list or a Markdown table. The files are parsed first, and those that fail are
// reported and left out while the rest go on. Gallery and trace output each take their own path
// and return early; otherwise one loop solves each level, optionally analyses its design and
// checks it, then prints it in the chosen form. Levels must be given in play order, since the
// piece kinds that count as new depend on the files before. The exit code only rises along the
// way, so a later good level can't hide an earlier failure.
struct SolveCmdOptions {
    std::vector<std::string> files;
    bool check = false;
    bool par_only = false;  // --check without the design rules
    bool analyse = false;
    bool json = false;
    bool swipes_only = false;
    bool gallery = false;
    std::string trace;
    int first = 1;  // play-order number of the first file
    size_t max_states = game::solve::SolveOptions{}.max_states;
};

using game::solve::spaced;

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

// Keeps the path beside the parsed level, since every report line and JSON object names the file
// it speaks of.
struct Loaded {
    std::string file;
    game::level::LevelFile level;
};

// Reads and parses every file; prints what is wrong with the others.
std::vector<Loaded> load_all(const std::vector<std::string>& files, int& code) {
    // The code is raised with max, never assigned, so the worst failure wins: one file that does
    // not parse (1) and one that cannot be read (2) give 2 in either order. Whatever the caller
    // already had in it is kept too.
    std::vector<Loaded> out;
    for (const std::string& f : files) {
        std::string text;
        try {
            text = game::level::read_text_file(f);
        } catch (const std::exception& e) {
            std::cerr << "slidestack solve: " << e.what() << "\n";
            code = std::max(code, 2);
            continue;
        }
        game::level::ParseResult r = game::level::parse_level(text);
        if (!r.ok()) {
            // Parse diagnostics go to stdout as results about the level, while a file that cannot
            // be read is reported on stderr.
            for (const auto& d : r.errors) std::cout << game::level::format_diagnostic(f, d) << "\n";
            code = std::max(code, 1);
            continue;
        }
        // Only levels that parsed get here, so an index into the result counts loaded levels, not
        // command-line arguments.
        out.push_back({f, std::move(r.level)});
    }
    return out;
}

// Solves each level and prints its table row at once. The result is 1 as soon as one level has no
// win to show, but the remaining rows are still printed.
int run_gallery(const std::vector<Loaded>& levels, const game::solve::SolveOptions& opt) {
    int code = 0;
    std::set<std::string> seen;
    std::cout << "| # | Level | Par | Theme | New piece kinds |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& lv = levels[i].level;
        const game::solve::Solution s = game::solve::solve(lv, opt);
        std::vector<std::string> fresh;
        // insert() reports true only the first time a kind is seen, so each kind is listed at the
        // first level that has it. The first level therefore lists all of its kinds.
        for (const std::string& k : game::solve::piece_kinds(lv))
            if (seen.insert(k).second) fresh.push_back(k);
        std::string par = s.verdict == game::solve::Verdict::winnable ? std::to_string(s.par()) : "unwinnable";
        if (s.verdict != game::solve::Verdict::winnable) code = 1;
        std::cout << "| " << i + 1 << " | " << lv.name << " | " << par << " | " << lv.theme << " | "
                  << (fresh.empty() ? "—" : joined(fresh)) << " |\n";
    }
    return code;
}


std::string pct(double v) {
    std::ostringstream s;
    s << std::fixed;
    s.precision(v < 0.1 && v > 0.0 ? 2 : 1);
    s << v * 100.0 << " %";
    return s.str();
}

std::string cell_text(const game::level::LevelFile& lv, game::level::GridPos p) {
    return std::to_string(lv.first_grid_line + p.row) + ":" + std::to_string(p.col + 1);
}

// Holds the same findings as print_design, for programs: shares stay raw fractions instead of
// percentages, and cells use the same line:column text. Keys that may not apply (box, dance,
// ambiguity) are left out rather than written empty, so a reader must test for them.
nlohmann::json design_json(const game::level::LevelFile& lv, const game::solve::Design& d) {
    nlohmann::json j;
    j["par"] = d.par;
    j["states"] = d.states;
    j["forced_steps"] = d.forced_steps;
    j["forced_share"] = d.forced_share;
    j["random_win"] = d.random_win;
    j["losing_swipes"] = d.losing_swipes;
    j["dead_ends"] = d.dead_ends;
    j["first_losing"] = spaced(d.first_losing);
    nlohmann::json untouched = nlohmann::json::array(), idle = nlohmann::json::array();
    for (const auto& p : d.pieces) {
        nlohmann::json pj = {{"kind", p.kind}, {"cell", cell_text(lv, p.cell)}};
        // The two lists never overlap: a piece that is not touched goes to the first one even
        // though it may not act either. Pieces that are touched and act appear in neither.
        if (!p.touched) untouched.push_back(pj);
        else if (!p.acts) idle.push_back(pj);
    }
    j["untouched"] = untouched;
    j["idle"] = idle;
    nlohmann::json pieces = nlohmann::json::array();
    // The full list repeats every piece with both flags, including those already in the two short
    // lists.
    for (const auto& p : d.pieces)
        pieces.push_back({{"kind", p.kind}, {"cell", cell_text(lv, p.cell)}, {"touched", p.touched}, {"acts", p.acts}});
    j["pieces"] = pieces;
    nlohmann::json newest = nlohmann::json::array();
    for (const auto& k : d.newest)
        newest.push_back({{"kind", k.kind}, {"applies", k.applies}, {"needed", k.needed}, {"par_without", k.par_without}});
    j["newest"] = newest;
    j["road_cubes"] = d.road_cubes;
    j["top_factor"] = d.top_factor;
    j["best_factor"] = d.best_factor;
    j["par_factor"] = d.par_factor;
    j["top_reachable"] = d.top_reachable();
    if (d.has_box) j["box"] = {{"reached", d.box_reached}, {"par", d.par_box}};
    if (d.has_dance) j["dance"] = {{"reached", d.dance_reached}, {"par", d.par_dance}};
    j["min_cubes"] = d.min_cubes;
    j["longest_chain"] = d.longest_chain;
    j["ambiguities"] = d.ambiguities;
    if (!d.ambiguity.empty()) j["ambiguity"] = d.ambiguity;
    return j;
}

// The piece kinds a level shows that no level before it showed (all of them
// for the first); `shown` collects them.
std::vector<std::string> newest_kinds(const game::level::LevelFile& lv, std::set<std::string>& shown) {
    // Changes `shown` as it goes, so it must be called exactly once per level and in play order. A
    // second call for the same level would return nothing.
    std::vector<std::string> out;
    for (const std::string& k : game::solve::piece_kinds(lv))
        if (shown.insert(k).second) out.push_back(k);
    return out;
}

// Negative values are markers, not lengths: -1 is printed as "unwinnable", -2 as "too large", and
// 5 as "par 5".
std::string par_text(int p) { return p == -1 ? "unwinnable" : p == -2 ? "too large" : "par " + std::to_string(p); }

// Writes the indented lines that follow a level's own result line. The caller skips it when the
// design search gave up as too large, so the numbers here come from a finished search.
void print_design(std::ostream& out, const game::level::LevelFile& lv, const game::solve::Design& d) {
    out << "  states " << d.states << ", forced steps " << d.forced_steps << "/" << d.par << " (" << pct(d.forced_share)
        << "), random win " << pct(d.random_win) << ", losing swipes " << d.losing_swipes << ", dead ends " << d.dead_ends
        << ", first swipes that lose: " << (d.first_losing.empty() ? "none" : spaced(d.first_losing)) << "\n";
    std::string untouched, idle;
    for (const auto& p : d.pieces) {
        // Same split as in design_json: an untouched piece is named only as untouched, never also
        // as not acting.
        if (!p.touched) untouched += (untouched.empty() ? "" : ", ") + p.kind + " at " + cell_text(lv, p.cell);
        else if (!p.acts) idle += (idle.empty() ? "" : ", ") + p.kind + " at " + cell_text(lv, p.cell);
    }
    out << "  pieces never touched: " << (untouched.empty() ? "none" : untouched) << "; never acting: "
        << (idle.empty() ? "none" : idle) << "\n";
    for (const auto& k : d.newest) {
        out << "  new " << k.kind << ": ";
        // Without a function to remove there was no comparison to make, so neither "needed" nor a
        // par without the piece is printed.
        if (!k.applies) out << "no function in play to remove\n";
        else out << (k.needed ? "needed" : "NOT needed") << " (without it: " << par_text(k.par_without) << ")\n";
    }
    out << "  road: most cubes carried " << d.road_cubes << ", top marker x" << d.top_factor << " "
        << (d.top_reachable() ? "reachable" : "UNREACHABLE") << " (best x" << d.best_factor << ", par win x"
        << d.par_factor << ")";
    // Tells three cases apart: the par win itself gets there, only some other play does, or none
    // does. Levels without a box print nothing here.
    if (d.has_box) out << ", box " << (d.box_reached ? (d.par_box ? "reached by the par win" : "reached off the par win") : "NEVER reached");
    if (d.has_dance)
        out << ", dance stage " << (d.dance_reached ? (d.par_dance ? "reached by the par win" : "reached off the par win") : "NEVER reached");
    out << ", fewest cubes in a win " << d.min_cubes << "\n";
    out << "  longest chain " << d.longest_chain << " slides, hidden-state ambiguities " << d.ambiguities;
    if (!d.ambiguity.empty()) out << " (" << d.ambiguity << ")";
    out << "\n";
}

// Loads the files, then takes one of three paths: the gallery table, the trace, or the solve loop.
// The first two return before the loop, so the checking and JSON options have no effect on them.
int run_solve(const SolveCmdOptions& o) {
    int code = 0;
    const std::vector<Loaded> levels = load_all(o.files, code);
    game::solve::SolveOptions opt;
    opt.max_states = o.max_states;
    // Takes the worse of the two codes, so a file that failed to load still counts when every row
    // of the table is fine.
    if (o.gallery) return std::max(code, run_gallery(levels, opt));
    if (!o.trace.empty()) {
        // The model's view of each swipe: where the character stands afterwards.
        for (const Loaded& l : levels) {
            std::string done;
            for (char c : o.trace) {
                if (c == ' ' || c == ',') continue;
                // Each step replays the whole prefix from the start of the level, not just the new
                // swipe: "R R U" replays R, then RR, then RRU. No state has to be carried from one
                // step to the next.
                done += c;
                const game::solve::Replay r = game::solve::replay(l.level, done);
                std::cout << l.file << ": " << spaced(done) << ": " << game::solve::result_name(r.result) << " at line "
                          << l.level.first_grid_line + r.cell.row << " column " << r.cell.col + 1 << ", stack " << r.stack
                          << ", cubes " << r.cubes << ", gaps " << r.gaps << "\n";
                // Once the level is won or lost the swipes left over mean nothing, so they are
                // dropped. The next level starts again with the full trace.
                if (r.result != game::solve::Result::playing) break;
            }
        }
        return code;
    }

    double total_ms = 0.0;
    std::set<std::string> shown;  // piece kinds of the files before, in command-line order
    for (const Loaded& l : levels) {
        // The clock covers everything done for the level, the design analysis included, so the
        // time shown grows with --analyse and --check and is not the solver's alone.
        const auto t0 = std::chrono::steady_clock::now();
        game::solve::Analysis a;
        game::solve::Design design;
        // The level's place in play order, from its address within the vector; with --first 12 the
        // third loaded level gets 14. This works only while `l` is a reference to the element,
        // since a copy would have an unrelated address.
        const int number = o.first + int(&l - levels.data());
        // Called even when the next line throws the result away, because it also records this
        // level's kinds in `shown`. Without that, the second file would report them as new.
        std::vector<std::string> newest = newest_kinds(l.level, shown);
        if (number > 1 && &l == &levels.front() && o.first > 1) newest.clear();  // what is new is not known
        // Either way the solution ends up in `a.solution`, so the code below reads one place.
        // After a plain solve the other counts in `a` hold nothing, and they are printed only with
        // --analyse.
        if (o.analyse) a = game::solve::analyse(l.level, opt);
        else a.solution = game::solve::solve(l.level, opt);
        game::solve::RuleReport rules;
        // The design search is extra work, so it runs only when its numbers are printed or the
        // rules need them. Plain --check --par-only skips it.
        if (o.analyse || (o.check && !o.par_only)) {
            game::solve::DesignOptions dopt;
            dopt.max_states = opt.max_states;
            dopt.newest = newest;
            design = game::solve::analyse_design(l.level, dopt);
            // The rules are applied only to a level with a known win. Otherwise the report stays
            // empty, and the level fails through its verdict instead.
            if (o.check && !o.par_only && design.verdict == game::solve::Verdict::winnable)
                rules = game::solve::check_rules(l.level, design, number);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        total_ms += ms;
        const game::solve::Solution& s = a.solution;
        const bool won = s.verdict == game::solve::Verdict::winnable;
        std::string par_problem;
        if (o.check && won) {
            // A par of 0 stands for a header without a par line, so it gets its own message
            // instead of "records par 0".
            if (l.level.par == 0)
                par_problem = "has no 'par:' line; the shortest win takes " + std::to_string(s.par()) + " swipes";
            else if (l.level.par != s.par())
                par_problem = "records par " + std::to_string(l.level.par) + " (line " + std::to_string(l.level.par_line) +
                              ") but the shortest win takes " + std::to_string(s.par()) + " swipes";
        }
        // One bad level sets the exit code but does not stop the loop, so a single run reports the
        // problems of all the files.
        if (!won || !par_problem.empty() || !rules.ok()) code = std::max(code, 1);

        // Tested before JSON, so this form wins when both flags are given. Only the swipes go to
        // stdout; a level without a win is named on stderr, which keeps the output fit for a pipe.
        if (o.swipes_only) {
            if (won) std::cout << spaced(s.swipes) << "\n";
            else std::cerr << l.file << ": " << (s.verdict == game::solve::Verdict::too_large ? s.message : "unwinnable") << "\n";
            continue;
        }
        if (o.json) {
            nlohmann::json j;
            j["file"] = l.file;
            j["name"] = l.level.name;
            j["verdict"] = won ? "winnable" : s.verdict == game::solve::Verdict::too_large ? "too large" : "unwinnable";
            if (won) {
                j["par"] = s.par();
                j["swipes"] = spaced(s.swipes);
            }
            if (!s.message.empty()) j["message"] = s.message;
            if (!par_problem.empty()) j["par_problem"] = par_problem;
            // With --check the two rule keys are written even when nothing was broken or the rules
            // were skipped, so a reader finds empty lists rather than no key. Excused rules are
            // included here, with their reason.
            if (o.check) {
                nlohmann::json rj = nlohmann::json::array();
                for (const auto& v : rules.broken) {
                    nlohmann::json x = {{"rule", v.rule}, {"message", v.message}, {"excused", v.excused}};
                    if (v.excused) x["reason"] = v.reason;
                    rj.push_back(x);
                }
                j["rules"] = rj;
                j["rule_warnings"] = rules.warnings;
            }
            // "states" is the solver's own count, while "reachable" below is the count from the
            // full analysis; the two need not agree.
            j["states"] = s.states;
            if (o.analyse) {
                j["reachable"] = a.states;
                j["dead_ends"] = a.dead_ends;
                j["losses"] = a.losses;
                j["road_traps"] = a.road_traps;
                j["endless"] = a.endless;
                j["unreachable_cubes"] = a.unreachable_cubes;
                j["one_swipe"] = a.one_swipe;
                if (!a.trap_path.empty()) j["trap_path"] = spaced(a.trap_path);
                if (design.verdict != game::solve::Verdict::too_large) j["design"] = design_json(l.level, design);
            }
            j["ms"] = ms;
            std::cout << j.dump() << "\n";
            continue;
        }
        // Built in a stream of its own so that the fixed notation and precision set for the time
        // don't stay on std::cout and change later numbers.
        std::ostringstream line;
        line << l.file << ": \"" << l.level.name << "\": ";
        if (won) line << "par " << s.par() << ": " << spaced(s.swipes);
        else if (s.verdict == game::solve::Verdict::unwinnable) line << "unwinnable";
        else line << "cannot solve: " << s.message;
        line << " (" << s.states << " states, " << std::fixed;
        line.precision(2);
        line << ms << " ms)";
        std::cout << line.str() << "\n";
        if (!par_problem.empty()) std::cout << l.file << ": \"" << l.level.name << "\": wrong par: " << par_problem << "\n";
        for (const auto& v : rules.broken) {
            // An excused rule is not news in an ordinary check, so it is shown only with
            // --analyse.
            if (v.excused && !o.analyse) continue;
            std::cout << l.file << ": \"" << l.level.name << "\": " << (v.excused ? "excused" : "breaks") << " rule "
                      << v.rule << ": " << v.message;
            if (v.excused) std::cout << " (" << v.reason << ")";
            std::cout << "\n";
        }
        for (const auto& w : rules.warnings) std::cout << l.file << ": \"" << l.level.name << "\": warning: " << w << "\n";
        // A search that gave up has no full state space to describe. The design search has its own
        // verdict, so it is tested separately below.
        if (o.analyse && s.verdict != game::solve::Verdict::too_large) {
            std::cout << "  reachable states " << a.states << ", dead ends " << a.dead_ends << ", losing swipes " << a.losses
                      << ", road traps " << a.road_traps << ", endless chains " << a.endless
                      << ", cubes out of reach " << a.unreachable_cubes;
            if (!a.one_swipe.empty()) std::cout << ", won by " << a.one_swipe << " repeated";
            if (!a.trap_path.empty()) std::cout << ", first trap after " << spaced(a.trap_path);
            std::cout << "\n";
            if (design.verdict != game::solve::Verdict::too_large) print_design(std::cout, l.level, design);
        }
    }
    // The closing total is for readers of the text form only: it would break the
    // one-object-per-line JSON and the bare swipe list, and for a single level it would repeat the
    // time already shown.
    if (!o.json && !o.swipes_only && levels.size() > 1) {
        std::cout << levels.size() << " levels in ";
        std::cout.precision(2);
        std::cout << std::fixed << total_ms << " ms\n";
    }
    return code;
}

}  // namespace

// The options live in a shared_ptr because parsing happens after this function returns: CLI11
// writes into them then, and the callback's copy of the pointer keeps them alive. `ctx` is held by
// reference and must outlive the parser.
void add_command_solve(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<SolveCmdOptions>();
    CLI::App* sub = app.add_subcommand("solve", "find the shortest winning swipes of level files (their par)");
    sub->add_option("files", o->files, "level files (.level)")->required();
    sub->add_flag("--check", o->check,
                  "fail when a file's header par is missing or not the shortest win, or the level breaks a design rule");
    sub->add_flag("--par-only", o->par_only, "with --check: check the header's par only, not the design rules");
    sub->add_option("--first", o->first, "play-order number of the first file (the design rules depend on it)")
        ->check(CLI::PositiveNumber);
    sub->add_flag("--analyse", o->analyse, "also count dead ends, losing swipes, road traps and endless chains");
    sub->add_flag("--json", o->json, "one JSON object per level");
    sub->add_flag("--swipes-only", o->swipes_only, "print only the winning swipes, one line per level");
    sub->add_flag("--gallery", o->gallery, "print the levels as the gallery table of docs/levels.md");
    sub->add_option("--trace", o->trace, "play these swipes on the solver's model and show each outcome");
    sub->add_option("--max-states", o->max_states, "distinct states to search before giving up")
        ->check(kWholeU64)->check(CLI::PositiveNumber);
    sub->callback([&ctx, o] { ctx.exit_code = run_reported("solve", 1, [&] { return run_solve(*o); }); });
}

}  // namespace app
