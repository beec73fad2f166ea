// Generators of hostile level files for the parser fuzz test: grids at and
// past the size limits, thousands of bad cells and header lines, very long
// lines. Built at test time from a few numbers; nothing large is stored.
#pragma once

#include <random>
#include <string>

namespace test_support {

// A grid of `w` x `h` cells drawn from `alphabet`, with a start in the
// bottom-left corner.
inline std::string level_grid(int w, int h, const std::string& alphabet, std::mt19937& rng) {
    std::string s = "name: generated\ncoin: a 2\nclear: c 3\n---\n";
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) s += (r == h - 1 && c == 0) ? '@' : alphabet[rng() % alphabet.size()];
        s += '\n';
    }
    return s;
}

// One hostile shape at a random size around the parser's limits.
inline std::string random_hostile_level(std::mt19937& rng) {
    switch (rng() % 5) {
    case 0: {  // large grids of real pieces, some past the size limit
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 120);
        return level_grid(w, h, ".#0=XJ7LFNSEW^v<>OTI:!-BDac", rng);
    }
    case 1:  // many bad cells
        return level_grid(1 + int(rng() % 250), 1 + int(rng() % 40), "x?\t\xC3\xA9\x01" "345689", rng);
    case 2: {  // many bad header lines, then a grid
        std::string s;
        const int n = int(rng() % 3000);
        for (int i = 0; i < n; ++i) s += i % 3 == 0 ? "coin: a 2\n" : i % 3 == 1 ? "what is this\n" : "speed: fast\n";
        return s + "name: x\n---\n@\n";
    }
    case 3: {  // one enormous line, in the header or in the grid
        const std::string line(size_t(rng() % 200000), rng() % 2 ? '.' : 'x');
        return rng() % 2 ? "name: " + line + "\n---\n@\n" : "name: x\n---\n@" + line + "\n";
    }
    default: {  // a tall grid at the size limits: 10,000 cells in 1 to 256 columns
        const int w = 1 + int(rng() % 256);
        return level_grid(w, 10000 / w + int(rng() % 2), ".#0", rng);
    }
    }
}

}  // namespace test_support
