// The level generator: proposes boards for a designer to finish by hand.
//
//   game::gen::GenOptions o;
//   o.width = 10; o.height = 9; o.pieces = {"stop", "bumper >", "gap"};
//   o.par = 12; o.seed = 7;
//   game::gen::Generated g = game::gen::generate(o);
//   if (g.ok) std::cout << g.text;      // a complete level file
//
// Each attempt draws a board silhouette (rectangle, ring, rooms, islands
// joined by a bridge, cross, L), opens the board's top wall under a finish
// road, and scatters the cubes, the requested pieces and some wall stubs.
// The solver then judges it: an attempt that is not winnable is dropped;
// every piece whose removal does not shorten the win or make it impossible
// is removed (clean-up); walls are added where they lengthen the win
// (clutter) until par reaches the target; the road is sized to the most
// cubes a win can carry, with a coin marker before each last gap; and the
// result must keep the design rules (design_rules.h) for its place in the
// play order, with each requested kind needed. The first attempt that
// passes is returned. Everything follows from the seed: the same options
// give the same level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game::gen {

struct GenOptions {
    int width = 10, height = 8;        // the board, walls included (the road comes on top)
    std::vector<std::string> pieces;   // stop, gap, hole, ice, J 7 L F, N S E W, ^ v > <, or piece_kinds() names
    int cubes = 3;                     // cubes to scatter (at least 1)
    int par = 8;                       // the shortest win aimed for (at least this long)
    uint64_t seed = 1;
    int number = 20;                   // the level's place in the play order, for the design rules
    int attempts = 3000;               // boards tried before giving up
    std::string shape;                 // "rect", "ring", "rooms", "islands", "cross", "L"; empty: drawn from the seed
    std::string name = "Generated";
    std::string theme = "default";
    bool breather = false;             // judge it as a breather (random-win up to 15 %)
};

struct Generated {
    bool ok = false;
    std::string text;        // the level file
    int par = 0;
    int attempts = 0;        // attempts made
    std::string shape;
    std::string why;         // when not ok: what the last attempt broke
};

Generated generate(const GenOptions& o);

// The grid character of a piece name ("stop" 'X', "gap" '=', "bumper >" '>',
// "J" or "corner J" 'J', ...), or 0 when unknown.
char piece_char(const std::string& name);

}  // namespace game::gen
