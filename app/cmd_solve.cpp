// `slidestack solve FILE…`: the shortest winning swipe sequence of each level
// file, its length as the level's par, or "unwinnable". With --check the
// par recorded in each file's header must be that length; --analyse adds
// what the whole state space holds (dead ends, road traps, a one-swipe win);
// --gallery prints the level list for docs/levels.md instead.
// Exit 0 when every level is winnable (and, with --check, has the right
// par); 1 when one is not, cannot be searched or does not parse; 2 when a
// file cannot be read.
#include "app/context.h"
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

struct SolveCmdOptions {
    std::vector<std::string> files;
    bool check = false;
    bool analyse = false;
    bool json = false;
    bool swipes_only = false;
    bool gallery = false;
    std::string trace;
    size_t max_states = game::solve::SolveOptions{}.max_states;
};

using game::solve::spaced;

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

struct Loaded {
    std::string file;
    game::level::LevelFile level;
};

// Reads and parses every file; prints what is wrong with the others.
std::vector<Loaded> load_all(const std::vector<std::string>& files, int& code) {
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
            for (const auto& d : r.errors) std::cout << game::level::format_diagnostic(f, d) << "\n";
            code = std::max(code, 1);
            continue;
        }
        out.push_back({f, std::move(r.level)});
    }
    return out;
}

int run_gallery(const std::vector<Loaded>& levels, const game::solve::SolveOptions& opt) {
    int code = 0;
    std::set<std::string> seen;
    std::cout << "| # | Level | Par | Theme | New piece kinds |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& lv = levels[i].level;
        const game::solve::Solution s = game::solve::solve(lv, opt);
        std::vector<std::string> fresh;
        for (const std::string& k : game::solve::piece_kinds(lv))
            if (seen.insert(k).second) fresh.push_back(k);
        std::string par = s.verdict == game::solve::Verdict::winnable ? std::to_string(s.par()) : "unwinnable";
        if (s.verdict != game::solve::Verdict::winnable) code = 1;
        std::cout << "| " << i + 1 << " | " << lv.name << " | " << par << " | " << lv.theme << " | "
                  << (fresh.empty() ? "—" : joined(fresh)) << " |\n";
    }
    return code;
}

int run_solve(const SolveCmdOptions& o) {
    int code = 0;
    const std::vector<Loaded> levels = load_all(o.files, code);
    game::solve::SolveOptions opt;
    opt.max_states = o.max_states;
    if (o.gallery) return std::max(code, run_gallery(levels, opt));
    if (!o.trace.empty()) {
        // The model's view of each swipe: where the character stands afterwards.
        for (const Loaded& l : levels) {
            std::string done;
            for (char c : o.trace) {
                if (c == ' ' || c == ',') continue;
                done += c;
                const game::solve::Replay r = game::solve::replay(l.level, done);
                std::cout << l.file << ": " << spaced(done) << ": " << game::solve::result_name(r.result) << " at line "
                          << l.level.first_grid_line + r.cell.row << " column " << r.cell.col + 1 << ", stack " << r.stack
                          << ", cubes " << r.cubes << ", gaps " << r.gaps << "\n";
                if (r.result != game::solve::Result::playing) break;
            }
        }
        return code;
    }

    double total_ms = 0.0;
    for (const Loaded& l : levels) {
        const auto t0 = std::chrono::steady_clock::now();
        game::solve::Analysis a;
        if (o.analyse) a = game::solve::analyse(l.level, opt);
        else a.solution = game::solve::solve(l.level, opt);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        total_ms += ms;
        const game::solve::Solution& s = a.solution;
        const bool won = s.verdict == game::solve::Verdict::winnable;
        std::string par_problem;
        if (o.check && won) {
            if (l.level.par == 0)
                par_problem = "has no 'par:' line; the shortest win takes " + std::to_string(s.par()) + " swipes";
            else if (l.level.par != s.par())
                par_problem = "records par " + std::to_string(l.level.par) + " (line " + std::to_string(l.level.par_line) +
                              ") but the shortest win takes " + std::to_string(s.par()) + " swipes";
        }
        if (!won || !par_problem.empty()) code = std::max(code, 1);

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
            }
            j["ms"] = ms;
            std::cout << j.dump() << "\n";
            continue;
        }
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
        if (o.analyse && s.verdict != game::solve::Verdict::too_large) {
            std::cout << "  reachable states " << a.states << ", dead ends " << a.dead_ends << ", losing swipes " << a.losses
                      << ", road traps " << a.road_traps << ", endless chains " << a.endless
                      << ", cubes out of reach " << a.unreachable_cubes;
            if (!a.one_swipe.empty()) std::cout << ", won by " << a.one_swipe << " repeated";
            if (!a.trap_path.empty()) std::cout << ", first trap after " << spaced(a.trap_path);
            std::cout << "\n";
        }
    }
    if (!o.json && !o.swipes_only && levels.size() > 1) {
        std::cout << levels.size() << " levels in ";
        std::cout.precision(2);
        std::cout << std::fixed << total_ms << " ms\n";
    }
    return code;
}

}  // namespace

void add_command_solve(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<SolveCmdOptions>();
    CLI::App* sub = app.add_subcommand("solve", "find the shortest winning swipes of level files (their par)");
    sub->add_option("files", o->files, "level files (.level)")->required();
    sub->add_flag("--check", o->check, "fail when a file's header par is missing or not the shortest win");
    sub->add_flag("--analyse", o->analyse, "also count dead ends, losing swipes, road traps and endless chains");
    sub->add_flag("--json", o->json, "one JSON object per level");
    sub->add_flag("--swipes-only", o->swipes_only, "print only the winning swipes, one line per level");
    sub->add_flag("--gallery", o->gallery, "print the levels as the gallery table of docs/levels.md");
    sub->add_option("--trace", o->trace, "play these swipes on the solver's model and show each outcome");
    sub->add_option("--max-states", o->max_states, "distinct states to search before giving up")
        ->check(CLI::PositiveNumber);
    sub->callback([&ctx, o] {
        try {
            ctx.exit_code = run_solve(*o);
        } catch (const std::exception& e) {
            std::cerr << "slidestack solve: " << e.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
