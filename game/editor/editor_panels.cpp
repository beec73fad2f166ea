// The editor's panels over the board: the header form (name, theme, speeds,
// coin factors, new coin and clear symbols), the board size (a row or
// column more or less on each side) and a list of choices (files to open).
#include "game/editor/editor_screen_impl.h"
#include "game/levels/level_file.h"

#include <algorithm>
#include <cstdio>

namespace game::editor {

namespace ui = ss::ui;

namespace {

// The theme row's cycle() steps through these with a literal 6, so the count there must follow
// this list.
const char* kThemes[] = {"default", "theme1", "theme2", "theme3", "theme4", "theme5"};

// For display only, with at most six significant digits; the saved text uses number_text(), which
// is exact.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// A modal panel: a backdrop that takes every press, and a rounded box on it.
ss::ObjectRef modal(Impl& m, const std::string& name, float height) {
    // Comes back hidden, with the box as the child that box_of() looks up by index. Callers fill
    // the box and then activate the backdrop.
    ss::ObjectRef back = m.make(m.canvas, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto im = m.image(back, hex("#0b0f18c0"), 0.0f);
    im->raycast = true;
    ss::ObjectRef box = m.make(back, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {980, height}, {0, 0});
    m.image(box, hex("#2e3750"), 40.0f, 24.0f);
    back.set_active(false);
    return back;
}

ss::ObjectRef box_of(ss::ObjectRef panel) { return panel.child(0); }

// A row of the form: its caption on the left, then the controls the caller adds.
ss::ObjectRef row(Impl& m, ss::ObjectRef box, const std::string& name, const std::string& caption, float y) {
    // Callers space rows 140 apart in y, which leaves 20 between rows of height 120.
    ss::ObjectRef r = m.make(box, name, {0, 1}, {1, 1}, {0.5f, 0.5f}, {-60, 120}, {0, y});
    ss::ObjectRef cap = m.make(r, "Caption", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {300, 100}, {0, 0});
    auto l = m.label(cap, caption, 46.0f, hex("#d0d6e6"));
    l->align = ui::Align::Start;
    return r;
}

// "[-] value [+]" at the right of a row; the value label goes in m.fields[key].
void stepper(Impl& m, ss::ObjectRef r, const std::string& key, std::function<void()> minus, std::function<void()> plus) {
    // The key names both buttons and the value's field. Keys of the header form start with "Header
    // ", the prefix show_header() uses to find the entries it must drop.
    m.button(r, key + " -", "-", {1, 0.5f}, {120, 110}, {-520, 0}, hex("#5c677d"), std::move(minus), 64.0f);
    ss::ObjectRef v = m.make(r, key + " value", {1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {260, 110}, {-330, 0});
    // Left empty here; refresh_panels() writes the value under the same key.
    m.fields[key] = m.label(v, "", 52.0f, hex("#ffffff"));
    m.button(r, key + " +", "+", {1, 0.5f}, {120, 110}, {-140, 0}, hex("#5c677d"), std::move(plus), 64.0f);
}

}  // namespace

// The size and choice panels are built once and reused, with only their texts and list changing.
// The header panel is replaced each time it opens.
void Impl::build_panels() {
    // Board size.
    size_panel = modal(*this, "SizePanel", 900);
    {
        ss::ObjectRef box = box_of(size_panel);
        ss::ObjectRef title = make(box, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {-60, 110}, {0, -30});
        fields["size"] = label(title, "", 58.0f, hex("#ffffff"));
        const struct {
            const char* name;
            Side side;
        } sides[] = {{"Top", Side::Top}, {"Bottom", Side::Bottom}, {"Left", Side::Left}, {"Right", Side::Right}};
        float y = -220;
        for (const auto& sd : sides) {
            ss::ObjectRef r = row(*this, box, std::string("Size ") + sd.name, sd.name, y);
            // Copied because the button's callback runs long after this loop, when `sd` and the
            // array are gone.
            const Side side = sd.side;
            // The editor's answer is ignored: at a size limit it refuses the change, and the press
            // does nothing.
            button(r, std::string("Shrink ") + sd.name, "-", {1, 0.5f}, {160, 110}, {-330, 0}, hex("#5c677d"),
                   [this, side] { s.editor_.shrink(side); }, 64.0f);
            button(r, std::string("Grow ") + sd.name, "+", {1, 0.5f}, {160, 110}, {-120, 0}, hex("#5c677d"),
                   [this, side] { s.editor_.grow(side); }, 64.0f);
            y -= 140;
        }
        button(box, "Close size", "Done", {0.5f, 0}, {400, 120}, {0, 100}, hex("#06d6a0"), [this] { close_panels(); }, 52.0f);
    }
    // Choices (filled by show_choices).
    choice_panel = modal(*this, "ChoicePanel", 1500);
    {
        ss::ObjectRef box = box_of(choice_panel);
        ss::ObjectRef title = make(box, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {-60, 110}, {0, -30});
        fields["choices"] = label(title, "", 58.0f, hex("#ffffff"));
        // Holds just the choice buttons, apart from the title and Cancel, so show_choices() can
        // clear all its children.
        choice_list = make(box, "List", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-60, -340}, {0, 20});
        button(box, "Close choices", "Cancel", {0.5f, 0}, {400, 120}, {0, 100}, hex("#5c677d"), [this] { close_panels(); }, 52.0f);
    }
    // A first, empty panel, so that panel_open() and close_panels() have an object to work on
    // before show_header() has run.
    header_panel = modal(*this, "HeaderPanel", 1560);
}

// The header form is built each time it opens: the coin rows follow the declarations.
void Impl::show_header() {
    const bool was_open = header_panel.active_self();
    header_panel.set_active(false);
    header_panel.destroy();
    // Drops the entries that belong to the destroyed form before the new one registers its own.
    // erase() already returns the next entry, which is why the loop header has no step.
    for (auto it = buttons.begin(); it != buttons.end();)
        it = it->first.rfind("Header ", 0) == 0 ? buttons.erase(it) : std::next(it);
    header_panel = modal(*this, "HeaderPanel", 1560);
    (void)was_open;
    ss::ObjectRef box = box_of(header_panel);
    ss::ObjectRef title = make(box, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {-60, 110}, {0, -30});
    label(title, "Level", 58.0f, hex("#ffffff"));
    float y = -200;
    {
        ss::ObjectRef r = row(*this, box, "Header name", "Name", y);
        // A press only copies the name into `typed`. type_keys() edits that copy, and the level
        // keeps its old name until return is pressed or the panels close.
        button(r, "Header name field", "", {1, 0.5f}, {600, 110}, {-330, 0}, hex("#1b2130"), [this] {
            typing = true;
            typed = s.editor_.level().name;
        }, 46.0f);
        // The button's own label serves as the name field, so refresh_panels() can show the text
        // being typed on it.
        fields["name"] = buttons["Header name field"].get<ui::Label>();
        y -= 140;
    }
    {
        ss::ObjectRef r = row(*this, box, "Header theme", "Theme", y);
        auto cycle = [this](int d) {
            int i = 0;
            // A theme that is not in the list leaves i at 0, so the next press goes to theme1 or
            // theme5.
            for (int k = 0; k < 6; ++k)
                if (s.editor_.level().theme == kThemes[k]) i = k;
            // Adding 6 keeps the index from going negative: from default, one step back is (0 - 1
            // + 6) % 6 = 5, theme5.
            s.editor_.set_theme(kThemes[(i + d + 6) % 6]);
        };
        // Both callbacks hold their own copy of `cycle`, which goes out of scope at the end of
        // this block.
        stepper(*this, r, "Header theme", [cycle] { cycle(-1); }, [cycle] { cycle(1); });
        y -= 140;
    }
    {
        ss::ObjectRef r = row(*this, box, "Header speed", "Speed", y);
        // Clamped before the call because set_speed() refuses a value out of range. A step that
        // would pass the limit therefore lands on it, and further presses there add no undo step.
        stepper(*this, r, "Header speed", [this] { s.editor_.set_speed(std::max(level::kMinSpeed, s.editor_.level().speed - 5.0f)); },
                [this] { s.editor_.set_speed(std::min(level::kMaxSpeed, s.editor_.level().speed + 5.0f)); });
        y -= 140;
    }
    {
        ss::ObjectRef r = row(*this, box, "Header finish", "Finish", y);
        stepper(*this, r, "Header finish",
                [this] { s.editor_.set_finish_speed(std::max(level::kMinSpeed, s.editor_.level().finish_speed - 5.0f)); },
                [this] { s.editor_.set_finish_speed(std::min(level::kMaxSpeed, s.editor_.level().finish_speed + 5.0f)); });
        y -= 140;
    }
    const auto& coins = s.editor_.level().coins;
    // Only the first five coins get a row; the others stay in the level and are still written to
    // its text.
    for (size_t i = 0; i < coins.size() && i < 5; ++i) {
        // The callbacks keep the symbol, not an index or a reference, and look the coin up on each
        // press, because undo or loading may have replaced the list by then.
        const char sym = coins[i].symbol;
        ss::ObjectRef r = row(*this, box, std::string("Header coin ") + sym, std::string("Coin ") + sym, y);
        stepper(*this, r, std::string("Header coin ") + sym,
                [this, sym] {
                    // set_coin_factor() changes the factor in place without resizing the list, so
                    // this loop over the same list stays valid.
                    for (const CoinSymbol& c : s.editor_.level().coins)
                        if (c.symbol == sym) s.editor_.set_coin_factor(sym, std::max(0.0f, c.factor - 0.5f));
                },
                [this, sym] {
                    for (const CoinSymbol& c : s.editor_.level().coins)
                        if (c.symbol == sym) s.editor_.set_coin_factor(sym, std::min(1000.0f, c.factor + 0.5f));
                });
        y -= 140;
    }
    ss::ObjectRef adds = make(box, "Header adds", {0, 1}, {1, 1}, {0.5f, 0.5f}, {-60, 120}, {0, y});
    button(adds, "Header add coin", "+ Coin", {0.25f, 0.5f}, {400, 110}, {0, 0}, hex("#ffb703"), [this] {
        // Proposes one more than the highest factor, at least 1 and at most 1000: coins of 1, 2
        // and 3 lead to 4.
        float f = 1.0f;
        for (const CoinSymbol& c : s.editor_.level().coins) f = std::max(f, c.factor + 1.0f);
        // A new declaration needs a new row, so the form is rebuilt; add_coin() returns 0 when no
        // character is free, and the form then stays as it is.
        if (s.editor_.add_coin(std::min(f, 1000.0f))) show_header();
    }, 48.0f);
    button(adds, "Header add clear", "+ Clear", {0.75f, 0.5f}, {400, 110}, {0, 0}, hex("#2ec4b6"), [this] {
        // Tags follow the number of declared clearing objects and wrap around: none gives 1,
        // eleven give 12, twelve give 1 again.
        const int tag = int(s.editor_.level().clears.size() % 12) + 1;
        if (s.editor_.add_clear(tag)) show_header();
    }, 48.0f);
    button(box, "Header close", "Done", {0.5f, 0}, {400, 120}, {0, 100}, hex("#06d6a0"), [this] { close_panels(); }, 52.0f);
    // Must come before the refresh, which skips the header fields while this panel is hidden and
    // would leave the new labels empty.
    header_panel.set_active(true);
    refresh_panels();
    spdlog::info("editor: panel header");
}

void Impl::show_size() {
    spdlog::info("editor: panel size");
    size_panel.set_active(true);
    refresh_panels();
}

void Impl::show_choices(const std::string& title, const std::vector<std::string>& items, std::function<void(const std::string&)> pick) {
    // Goes from the last child to the first, so that removing one cannot shift those still to be
    // visited.
    for (int i = choice_list.child_count() - 1; i >= 0; --i) {
        choice_list.child(i).set_active(false);
        choice_list.child(i).destroy();
    }
    fields["choices"]->text = items.empty() ? title + ": none found" : title;
    choice_items = items;
    choice_pick = std::move(pick);
    float y = -70;
    // Shows the first nine items at most; choice_items still receives the full list.
    for (size_t i = 0; i < items.size() && i < 9; ++i) {
        const std::string item = items[i];
        button(choice_list, "Choice " + std::to_string(i), item, {0.5f, 1}, {860, 115}, {0, y}, hex("#3a86ff"), [this, item] {
            // The callback is copied and the panel closed before it runs. It may open another
            // list, which replaces choice_pick, and closing afterwards would hide whatever panel
            // it had just opened.
            auto pick_now = choice_pick;
            close_panels();
            if (pick_now) pick_now(item);
        }, 44.0f);
        y -= 130;
    }
    choice_panel.set_active(true);
}

bool Impl::panel_open() const { return header_panel.active_self() || size_panel.active_self() || choice_panel.active_self(); }

void Impl::close_panels() {
    if (panel_open()) spdlog::info("editor: panels closed");
    // Closing while typing keeps the name, unlike escape. If set_name() refuses it, the old name
    // stays and no message is shown.
    if (typing) {
        typing = false;
        s.editor_.set_name(typed);
    }
    header_panel.set_active(false);
    size_panel.set_active(false);
    choice_panel.set_active(false);
}

// Copies the level's values into the labels. The board size is written even while its panel is
// hidden; the header fields only while the form is open.
void Impl::refresh_panels() {
    const EditLevel& lv = s.editor_.level();
    if (auto it = fields.find("size"); it != fields.end())
        it->second->text = "Board " + std::to_string(lv.width) + " x " + std::to_string(lv.height);
    if (!header_panel.active_self()) return;
    // Does nothing for a key without a live label, as happens for coins past the fifth, which have
    // no row.
    auto set = [&](const std::string& k, const std::string& v) {
        if (auto it = fields.find(k); it != fields.end() && !it->second.empty()) it->second->text = v;
    };
    set("name", typing ? typed + "_" : lv.name);
    set("Header theme", lv.theme);
    set("Header speed", num(lv.speed));
    set("Header finish", num(lv.finish_speed));
    // Builds the same key as the coin's stepper: symbol a with factor 1.5 writes "x1.5" under
    // "Header coin a".
    for (const CoinSymbol& c : lv.coins) {
        std::string key = "Header coin ", value = "x";
        key += c.symbol;
        value += num(c.factor);
        set(key, value);
    }
}

// Typing the name: letters, digits and a few signs; return keeps it, escape drops it.
void Impl::type_keys() {
    const ss::InputState& in = e.input();
    for (const std::string& k : in.keys_pressed) {
        if (k == "return" || k == "keypad enter") {
            typing = false;
            if (!s.editor_.set_name(typed)) say_for(3.0f, "A name is 1 to 200 letters, digits or signs");
        } else if (k == "escape") {
            // The typed text is simply left unused; the level was never changed, so there is
            // nothing to restore.
            typing = false;
        } else if (k == "backspace") {
            if (!typed.empty()) typed.pop_back();
        } else if (k == "space") {
            // A leading space is ignored because a name may not begin with one.
            if (!typed.empty() && typed.size() < 200) typed += ' ';
        } else if (k.size() == 1 && static_cast<unsigned char>(k[0]) > 0x20 && static_cast<unsigned char>(k[0]) < 0x7F && typed.size() < 200) {
            // Named keys such as "tab" are longer than one character and fall through. The first
            // character is made upper case, so typing "my" gives "My".
            typed += typed.empty() ? char(std::toupper(static_cast<unsigned char>(k[0]))) : k[0];
        }
    }
    while (!typed.empty() && typed.back() == ' ' && !typing) typed.pop_back();
    // Shows the typed text with its trailing "_" as a cursor, or the level's name once typing has
    // ended.
    refresh_panels();
}

void EditorScreen::show_choices(const std::string& title, const std::vector<std::string>& items,
                                std::function<void(const std::string&)> pick) {
    impl_->show_choices(title, items, std::move(pick));
}

}  // namespace game::editor
