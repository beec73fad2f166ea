// `slidestack generate --size W H --pieces "stop,bumper >" --par N --seed S`:
// proposes a level that keeps the design rules, for a designer to finish
// by hand (game/levels/generator.h). Prints the level file, or writes it
// with --out. Exit 0 with a level, 1 when no attempt passed.
#include "app/context.h"
#include "game/levels/generator.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace app {

namespace {

// Holds what the command line fills in. size and pieces are kept as typed, and run_generate turns
// them into the width, height and piece list inside gen; the other generator options are written
// to gen directly.
struct GenerateCmdOptions {
    std::vector<int> size{10, 8};
    std::string pieces;
    game::gen::GenOptions gen;
    std::string out;
};

// Splits at commas and trims spaces around each piece, keeping those inside: "stop, bumper >,,"
// gives "stop" and "bumper >". Empty entries are dropped, so an empty string gives an empty list.
std::vector<std::string> split_pieces(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    // Stores the piece collected so far and resets cur for the next. Trailing spaces go first, so
    // a piece of spaces alone ends up empty, finds no first character and is not stored.
    auto flush = [&] {
        while (!cur.empty() && cur.back() == ' ') cur.pop_back();
        size_t a = cur.find_first_not_of(' ');
        if (a != std::string::npos) out.push_back(cur.substr(a));
        cur.clear();
    };
    for (char c : s) {
        if (c == ',') flush();
        else cur += c;
    }
    // The last piece has no comma after it, so it is stored here.
    flush();
    return out;
}

// Completes o.gen from the raw options, generates, and writes the result. Returns the exit code: 2
// for an unknown piece or a file that cannot be written, 1 when the generator gives up.
int run_generate(GenerateCmdOptions& o) {
    o.gen.width = o.size.at(0);
    o.gen.height = o.size.at(1);
    o.gen.pieces = split_pieces(o.pieces);
    // Every piece is checked before generating, so a typing mistake is reported at once instead of
    // after a run of attempts.
    for (const std::string& p : o.gen.pieces)
        if (!game::gen::piece_char(p)) {
            std::cerr << "slidestack generate: unknown piece '" << p
                      << "' (stop, gap, hole, ice, J 7 L F, N S E W, ^ v > <)\n";
            return 2;
        }
    const game::gen::Generated g = game::gen::generate(o.gen);
    if (!g.ok) {
        std::cerr << "slidestack generate: no level after " << g.attempts << " attempts (last: " << g.why << ")\n";
        return 1;
    }
    // The summary goes to standard error, so that standard output carries the level text alone and
    // can be redirected to a file.
    std::cerr << "slidestack generate: par " << g.par << ", " << g.shape << " board, attempt " << g.attempts << "\n";
    if (o.out.empty()) {
        std::cout << g.text;
        return 0;
    }
    // Binary mode writes the line ends as they are in g.text, on every platform.
    std::ofstream f(o.out, std::ios::binary);
    f << g.text;
    if (!f) {
        std::cerr << "slidestack generate: cannot write " << o.out << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

// The options sit in a shared pointer because CLI11 writes to them and the callback reads them
// after this function has returned.
void add_command_generate(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<GenerateCmdOptions>();
    CLI::App* sub = app.add_subcommand("generate", "propose a level that keeps the design rules (for finishing by hand)");
    // Two values are required, which run_generate relies on when it reads size.at(0) and
    // size.at(1); without the option the 10 by 8 default stands.
    sub->add_option("--size", o->size, "board width and height, walls included (6 to 16)")
        ->expected(2)
        ->check(CLI::Range(6, 16));
    sub->add_option("--pieces", o->pieces, "comma-separated pieces: stop, gap, hole, ice, J 7 L F, N S E W, ^ v > <");
    sub->add_option("--par", o->gen.par, "shortest win to aim for (at least)")->check(CLI::Range(1, 200));
    sub->add_option("--seed", o->gen.seed, "the seed: the same options and seed give the same level");
    sub->add_option("--cubes", o->gen.cubes, "cubes to scatter")->check(CLI::Range(1, 40));
    sub->add_option("--number", o->gen.number, "the level's place in the play order (the design rules depend on it)")
        ->check(CLI::PositiveNumber);
    sub->add_option("--attempts", o->gen.attempts, "boards to try before giving up")->check(CLI::PositiveNumber);
    sub->add_option("--shape", o->gen.shape, "rect, ring, rooms, islands, cross or L (default: drawn from the seed)")
        ->check(CLI::IsMember({"rect", "ring", "rooms", "islands", "cross", "L"}));
    sub->add_option("--name", o->gen.name, "the level's name");
    sub->add_option("--theme", o->gen.theme, "the level's theme");
    sub->add_flag("--breather", o->gen.breather, "judge it as a breather");
    sub->add_option("--out", o->out, "write the level here instead of printing it");
    sub->callback([&ctx, o] {
        try {
            // main returns this code once the parse is over. An exception is caught here, so it
            // becomes exit code 1 and does not escape through the parser.
            ctx.exit_code = run_generate(*o);
        } catch (const std::exception& e) {
            std::cerr << "slidestack generate: " << e.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
