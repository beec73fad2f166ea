// The editor's model: the level's text both ways, and the edits with undo.
#include "game/editor/editor_model.h"

#include "game/levels/level_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace game::editor {

namespace {

// The speeds `check` accepts, so that the editor never writes a level it refuses.
bool speed_in_range(float v) { return v >= level::kMinSpeed && v <= level::kMaxSpeed; }

// These are the characters palette() lists; a new piece must go into both, or the palette would
// offer a character that put() refuses.
constexpr std::string_view kFixed = " .#@012=XJ7LFNSEW^v><OTI:!-BD";
bool fixed_char(char c) { return kFixed.find(c) != std::string_view::npos; }

// The shortest decimal text that reads back as the same float.
std::string number_text(float v) {
    char buf[32];
    // Nine significant digits identify any float, so the loop ends with an exact text at the
    // latest there. For example 45 stops at once as "45", while 123.4567 fails at six digits
    // ("123.457") and passes at seven.
    for (int prec = 6; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, double(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

// Returns a view into the caller's text, which must outlive it. A carriage return is cut only at
// the back, where a CRLF line ending leaves it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// to_text() and first_grid_line() both ask this to decide whether a declaration gets a line, which
// keeps their line counts equal.
bool used(const EditLevel& lv, char ch) { return lv.cells.find(ch) != std::string::npos; }

// Refuses blanks at either end because from_text() trims header values: " A" would come back as
// "A" and the text would no longer survive a round trip.
bool valid_name(const std::string& s) {
    if (s.empty() || s.size() > 200) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return trim(s).size() == s.size();
}

bool valid_theme(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Coins and clearing objects share one set of symbols, so a character found in either list is
// taken for both.
bool symbol_taken(const EditLevel& lv, char ch) {
    for (const CoinSymbol& c : lv.coins)
        if (c.symbol == ch) return true;
    for (const ClearSymbol& c : lv.clears)
        if (c.symbol == ch) return true;
    return false;
}

}  // namespace

std::string EditLevel::to_text() const {
    std::string out = "name: " + name + "\n";
    out += "theme: " + theme + "\n";
    // 45 and 20 repeat the defaults of EditLevel's fields. A line left out reads back as the
    // default, so these literals, the field defaults and the tests in first_grid_line() have to
    // change together.
    if (speed != 45.0f) out += "speed: " + number_text(speed) + "\n";
    if (finish_speed != 20.0f) out += "finish_speed: " + number_text(finish_speed) + "\n";
    if (par > 0) out += "par: " + std::to_string(par) + "\n";
    for (const CoinSymbol& c : coins)
        if (used(*this, c.symbol)) out += std::string("coin: ") + c.symbol + " " + number_text(c.factor) + "\n";
    for (const ClearSymbol& c : clears)
        if (used(*this, c.symbol)) out += std::string("clear: ") + c.symbol + " " + std::to_string(c.tag) + "\n";
    out += "---\n";
    // Trailing empty rows would be dropped by the reader: leave them out here too.
    int rows = height;
    while (rows > 0 && trim(std::string_view(cells).substr(size_t(rows - 1) * size_t(width), size_t(width))).empty()) --rows;
    // A blank row above the last drawn one still gets its own empty line, so the rows below keep
    // their place. Blank columns at the right edge leave no trace: a board 5 wide with an empty
    // last column reads back 4 wide.
    for (int r = 0; r < rows; ++r) {
        std::string_view line(cells.data() + size_t(r) * size_t(width), size_t(width));
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        out.append(line).push_back('\n');
    }
    return out;
}

int EditLevel::first_grid_line() const {
    int n = 4;  // name, theme, ---, then the grid
    n += speed != 45.0f;
    n += finish_speed != 20.0f;
    n += par > 0;
    for (const CoinSymbol& c : coins) n += used(*this, c.symbol);
    for (const ClearSymbol& c : clears) n += used(*this, c.symbol);
    return n;
}

EditLevel from_text(std::string_view text) {
    EditLevel lv;
    lv.name.clear();
    std::vector<std::string_view> lines;
    // Runs up to and including the text's end, so a last line without a newline is kept, while the
    // empty piece after a final newline is not: "a\nb\n" gives two lines. The views point into
    // `text`.
    for (size_t at = 0; at <= text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view l = text.substr(at, nl - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (!(nl == text.size() && l.empty())) lines.push_back(l);
        at = nl + 1;
    }
    size_t i = 0;
    // Without a separator line the whole text is read as header and the grid stays empty. When a
    // key repeats, the last valid value wins; for a repeated coin or clear symbol the first valid
    // declaration wins.
    for (; i < lines.size() && trim(lines[i]) != "---"; ++i) {
        const std::string_view t = trim(lines[i]);
        const size_t colon = t.find(':');
        if (t.empty() || t.front() == '#' || colon == std::string_view::npos) continue;
        const std::string key(trim(t.substr(0, colon)));
        const std::string value(trim(t.substr(colon + 1)));
        char* end = nullptr;
        if (key == "name" && valid_name(value)) lv.name = value;
        else if (key == "theme" && valid_theme(value)) lv.theme = value;
        else if (key == "speed" || key == "finish_speed") {
            // The whole value must be a number: `end` stops at the x of "45x", so that line is
            // skipped and the previous value stays.
            const float v = std::strtof(value.c_str(), &end);
            if (end && *end == 0 && speed_in_range(v)) (key == "speed" ? lv.speed : lv.finish_speed) = v;
        } else if (key == "par") {
            const long v = std::strtol(value.c_str(), &end, 10);
            if (end && *end == 0 && v >= 1 && v <= 10000) lv.par = int(v);
        } else if ((key == "coin" || key == "clear") && value.size() >= 3 && value[1] == ' ') {
            // The value is the symbol, one space, then the argument: "a 2.5" gives 'a' and "2.5".
            // Since the value is already trimmed and has at least three characters, the argument
            // cannot be empty.
            const char sym = value[0];
            // All digits are refused, not only those that are pieces. The lower bound also catches
            // bytes above 0x7F where char is signed.
            if (fixed_char(sym) || (sym >= '0' && sym <= '9') || sym < 0x21 || sym > 0x7E || symbol_taken(lv, sym)) continue;
            const std::string arg(trim(std::string_view(value).substr(2)));
            if (key == "coin") {
                // Written as comparisons that must hold, so a "nan" that strtof accepts is still
                // refused.
                const float f = std::strtof(arg.c_str(), &end);
                if (end && *end == 0 && f >= 0.0f && f <= 1000.0f) lv.coins.push_back({sym, f});
            } else {
                const long tag = std::strtol(arg.c_str(), &end, 10);
                if (end && *end == 0 && tag >= 1 && tag <= 12) lv.clears.push_back({sym, int(tag)});
            }
        }
    }
    if (lv.name.empty()) lv.name = "My level";
    const bool declared_coins = !lv.coins.empty();
    // Only views are cut and dropped here; the characters are copied once the final size is known.
    std::vector<std::string_view> rows;
    if (i < lines.size())
        for (size_t k = i + 1; k < lines.size(); ++k) rows.push_back(lines[k]);
    while (!rows.empty() && trim(rows.back()).empty()) rows.pop_back();
    // Cuts from the bottom, keeping row 0 and the rows after it in place.
    if (rows.size() > size_t(level::kMaxGridSide)) rows.resize(size_t(level::kMaxGridSide));
    // Starts at 1, and the height below has the same floor, so an empty grid becomes one blank
    // cell and width and height are never zero.
    size_t width = 1;
    for (std::string_view& r : rows) {
        while (!r.empty() && r.back() == ' ') r.remove_suffix(1);
        if (r.size() > size_t(level::kMaxGridSide)) r = r.substr(0, size_t(level::kMaxGridSide));
        width = std::max(width, r.size());
    }
    while (rows.size() * width > level::kMaxGridCells) rows.pop_back();
    const size_t height = std::max<size_t>(rows.size(), 1);
    lv.width = int(width);
    lv.height = int(height);
    // Filled with blanks first, because rows keep their own lengths and the shorter ones need
    // padding up to the width.
    lv.cells.assign(width * height, ' ');
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            lv.cells[r * width + c] = (static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) <= 0x7E) ? ch : ' ';
        }
    // A level that declares no coin markers gets the three of a new board in
    // its palette (the text stays the same: undrawn declarations are not written).
    if (!declared_coins)
        for (const CoinSymbol& c : blank_level(3, 3).coins)
            if (!symbol_taken(lv, c.symbol) && !used(lv, c.symbol)) lv.coins.push_back(c);
    return lv;
}

// The side limits apply first, then rows are dropped until the cell count fits: with 256 per side
// and 10,000 cells, a 256 x 256 request ends as 256 x 39 (9,984 cells).
EditLevel blank_level(int width, int height) {
    EditLevel lv;
    lv.width = std::clamp(width, 1, level::kMaxGridSide);
    lv.height = std::clamp(height, 1, level::kMaxGridSide);
    while (size_t(lv.width) * size_t(lv.height) > level::kMaxGridCells) --lv.height;
    lv.cells.assign(size_t(lv.width) * size_t(lv.height), '.');
    for (int r = 0; r < lv.height; ++r)
        for (int c = 0; c < lv.width; ++c)
            if (r == 0 || c == 0 || r == lv.height - 1 || c == lv.width - 1) lv.cells[size_t(r) * size_t(lv.width) + size_t(c)] = '#';
    // The start goes in column 1 of the row above the bottom wall; on a 9 x 11 board that is index
    // 9 * 9 + 1 = 82. A board under 3 on either side has no cell inside its walls, so it gets no
    // start.
    if (lv.width >= 3 && lv.height >= 3) lv.cells[size_t(lv.height - 2) * size_t(lv.width) + 1] = '@';
    lv.coins = {{'a', 1.0f}, {'b', 2.0f}, {'c', 3.0f}};
    return lv;
}

// Built on the first call and kept for the program's life, so the returned reference and the name
// pointers stay valid.
const std::vector<PaletteEntry>& palette() {
    static const std::vector<PaletteEntry> entries = {
        {'.', "floor", "board"},          {'#', "wall", "board"},           {' ', "empty", "board"},
        {'@', "start", "board"},          {'0', "cube part 0", "pieces"},   {'1', "cube part 1", "pieces"},
        {'2', "cube part 2", "pieces"},   {'=', "bridge gap", "pieces"},    {'X', "stop", "pieces"},
        {'O', "hole", "pieces"},          {'T', "transfer point", "pieces"}, {'I', "ice", "pieces"},
        {'J', "corner J", "turns"},       {'7', "corner 7", "turns"},       {'L', "corner L", "turns"},
        {'F', "corner F", "turns"},       {'N', "straight N", "turns"},     {'S', "straight S", "turns"},
        {'E', "straight E", "turns"},     {'W', "straight W", "turns"},     {'^', "bumper ^", "bumpers"},
        {'v', "bumper v", "bumpers"},     {'>', "bumper >", "bumpers"},     {'<', "bumper <", "bumpers"},
        {':', "finish road", "road"},     {'!', "road start", "road"},      {'-', "last gap", "road"},
        {'B', "box", "road"},             {'D', "dance stage", "road"},
    };
    return entries;
}

// Looks at fixed pieces first, then at the level's own declarations, and so needs the level as
// well as the character.
std::string piece_name(const EditLevel& lv, char ch) {
    for (const PaletteEntry& p : palette())
        if (p.ch == ch) return p.name;
    for (const CoinSymbol& c : lv.coins)
        if (c.symbol == ch) return "coin x" + number_text(c.factor);
    for (const ClearSymbol& c : lv.clears)
        if (c.symbol == ch) return "clearing object " + std::to_string(c.tag);
    return "";
}

bool drawable(const EditLevel& lv, char ch) { return fixed_char(ch) || symbol_taken(lv, ch); }

Editor::Editor(EditLevel lv) : lv_(std::move(lv)) {}

// Copies the whole level, so it must run after an edit has passed its checks and before it touches
// lv_; called earlier, a refused edit would leave an undo step that does nothing.
void Editor::remember() {
    // Within a stroke only the first change is saved. Painting three cells stores the board once,
    // as it was before the first of them, and one undo takes all three back.
    if (stroke_) {
        if (stroke_saved_) return;
        stroke_saved_ = true;
    }
    undo_.push_back(lv_);
    // The oldest step goes first. A new edit also empties redo_, since those levels no longer
    // follow from the current one.
    if (undo_.size() > kUndoSteps) undo_.pop_front();
    redo_.clear();
}

void Editor::load(EditLevel lv) {
    remember();
    lv_ = std::move(lv);
    changed();
}

bool Editor::put(Cell c, char ch) {
    // inside() has to come first, because at() indexes the string without a bounds check.
    if (!lv_.inside(c) || !drawable(lv_, ch) || lv_.at(c) == ch) return false;
    remember();
    // One start, one road start, one box, one dance stage: placing one moves it.
    if (ch == '@' || ch == '!' || ch == 'B' || ch == 'D')
        for (char& x : lv_.cells)
            if (x == ch) x = '.';
    // Written after the loop above, which would otherwise turn the newly placed piece into floor.
    lv_.cells[size_t(c.row) * size_t(lv_.width) + size_t(c.col)] = ch;
    changed();
    return true;
}

bool Editor::place(Cell c, char ch) { return put(c, ch); }

// Saves nothing yet; the step is stored by the first change, so a stroke that changes nothing
// leaves no step.
void Editor::begin_stroke() {
    stroke_ = true;
    stroke_saved_ = false;
}

// Opens a stroke when none is running; it then stays open until end_stroke(), undo() or redo().
bool Editor::paint(Cell c, char ch) {
    if (!stroke_) begin_stroke();
    return put(c, ch);
}

void Editor::end_stroke() {
    stroke_ = false;
    stroke_saved_ = false;
}

// Tests the size after growing. A 100 x 100 board is within the side limit, but one more row makes
// 10,100 cells and passes the limit of 10,000.
bool Editor::can_grow(Side s) const {
    const bool rows = s == Side::Top || s == Side::Bottom;
    const int w = lv_.width + (rows ? 0 : 1), h = lv_.height + (rows ? 1 : 0);
    return w <= level::kMaxGridSide && h <= level::kMaxGridSide && size_t(w) * size_t(h) <= level::kMaxGridCells;
}

bool Editor::grow(Side s) {
    if (!can_grow(s)) return false;
    remember();
    const int w = lv_.width, h = lv_.height;
    std::string out;
    // Cells are stored row by row, so a new top or bottom row is simply a prefix or suffix of the
    // string. Growing at the top or left moves every existing cell's coordinates by one.
    if (s == Side::Top || s == Side::Bottom) {
        const std::string blank(size_t(w), ' ');
        out = s == Side::Top ? blank + lv_.cells : lv_.cells + blank;
        lv_.height = h + 1;
    } else {
        // A new column touches each row, so the string is rebuilt: a 2 x 2 board "abcd" grown on
        // the left becomes " ab cd".
        for (int r = 0; r < h; ++r) {
            const std::string row = lv_.cells.substr(size_t(r) * size_t(w), size_t(w));
            out += s == Side::Left ? " " + row : row + " ";
        }
        lv_.width = w + 1;
    }
    lv_.cells = std::move(out);
    changed();
    return true;
}

// Whatever stands on the removed edge goes with it, the start included; only undo brings it back.
bool Editor::shrink(Side s) {
    const bool rows = s == Side::Top || s == Side::Bottom;
    if ((rows ? lv_.height : lv_.width) <= 1) return false;
    remember();
    const int w = lv_.width, h = lv_.height;
    if (rows) {
        lv_.cells = s == Side::Top ? lv_.cells.substr(size_t(w)) : lv_.cells.substr(0, size_t(w) * size_t(h - 1));
        lv_.height = h - 1;
    } else {
        std::string out;
        // Skips the first cell of each row for the left side, the last for the right: a 3 x 2
        // board "abcdef" becomes "bcef" or "abde".
        for (int r = 0; r < h; ++r) out += lv_.cells.substr(size_t(r) * size_t(w) + (s == Side::Left ? 1 : 0), size_t(w - 1));
        lv_.cells = std::move(out);
        lv_.width = w - 1;
    }
    changed();
    return true;
}

bool Editor::set_name(std::string name) {
    if (!valid_name(name)) return false;
    // An unchanged value counts as accepted but adds no undo step and leaves the revision alone;
    // the other setters do the same.
    if (name == lv_.name) return true;
    remember();
    lv_.name = std::move(name);
    changed();
    return true;
}

bool Editor::set_theme(std::string theme) {
    if (!valid_theme(theme)) return false;
    if (theme == lv_.theme) return true;
    remember();
    lv_.theme = std::move(theme);
    changed();
    return true;
}

bool Editor::set_speed(float v) {
    if (!speed_in_range(v)) return false;
    if (v == lv_.speed) return true;
    remember();
    lv_.speed = v;
    changed();
    return true;
}

bool Editor::set_finish_speed(float v) {
    if (!speed_in_range(v)) return false;
    if (v == lv_.finish_speed) return true;
    remember();
    lv_.finish_speed = v;
    changed();
    return true;
}

bool Editor::set_coin_factor(char symbol, float factor) {
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(factor >= 0.0f && factor <= 1000.0f)) return false;
    for (CoinSymbol& c : lv_.coins)
        if (c.symbol == symbol) {
            if (c.factor == factor) return true;
            remember();
            c.factor = factor;
            changed();
            return true;
        }
    return false;
}

// Takes the first choice that is neither declared nor drawn. The grid is checked too because
// from_text() can leave undeclared characters there, and declaring one would turn those cells into
// coins. With a, b and c declared, the next is d unless a cell holds it.
char Editor::add_coin(float factor) {
    if (!(factor >= 0.0f && factor <= 1000.0f)) return 0;
    for (char ch : kSymbolChoices)
        if (!symbol_taken(lv_, ch) && !used(lv_, ch)) {
            remember();
            lv_.coins.push_back({ch, factor});
            changed();
            return ch;
        }
    return 0;
}

char Editor::add_clear(int tag) {
    if (tag < 1 || tag > 12) return 0;
    for (char ch : kSymbolChoices)
        if (!symbol_taken(lv_, ch) && !used(lv_, ch)) {
            remember();
            lv_.clears.push_back({ch, tag});
            changed();
            return ch;
        }
    return 0;
}

bool Editor::undo() {
    if (undo_.empty()) return false;
    // An open stroke has to end here; otherwise its next paint() would find its step already saved
    // and change the restored level without a new one.
    end_stroke();
    redo_.push_back(std::move(lv_));
    lv_ = std::move(undo_.back());
    undo_.pop_back();
    changed();
    return true;
}

bool Editor::redo() {
    if (redo_.empty()) return false;
    end_stroke();
    // Pushed directly, since remember() would clear the redo list being walked. Undo and redo only
    // move levels between the two lists, so together they stay within kUndoSteps.
    undo_.push_back(std::move(lv_));
    lv_ = std::move(redo_.back());
    redo_.pop_back();
    changed();
    return true;
}

}  // namespace game::editor
