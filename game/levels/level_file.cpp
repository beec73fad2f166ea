/*
 * Turns the text of a level into a LevelFile with its errors and warnings. The text is split into
 * views of its lines; the header lines are read up to '---', then the grid is read cell by cell,
 * and last the drawing is checked as a whole. The order matters: the header declares the coin and
 * clear symbols that the grid looks up, and the checks need the finished cells. A bad entry is
 * reported and reading goes on, so one pass can show many errors, until the error limit is
 * reached. The parser writes straight into the caller's result, so a failed parse leaves a partly
 * filled level behind.
 */
#include "game/levels/level_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>

namespace game::level {

namespace {

// The text is a view into the string given to parse_level, so a Line is good only while that
// string lives. Whatever is kept in the LevelFile is copied into a std::string first.
struct Line {
    std::string_view text;
    int number = 0;  // 1-based
};

// Splits at '\n' and drops one '\r' before it, so files with Windows line ends give the same
// columns. The result has at least one line: an empty text gives one empty line numbered 1.
std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> out;
    size_t start = 0;
    int n = 1;
    // The test is <= so that the piece after the last '\n' is visited too, even when it is empty;
    // find() accepts a start equal to the size.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (!(last && l.empty() && start == text.size() && n > 1)) out.push_back({l, n});
        if (last) break;
        start = end + 1;
        ++n;
    }
    return out;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

// The result still points into the same text. header_line and legend rely on this when they
// subtract data() pointers to find a column.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Grid lines end at their last non-space: a tab is a character of the
// drawing (an error there), not blank space.
std::string_view trim_grid_line(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The fixed drawing characters; legend symbols may not reuse them.
std::optional<CellInfo> fixed_cell(char c) {
    // The second value is the param of the cell: the part of a cube, the direction of a turn or
    // the type of an auto-move. A character added here is refused as a legend symbol at once,
    // since legend() asks this function.
    switch (c) {
    case ' ': return CellInfo{Cell::Void, 0};
    case '.': return CellInfo{Cell::Floor, 0};
    case '#': return CellInfo{Cell::Wall, 0};
    case '@': return CellInfo{Cell::Start, 0};
    case '0': return CellInfo{Cell::Cube, 0};
    case '1': return CellInfo{Cell::Cube, 1};
    case '2': return CellInfo{Cell::Cube, 2};
    case '=': return CellInfo{Cell::Gap, 0};
    case 'X': return CellInfo{Cell::Stop, 0};
    case 'J': return CellInfo{Cell::Turn, 0};  // forward_left
    case '7': return CellInfo{Cell::Turn, 1};  // back_left
    case 'L': return CellInfo{Cell::Turn, 2};  // forward_right
    case 'F': return CellInfo{Cell::Turn, 3};  // back_right
    case 'N': return CellInfo{Cell::Turn, 4};  // forward
    case 'S': return CellInfo{Cell::Turn, 5};  // back
    case 'E': return CellInfo{Cell::Turn, 6};  // right
    case 'W': return CellInfo{Cell::Turn, 7};  // left
    case '^': return CellInfo{Cell::Auto, 0};  // forward
    case 'v': return CellInfo{Cell::Auto, 1};  // back
    case '>': return CellInfo{Cell::Auto, 2};  // right
    case '<': return CellInfo{Cell::Auto, 3};  // left
    case 'O': return CellInfo{Cell::Hole, 0};
    case 'T': return CellInfo{Cell::Transfer, 0};
    case 'I': return CellInfo{Cell::Ice, 0};
    case ':': return CellInfo{Cell::Road, 0};
    case '!': return CellInfo{Cell::RoadStart, 0};
    case '-': return CellInfo{Cell::LastGap, 0};
    case 'B': return CellInfo{Cell::Box, 0};
    case 'D': return CellInfo{Cell::Dance, 0};
    default: return std::nullopt;
    }
}

// The pieces that make up the finish road. The cell limit, the flood fill, the gap test and
// road_shape all use this one set, so a new road piece has to be added here to be counted as
// connected.
bool is_finish(Cell k) {
    return k == Cell::Road || k == Cell::RoadStart || k == Cell::Coin || k == Cell::LastGap || k == Cell::Box ||
           k == Cell::Dance;
}

// Accepts the whole string or nothing: "45" gives 45, while "45 u" leaves characters over and
// gives nullopt.
std::optional<float> parse_float(std::string_view s) {
    float v = 0.0f;
    if (s.empty()) return std::nullopt;
    // std::from_chars does not take a leading '+', so it is removed by hand.
    if (s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan"; isfinite refuses them, so the range tests of the
    // callers never meet a NaN.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// As strict as parse_float about leftover characters, so "4.5" is refused at the '.'. A number too
// large for int comes back as an error code and gives nullopt too.
std::optional<int> parse_int(std::string_view s) {
    int v = 0;
    if (s.empty()) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string pos_text(int line, int col) { return std::to_string(line) + ":" + std::to_string(col); }

// Used for one run over one text. It keeps references to the caller's ParseResult, which must
// outlive it.
class Parser {
public:
    explicit Parser(ParseResult& r) : r_(r), lv_(r.level) {}

    void run(std::string_view text) {
        const std::vector<Line> lines = split_lines(text);
        size_t i = 0;
        bool separator = false;
        // Stops at the error limit as well as at '---'. In the first case separator stays false,
        // and the message below is dropped by error() because the list is already full.
        for (; i < lines.size() && !full(); ++i) {
            if (trim(lines[i].text) == "---") {
                separator = true;
                // Steps past the separator, so that i is the index of the grid's first line when
                // grid() is called.
                ++i;
                break;
            }
            header_line(lines[i]);
        }
        if (!separator) {
            const int last = lines.empty() ? 1 : lines.back().number;
            error(last, 1, "no '---' line: the header (name, theme ...) ends with a line '---' and the grid follows");
            return;
        }
        // A missing name does not end the parse; the grid is still read so that its errors show up
        // in the same pass.
        if (!seen_name_) error(1, 1, "the header has no 'name: ...' line");
        // checks() needs a complete grid. It is skipped when the grid is empty or too large, or
        // when the error limit cut the reading short and some cells were never filled.
        if (!grid(lines, i) || full()) return;
        checks();
    }

private:
    bool full() const { return r_.errors.size() >= kMaxErrors; }

    void error(int line, int col, std::string msg) {
        // Errors past the limit are dropped silently, so callers need not test full() first. The
        // loops that do test it only save work.
        if (r_.errors.size() < kMaxErrors) r_.errors.push_back({line, col, std::move(msg)});
    }
    void warning(int line, int col, std::string msg) { r_.warnings.push_back({line, col, std::move(msg)}); }
    // Turns a 0-based cell into a file position: with first_grid_line 6, cell (0, 2) is reported
    // at 8:1. It works only once grid() has set first_grid_line.
    void cell_error(int col, int row, std::string msg) { error(lv_.first_grid_line + row, col + 1, std::move(msg)); }
    void cell_warning(int col, int row, std::string msg) { warning(lv_.first_grid_line + row, col + 1, std::move(msg)); }
    std::string cell_pos(GridPos p) const { return pos_text(lv_.first_grid_line + p.row, p.col + 1); }

    // ---- header ---------------------------------------------------------------

    void header_line(const Line& l) {
        const std::string_view t = trim(l.text);
        // Comments are left before the control character test, so a comment may hold any bytes.
        if (t.empty() || t.front() == '#') return;
        const size_t lead = l.text.find_first_not_of(" \t");
        for (size_t k = 0; k < l.text.size(); ++k) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative, compare
            // below 0x20, and make every UTF-8 name an error.
            const unsigned char c = static_cast<unsigned char>(l.text[k]);
            if (c < 0x20 && c != '\t') {
                error(l.number, int(k) + 1, "control character " + describe_char(c) + " in the header");
                return;
            }
        }
        // Only the first colon splits the line, so a value may contain colons: "name: Part 2: Ice"
        // has the value "Part 2: Ice".
        const size_t colon = t.find(':');
        if (colon == std::string_view::npos) {
            error(l.number, int(lead) + 1, "expected 'key: value', a comment '# ...' or the line '---' that starts the grid");
            return;
        }
        const std::string_view key = trim(t.substr(0, colon));
        const std::string_view value = trim(t.substr(colon + 1));
        // Column of the value's first character, for messages about it.
        const size_t vpos = value.empty() ? l.text.size() : size_t(value.data() - l.text.data());
        // In "par: 4" the value starts at index 5, so the column is 6. An empty value points just
        // past the end of the line: "par:" gives column 5.
        const int vcol = int(vpos) + 1;

        // Remembers the line of a key's first use and refuses a second. The line is stored before
        // the value is looked at, so a first entry with a bad value still counts. The keys coin,
        // clear, teaches and allow do not use it and may be repeated.
        auto once = [&](int& seen) {
            if (seen) {
                error(l.number, int(lead) + 1, std::string(1, '\'').append(key).append("' is given twice (first at line ").append(std::to_string(seen)).append(")"));
                return false;
            }
            seen = l.number;
            return true;
        };
        if (key == "name") {
            if (!once(seen_name_)) return;
            // The size is in bytes, so letters outside ASCII count more than once towards the 200.
            if (value.empty()) error(l.number, vcol, "the level name is empty");
            else if (value.size() > 200) error(l.number, vcol, "the level name is longer than 200 characters");
            else lv_.name = std::string(value);
        } else if (key == "theme") {
            if (!once(seen_theme_)) return;
            bool good = !value.empty() && value.size() <= 64;
            // std::isalnum is undefined for negative values, hence the cast to unsigned char.
            for (char c : value) good = good && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
            if (!good) error(l.number, vcol, "the theme is a word of letters, digits, '_' or '-' (for example 'default')");
            else lv_.theme = std::string(value);
        } else if (key == "speed" || key == "finish_speed") {
            // Both speed keys share the range and the message, but each has its own counter, so
            // giving one of each is no duplicate.
            if (!once(key == "speed" ? seen_speed_ : seen_finish_speed_)) return;
            const auto v = parse_float(value);
            // Below 1 the character all but stands still; above 60 a collect's
            // stack tween can end after a later gap's, and a fall can miss its gap.
            if (!v || !(*v >= kMinSpeed && *v <= kMaxSpeed)) {
                char range[64];
                std::snprintf(range, sizeof range, "from %g to %g", double(kMinSpeed), double(kMaxSpeed));
                error(l.number, vcol, "'" + std::string(key) + "' expects a speed in units per second " + range);
                return;
            }
            (key == "speed" ? lv_.speed : lv_.finish_speed) = *v;
        } else if (key == "par") {
            if (!once(seen_par_)) return;
            const auto v = parse_int(value);
            if (!v || *v < 1 || *v > 10000) {
                error(l.number, vcol, "'par' expects the number of swipes of the shortest win, a whole number from 1 to 10000");
                return;
            }
            lv_.par = *v;
            lv_.par_line = l.number;
        } else if (key == "coin" || key == "clear") {
            legend(l, key == "coin", value, vcol);
        } else if (key == "breather") {
            if (!once(seen_breather_)) return;
            if (value.empty()) error(l.number, vcol, "'breather' expects the reason the level is a rest, in words");
            else lv_.breather = std::string(value);
        } else if (key == "teaches") {
            // Walks the comma-separated words. For "chains, losing" the first comma is at 6,
            // giving "chains"; a becomes 7, the rest up to 14 trims to "losing", and a = 15 ends
            // the loop.
            for (size_t a = 0; a < value.size();) {
                size_t b = value.find(',', a);
                if (b == std::string_view::npos) b = value.size();
                const std::string_view w = trim(value.substr(a, b - a));
                if (w != "chains" && w != "losing") {
                    error(l.number, vcol, "'teaches' expects 'chains' or 'losing' (or both, separated by a comma)");
                    return;
                }
                lv_.teaches.emplace_back(w);
                a = b + 1;
            }
        } else if (key == "allow") {
            // The rule ends at the first blank and the rest is the reason: "random-win a warm-up"
            // splits into "random-win" and "a warm-up". The rule's name is not checked against any
            // list here.
            const size_t sp = value.find_first_of(" \t");
            if (value.empty() || sp == std::string_view::npos || trim(value.substr(sp)).empty()) {
                error(l.number, vcol, "expected 'allow: RULE REASON', for example 'allow: random-win a warm-up after the hard levels'");
                return;
            }
            lv_.allows.push_back({std::string(value.substr(0, sp)), std::string(trim(value.substr(sp))), l.number});
        } else {
            error(l.number, int(lead) + 1,
                  "unknown header key '" + std::string(key) +
                      "' (known: name, theme, par, speed, finish_speed, coin, clear, breather, teaches, allow)");
        }
    }

    // Declares one symbol for the grid, as a coin or as a clearing object. Both kinds share one
    // set of symbols, so a new one is compared with both lists; otherwise the grid could not tell
    // which was meant.
    void legend(const Line& l, bool coin, std::string_view value, int vcol) {
        const char* usage = coin ? "expected 'coin: SYMBOL FACTOR', for example 'coin: a 1.5'"
                                 : "expected 'clear: SYMBOL TAG' with TAG 1 to 12, for example 'clear: c 3'";
        // The shortest form is three characters, such as "c 3". The value arrives trimmed, so a
        // blank at index 1 and a length of 3 or more ensure that there is an argument after it.
        if (value.size() < 3 || !is_space(value[1])) {
            error(l.number, vcol, usage);
            return;
        }
        const unsigned char sym = static_cast<unsigned char>(value[0]);
        if (sym < 0x21 || sym > 0x7E) {
            error(l.number, vcol, "the symbol " + describe_char(sym) + " cannot be drawn in the grid; use a visible ASCII character");
            return;
        }
        // Digits are refused as a group, because those that fixed_cell does not know are kept for
        // the message about cube parts in grid().
        if (fixed_cell(char(sym)) || (sym >= '0' && sym <= '9')) {
            error(l.number, vcol, "the symbol " + describe_char(sym) + " already means something in the grid; pick another");
            return;
        }
        for (const CoinDef& c : lv_.coins)
            if (c.symbol == char(sym)) {
                error(l.number, vcol, "the symbol " + describe_char(sym) + " is already declared at line " + std::to_string(c.line));
                return;
            }
        for (const ClearDef& c : lv_.clears)
            if (c.symbol == char(sym)) {
                error(l.number, vcol, "the symbol " + describe_char(sym) + " is already declared at line " + std::to_string(c.line));
                return;
            }
        const std::string_view arg = trim(value.substr(1));
        // The offset inside the value gives the argument's column: in "coin: a 1.5" the value
        // starts at column 7 and the factor 2 further on, at 9.
        const int acol = vcol + int(arg.data() - value.data());
        if (coin) {
            const auto f = parse_float(arg);
            if (!f || *f < 0.0f || *f > 1000.0f) {
                error(l.number, acol, "the coin factor must be a number from 0 to 1000 (" + std::string(usage) + ")");
                return;
            }
            lv_.coins.push_back({char(sym), *f, l.number, vcol});
        } else {
            const auto t = parse_int(arg);
            if (!t || *t < 1 || *t > 12) {
                error(l.number, acol, "the clearing tag must be a whole number from 1 to 12 (" + std::string(usage) + ")");
                return;
            }
            lv_.clears.push_back({char(sym), *t, l.number, vcol});
        }
    }

    // ---- grid -----------------------------------------------------------------

    // Reads the cells; false when there is no usable grid.
    bool grid(const std::vector<Line>& lines, size_t first) {
        // Blank lines at the end are cut off and do not count as rows. Blank lines at the top stay
        // and become rows of Void cells, since they shift the drawing.
        size_t last = lines.size();
        while (last > first && trim_grid_line(lines[last - 1].text).empty()) --last;
        if (last == first) {
            error(first < lines.size() ? lines[first].number : (lines.empty() ? 1 : lines.back().number), 1,
                  "the grid is empty: draw the level below the '---' line");
            return false;
        }
        lv_.first_grid_line = lines[first].number;
        const size_t rows = last - first;
        size_t width = 0;
        for (size_t i = first; i < last; ++i) width = std::max(width, trim_grid_line(lines[i].text).size());
        // The sides are tested apart from the product, as either can be the limit: 256 x 39 is
        // 9984 cells and passes, 256 x 40 is 10240 and is refused although both sides fit. This
        // comes before the cells are allocated, so a huge file costs no grid.
        if (rows > size_t(kMaxGridSide) || width > size_t(kMaxGridSide) || rows * width > kMaxGridCells) {
            error(lv_.first_grid_line, 1,
                  "the grid is " + std::to_string(width) + " x " + std::to_string(rows) + " cells (" +
                      std::to_string(width * rows) + "); a level has at most " + std::to_string(kMaxGridSide) +
                      " cells per side and " + std::to_string(kMaxGridCells) + " in all (width x height)");
            return false;
        }
        lv_.width = int(width);
        lv_.height = int(rows);
        // Every cell starts as Void. Rows shorter than the widest one are thereby filled up on the
        // right, and a cell with an unknown character stays Void.
        lv_.cells.assign(width * rows, CellInfo{});

        for (size_t r = 0; r < rows && !full(); ++r) {
            const std::string_view t = trim_grid_line(lines[first + r].text);
            for (size_t c = 0; c < t.size() && !full(); ++c) {
                const int col = int(c), row = int(r);
                // One byte is one cell, so a character of several UTF-8 bytes takes up several
                // columns.
                const unsigned char ch = static_cast<unsigned char>(t[c]);
                CellInfo& cell = lv_.cells[r * width + c];
                // The fixed characters go first: '7' is a turn, so the digit test below only sees
                // 3 to 6, 8 and 9.
                if (auto f = fixed_cell(char(ch))) {
                    cell = *f;
                } else if (ch >= '3' && ch <= '9') {
                    cell_error(col, row, "part index " + std::string(1, char(ch)) +
                                             " is out of range: cubes belong to part 0, 1 or 2");
                } else if (int k = coin_index(char(ch)); k >= 0) {
                    // The index fits in int8_t because symbols are distinct visible ASCII
                    // characters, fewer than 100 of them.
                    cell = CellInfo{Cell::Coin, int8_t(k)};
                } else if (int tag = clear_tag(char(ch)); tag > 0) {
                    cell = CellInfo{Cell::Clear, int8_t(tag)};
                } else if (ch == '\t') {
                    cell_error(col, row, "unknown character '\\t': draw with spaces, one per cell");
                } else if (ch >= 0x80) {
                    // One message for a run of non-ASCII bytes (one UTF-8 character, say).
                    if (c > 0 && static_cast<unsigned char>(t[c - 1]) >= 0x80) continue;
                    cell_error(col, row, "unknown character " + describe_char(ch) + ": the grid is plain ASCII");
                } else {
                    cell_error(col, row, "unknown character " + describe_char(ch));
                }
            }
        }
        return true;
    }

    // Returns -1 for no match, as 0 is a valid index. clear_tag can use 0 for that, since tags
    // start at 1.
    int coin_index(char c) const {
        for (size_t i = 0; i < lv_.coins.size(); ++i)
            if (lv_.coins[i].symbol == c) return int(i);
        return -1;
    }
    int clear_tag(char c) const {
        for (const ClearDef& d : lv_.clears)
            if (d.symbol == c) return d.tag;
        return 0;
    }

    // ---- whole-level checks -----------------------------------------------------

    void checks() {
        // Counts and collects everything in one walk over the cells, then judges the totals.
        // Errors found here come in order of check, not of position; parse_level sorts them
        // afterwards.
        const int w = lv_.width, h = lv_.height;
        std::optional<GridPos> start, box, dance, road_start;
        std::vector<GridPos> holes, transfers;
        // clear_used is indexed by the tag itself, 1 to 12, so it has 13 entries and entry 0 stays
        // unused.
        std::vector<bool> coin_used(lv_.coins.size()), clear_used(13);
        int cubes = 0, gaps = 0, last_gaps = 0, finish_cells = 0;
        std::optional<GridPos> first_finish;

        // Rows are the outer loop, so cells are met in reading order. The pairing of holes and the
        // choice of the first '@', 'B', 'D' and '!' depend on it.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const CellInfo& c = lv_.at(col, row);
                const GridPos p{col, row};
                switch (c.kind) {
                case Cell::Start:
                    if (start) cell_error(col, row, "second start '@' (the first is at " + cell_pos(*start) + ")");
                    else start = p;
                    break;
                case Cell::Box:
                    if (box) cell_error(col, row, "second box 'B' (the first is at " + cell_pos(*box) + "); a level has one box");
                    else box = p;
                    break;
                case Cell::Dance:
                    if (dance) cell_error(col, row, "second dance stage 'D' (the first is at " + cell_pos(*dance) + ")");
                    else dance = p;
                    break;
                case Cell::RoadStart:
                    if (road_start) cell_error(col, row, "second start of the finish road '!' (the first is at " + cell_pos(*road_start) + ")");
                    else road_start = p;
                    break;
                case Cell::Hole: holes.push_back(p); break;
                case Cell::Transfer: transfers.push_back(p); break;
                case Cell::Cube: ++cubes; break;
                case Cell::Gap: ++gaps; break;
                case Cell::LastGap: ++last_gaps; break;
                case Cell::Coin: coin_used[size_t(c.param)] = true; break;
                // A clearing object also counts as a cube, which raises the number of cubes that
                // can reach the finish road below.
                case Cell::Clear: clear_used[size_t(c.param)] = true; ++cubes; break;
                default: break;
                }
                if (is_finish(c.kind)) {
                    ++finish_cells;
                    if (!first_finish) first_finish = p;
                }
            }

        if (!start) error(lv_.first_grid_line, 1, "no start '@' in the grid");
        else lv_.start = *start;

        // The n-th hole belongs to the n-th transfer point. With holes A, B and transfer points P,
        // Q, the pairs are A-P and B-Q, so moving a piece above another in the drawing can change
        // both pairs.
        for (size_t i = 0; i < holes.size(); ++i) {
            if (i < transfers.size()) lv_.holes.push_back({holes[i], transfers[i]});
            else cell_error(holes[i].col, holes[i].row,
                            "hole 'O' has no transfer point 'T' (holes and transfer points pair up in reading order)");
        }
        // With 1 hole and 3 transfer points this reports the second and the third. With at least
        // as many holes it does not run.
        for (size_t i = holes.size(); i < transfers.size(); ++i)
            cell_error(transfers[i].col, transfers[i].row, "transfer point 'T' has no hole 'O' to belong to");

        for (size_t i = 0; i < lv_.coins.size(); ++i)
            if (!coin_used[i])
                warning(lv_.coins[i].line, lv_.coins[i].col,
                        "coin marker " + describe_char(static_cast<unsigned char>(lv_.coins[i].symbol)) + " is declared but not drawn");
        for (const ClearDef& d : lv_.clears)
            if (!clear_used[size_t(d.tag)])
                warning(d.line, d.col, "clearing object " + describe_char(static_cast<unsigned char>(d.symbol)) + " is declared but not drawn");

        // The road's pieces are the heaviest (a coin marker is five objects).
        if (size_t(finish_cells) > kMaxRoadCells)
            cell_error(first_finish->col, first_finish->row,
                       "the finish road has " + std::to_string(finish_cells) + " cells (':' '!' '-' 'B' 'D' and coin markers); a level has at most " +
                           std::to_string(kMaxRoadCells));

        // The finish road: one connected stretch that begins at '!'.
        if (finish_cells > 0) {
            if (!road_start) {
                cell_error(first_finish->col, first_finish->row, "the finish road has no start '!' (tag \"bomwin\")");
            } else {
                // Flood fill from '!' over the road pieces. Cells that share only a corner do not
                // connect.
                std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
                std::deque<GridPos> todo{*road_start};
                seen[size_t(road_start->row) * size_t(w) + size_t(road_start->col)] = 1;
                while (!todo.empty()) {
                    const GridPos p = todo.front();
                    todo.pop_front();
                    const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
                    for (int k = 0; k < 4; ++k) {
                        const int nc = p.col + dc[k], nr = p.row + dr[k];
                        // inside() has to come first, because at() does not check its arguments.
                        if (!lv_.inside(nc, nr) || !is_finish(lv_.at(nc, nr).kind)) continue;
                        uint8_t& s = seen[size_t(nr) * size_t(w) + size_t(nc)];
                        // A cell is marked when it is queued, not when it is taken out, so it
                        // enters the queue at most once and the loop ends.
                        if (!s) { s = 1; todo.push_back({nc, nr}); }
                    }
                }
                for (int row = 0; row < h && !full(); ++row)
                    for (int col = 0; col < w && !full(); ++col)
                        if (is_finish(lv_.at(col, row).kind) && !seen[size_t(row) * size_t(w) + size_t(col)])
                            cell_error(col, row, "finish road piece is not connected to the start of the finish road '!' at " +
                                                     cell_pos(*road_start));
            }
            // A plain bridge gap inside the road would lose instead of win.
            for (int row = 0; row < h && !full(); ++row)
                for (int col = 0; col < w && !full(); ++col) {
                    if (lv_.at(col, row).kind != Cell::Gap) continue;
                    auto fin = [&](int c, int r) { return lv_.inside(c, r) && is_finish(lv_.at(c, r).kind); };
                    // Only a gap with road on two opposite sides is an error. A gap with board on
                    // one side and '!' on the other is an ordinary way onto the road and passes.
                    if ((fin(col, row - 1) && fin(col, row + 1)) || (fin(col - 1, row) && fin(col + 1, row)))
                        cell_error(col, row, "bridge gap '=' (tag \"fill\") on the finish road: the road's gaps are last gaps '-' (tag \"fillwin\")");
                }
            // The most cubes that can be left at the road, each bridge gap taking one: 7 cubes and
            // 3 gaps leave 4, and with 2 last gaps the first warning fires. With more gaps than
            // cubes it is negative and the second one fires.
            const int reach = cubes - gaps;
            if (road_start && reach > last_gaps)
                cell_warning(road_start->col, road_start->row,
                             "the finish road has " + std::to_string(last_gaps) + " last gaps '-' but up to " +
                                 std::to_string(reach) + " cubes can reach it; a runner with cubes left runs past the end");
            if (road_start && reach < 1)
                cell_warning(road_start->col, road_start->row,
                             "the level has " + std::to_string(cubes) + " cubes for " + std::to_string(gaps) +
                                 " bridge gaps: no cube is left for the finish road");
            if (road_start) road_shape(*road_start);
        } else if (start) {
            warning(lv_.first_grid_line, 1, "no finish road (':' '!' '-' ...): this level cannot be won");
        }

        // A clearing cube's reach would melt ice beside it before the level begins.
        for (int row = 0; row < h && !full(); ++row)
            for (int col = 0; col < w && !full(); ++col) {
                // An ice cell beside two clearing objects is reported once for each of them, as
                // each message names the clearing object concerned.
                if (lv_.at(col, row).kind != Cell::Clear) continue;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if (lv_.inside(col + dc, row + dr) && lv_.at(col + dc, row + dr).kind == Cell::Ice)
                            cell_error(col + dc, row + dr,
                                       "ice 'I' beside a clearing cube (at " + cell_pos({col, row}) +
                                           "): the cube's reach would melt it at the start; keep them two cells apart");
            }
    }

    // The run-off goes straight up the character's column: the road should
    // be one column that rises from an opening in the board.
    void road_shape(GridPos start) {
        // True for a cell of the playing field. Outside the grid, Void, walls and the road's own
        // pieces do not count, so the caller can ask for neighbours past the edge.
        auto board = [&](int c, int r) {
            if (!lv_.inside(c, r)) return false;
            const Cell k = lv_.at(c, r).kind;
            return k != Cell::Void && k != Cell::Wall && !is_finish(k);
        };
        bool straight = true;
        for (int row = 0; row < lv_.height; ++row)
            for (int col = 0; col < lv_.width; ++col)
                if (is_finish(lv_.at(col, row).kind) && col != start.col) straight = false;
        if (!straight) {
            cell_warning(start.col, start.row,
                         "the finish road bends away from the column of its start '!': the run-off goes straight up, so only "
                         "that column is ever run");
            // The tests below look only at the start's column, so they would say little about a
            // road that bends.
            return;
        }
        // Follows the road down from '!' to its lowest connected cell in this column. With '!' in
        // row 3 and floor in row 4, bottom is 3 and the cell below is board, so there is no
        // warning.
        int bottom = start.row;
        while (lv_.inside(start.col, bottom + 1) && is_finish(lv_.at(start.col, bottom + 1).kind)) ++bottom;
        if (!board(start.col, bottom + 1))
            cell_warning(start.col, bottom, "the finish road does not rise from an opening of the board (the cell below it "
                                            "is no floor): draw it straight on from the board");
        for (int row = 0; row <= bottom; ++row)
            if (is_finish(lv_.at(start.col, row).kind) && (board(start.col - 1, row) || board(start.col + 1, row))) {
                cell_warning(start.col, row, "the finish road runs beside the board instead of straight on from it: a "
                                             "slide along the board can run off onto it sideways");
                // One warning is enough, so the first row from the top that has board beside the
                // road ends the check.
                return;
            }
    }

    ParseResult& r_;
    // Refers to the level inside r_, not to a copy, so what is stored here is at once part of the
    // result.
    LevelFile& lv_;
    // The line where each key was first given, or 0 for not yet; lines start at 1, so the two
    // cannot be confused.
    int seen_breather_ = 0, seen_name_ = 0, seen_theme_ = 0, seen_par_ = 0, seen_speed_ = 0, seen_finish_speed_ = 0;
};

}  // namespace

// Walks all the cells on each call; keep the result when it is needed repeatedly.
int LevelFile::count(Cell kind) const {
    int n = 0;
    for (const CellInfo& c : cells) n += c.kind == kind;
    return n;
}

ParseResult parse_level(std::string_view text) {
    ParseResult r;
    Parser(r).run(text);
    // In file order, whichever check found them.
    auto before = [](const Diagnostic& a, const Diagnostic& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; };
    // The sort is stable, so two messages at the same position keep the order in which they were
    // found.
    std::stable_sort(r.errors.begin(), r.errors.end(), before);
    std::stable_sort(r.warnings.begin(), r.warnings.end(), before);
    // Added after the sort, so that the note stands on the last error in file order, where a
    // reader of the list ends.
    if (r.errors.size() >= kMaxErrors) r.errors.back().message += " (too many errors; stopping here)";
    return r;
}

// The result includes the quotes. Bytes from 0x7F up are written in hex, so a message stays plain
// ASCII whatever the file contains.
std::string describe_char(unsigned char c) {
    switch (c) {
    case '\t': return "'\\t'";
    case '\r': return "'\\r'";
    case '\0': return "'\\0'";
    case '\'': return "'\\''";
    default: break;
    }
    if (c >= 0x20 && c < 0x7F) return std::string("'") + char(c) + "'";
    // The longest text is 6 characters, as in '\xC3', plus the terminating zero, which fits in 8.
    char buf[8];
    std::snprintf(buf, sizeof buf, "'\\x%02X'", c);
    return buf;
}

// Only warnings carry a word for their kind: an error reads "a.level:3:7: message", a warning
// "a.level:3:7: warning: message".
std::string format_diagnostic(const std::string& file, const Diagnostic& d, bool warning) {
    return file + ":" + std::to_string(d.line) + ":" + std::to_string(d.col) + ": " + (warning ? "warning: " : "") + d.message;
}

}  // namespace game::level
