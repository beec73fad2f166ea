// A generated square level of every common piece kind, for the drawing
// tests and benchmarks: walls around, floor with cubes, stops, turns,
// bumpers, gaps, ice and a pair of holes, the start in a corner.
#pragma once

#include <string>

namespace testlevel {

inline std::string square_level(int side) {
    std::string grid;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            char ch = '.';
            if (r == 0 || c == 0 || r == side - 1 || c == side - 1) ch = '#';
            else if (r == side - 2 && c == 1) ch = '@';
            else if (r == 2 && c == 2) ch = 'O';
            else if (r == 2 && c == 4) ch = 'T';
            else if (r == 4 && c == 2) ch = 'O';
            else if (r == 4 && c == 4) ch = 'T';
            else if ((r * 7 + c * 3) % 11 == 0) ch = '0';
            else if ((r * 5 + c) % 17 == 0) ch = 'X';
            else if ((r + c * 5) % 19 == 0) ch = "J7LF"[(r + c) % 4];
            else if ((r * 3 + c * 7) % 23 == 0) ch = "^v><"[(r * c) % 4];
            else if ((r * 11 + c) % 29 == 0) ch = '=';
            else if ((r + c * 13) % 31 == 0) ch = 'I';
            else if ((r * 13 + c * 17) % 37 == 0) ch = '#';
            grid += ch;
        }
        grid += '\n';
    }
    return "name: Generated " + std::to_string(side) + "\npar: 1\ntheme: default\n---\n" + grid;
}

// A plain board of `cols` x `rows` cells (walls around, a few cubes and
// inner walls), the start in the bottom left corner with floor to its right
// and above it: the widest and longest boards a level may have.
inline std::string plain_level(int cols, int rows) {
    std::string grid;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            char ch = '.';
            if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1) ch = '#';
            else if (r == rows - 2 && c == 1) ch = '@';
            else if (r >= rows - 4 && c <= 3) ch = '.';
            else if ((r * 7 + c * 3) % 11 == 0) ch = '0';
            else if ((r * 13 + c * 17) % 37 == 0) ch = '#';
            grid += ch;
        }
        grid += '\n';
    }
    return "name: Plain " + std::to_string(cols) + "x" + std::to_string(rows) + "\npar: 1\ntheme: default\n---\n" + grid;
}

}  // namespace testlevel
