// The largest level files the format accepts (kMaxGridCells, kMaxGridSide),
// drawn as densely as the rules allow with the pieces that cost the most
// objects; for benchmarks of parsing, placing and whole processes.
#pragma once

#include "game/levels/level_file.h"

#include <random>
#include <string>

namespace test_support {

inline constexpr int kLargestLevelKinds = 3;
inline const char* const kLargestLevelNames[kLargestLevelKinds] = {
    "pieces 100x100", "pieces 256x39", "1,000 coin markers and pieces 100x100"};

// The text of one of them: 0 a 100 x 100 board of random pieces, 1 the same
// 256 wide (the longest side), 2 the longest road (kMaxRoadCells) all of coin
// markers on top of a 100 x 100 board. The same text on every call.
inline std::string largest_level(int kind) {
    using namespace game::level;
    std::mt19937 rng(7);
    auto grid = [](int w, int h, auto cell) {
        std::string t = "name: largest\nclear: c 3\ncoin: a 2\n---\n";
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) t += cell(c, r, w, h);
            t += '\n';
        }
        return t;
    };
    // Every inner cell a piece (random kinds), a wall border, the start bottom left.
    auto dense = [&](int c, int r, int w, int h) {
        static const char pieces[] = "X012JNSEL7F^v<>I=c";
        if (r == 0 || c == 0 || r == h - 1 || c == w - 1) return '#';
        if (r == h - 2 && c == 1) return '@';
        const char p = pieces[rng() % (sizeof pieces - 1)];
        // Ice and clearing cubes keep to rows two apart: a clearing cube's
        // reach may not touch ice, diagonals included.
        if ((p == 'I' && r % 4 != 1) || (p == 'c' && r % 4 != 3)) return 'X';
        return p;
    };
    const int road_rows = int(kMaxRoadCells) / 100;
    auto coins = [&](int c, int r, int w, int h) {
        if (r == 0 && c == 0) return '!';
        if (r < road_rows) return 'a';
        return dense(c, r - road_rows, w, h - road_rows);
    };
    const int side = 100, long_w = kMaxGridSide, long_h = int(kMaxGridCells) / kMaxGridSide;
    switch (kind) {
    case 0: return grid(side, side, dense);
    case 1: return grid(long_w, long_h, dense);
    default: return grid(side, side, coins);
    }
}

}  // namespace test_support
