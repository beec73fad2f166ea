// The inner cells of the busy square levels the benchmarks draw: a fixed mix
// of walls, cubes of three parts, gaps, stops, turns and bumpers spread over
// the board by the cell's column and row, so that a generated world is as
// full as a real level's and the same on every run.
#pragma once

namespace test_support {

// The piece at column `c`, row `r` of a busy level's inside: '#', '0'..'2',
// '=', 'X', a turn, a bumper, or '.' for an empty floor cell.
inline char busy_cell(int c, int r) {
    const char* turns = "J7LFNSEW";
    const char* bumpers = "^v<>";
    if (c % 4 == 0 && r % 3 == 0) return '#';
    if ((c + r) % 7 == 0) return char('0' + (c + 2 * r) % 3);
    if ((3 * c + r) % 11 == 0) return '=';
    if ((5 * c + 3 * r) % 29 == 0) return 'X';
    if ((c + 2 * r) % 31 == 0) return turns[(c + r) % 8];
    if ((3 * c + r) % 37 == 0) return bumpers[(c * r) % 4];
    return '.';
}

}  // namespace test_support
