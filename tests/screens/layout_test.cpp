// The panels as they are drawn, in the real level scene: the win panel's
// first drawn frame already shows this win's values.
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"
#include "engine/platform/ads.h"
#include "tests/screens/screens_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using screens_test::Game;

namespace {

void start(Game& g) { g.start(); }

int number_in(const std::string& s) {
    std::string digits;
    for (char c : s)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stoi(digits);
}

}  // namespace

// Level 5 won with 150 coins (1180 before), the free-skin bar at 50 %: from
// the first frame the reward screen is drawn in, it says so; the layout's
// "LEVEL 1", "X0", "0" and "0%" are never on the screen.
TEST(WinPanel, ItsFirstDrawnFrameShowsThisWinsValues) {
    Game g;
    g.store.set_int("level", 4);
    g.store.set_int("coin", 1180 + 150);
    g.store.set_int("pourcentage", 50);
    start(g);
    g.store.set_float("scorecoin", 150.0f);  // booked by the finish (a level start clears it)
    const std::string r = "Canvas/WinPanel/Reward/";
    ss::ObjectRef level = g.at(r + "Level");
    g.engine.invoke(g.component<game::ManageUi>("Canvas"), "show_win");
    int drawn = 0;
    for (int f = 0; f < int(4.5f / screens_test::kDt) && drawn < 10; ++f) {
        g.frames(1);
        if (!g.ui->drawn(level)) {
            EXPECT_EQ(drawn, 0) << "the panel stays once drawn";
            continue;
        }
        SCOPED_TRACE("drawn frame " + std::to_string(drawn));
        ++drawn;
        EXPECT_EQ(g.component<ss::ui::Label>(r + "Level").text, "LEVEL 5");
        EXPECT_EQ(g.component<ss::ui::Label>(r + "Row/Multiplier/Text").text, "X3");
        EXPECT_GE(number_in(g.component<ss::ui::Label>(r + "Total/Value").text), 1180);
        EXPECT_GE(number_in(g.component<ss::ui::Label>(r + "Progress/Percent").text), 50);
        EXPECT_TRUE(g.ui->drawn(g.at("Canvas/WinPanel/Title")));
    }
    EXPECT_EQ(drawn, 10) << "the win panel came 3.5 s after the win";
}

// ---- text overlaps ----------------------------------------------------------

namespace {

struct Box {
    ss::vec2 lo{0.0f}, hi{0.0f};
    bool empty() const { return hi.x - lo.x <= 1.0f || hi.y - lo.y <= 1.0f; }  // touching is not overlapping
    bool contains(const Box& b) const { return lo.x <= b.lo.x && lo.y <= b.lo.y && hi.x >= b.hi.x && hi.y >= b.hi.y; }
};
Box rect_of(const ss::ui::UiElement& e) {
    Box b{ss::vec2(1e30f), ss::vec2(-1e30f)};
    for (ss::vec2 c : e.corners) {
        b.lo = glm::min(b.lo, c);
        b.hi = glm::max(b.hi, c);
    }
    return b;
}
Box cut(const Box& a, const Box& b) { return {glm::max(a.lo, b.lo), glm::min(a.hi, b.hi)}; }

bool is_ancestor(ss::ObjectRef above, ss::ObjectRef o) {
    for (ss::ObjectRef q = o.parent(); !q.empty(); q = q.parent())
        if (q == above) return true;
    return false;
}

using Quad = std::array<ss::vec2, 4>;

// True when two convex quads share more than a sliver (1 px) of area:
// no edge normal of either separates them.
bool quads_overlap(const Quad& a, const Quad& b) {
    for (const Quad* q : {&a, &b})
        for (int i = 0; i < 4; ++i) {
            const ss::vec2 edge = (*q)[size_t((i + 1) % 4)] - (*q)[size_t(i)];
            if (glm::length(edge) < 1e-4f) continue;
            const ss::vec2 axis = glm::normalize(ss::vec2(-edge.y, edge.x));
            float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
            for (ss::vec2 p : a) a0 = std::min(a0, glm::dot(p, axis)), a1 = std::max(a1, glm::dot(p, axis));
            for (ss::vec2 p : b) b0 = std::min(b0, glm::dot(p, axis)), b1 = std::max(b1, glm::dot(p, axis));
            if (std::min(a1, b1) - std::max(a0, b0) <= 1.0f) return false;
        }
    return true;
}

bool opaque(const ss::ui::UiElement& e) {
    if (!e.image) return false;
    const ss::ui::Image& im = *e.obj.get<ss::ui::Image>();
    return im.colour.a >= 0.95f;
}

// What is meant to overlap a text: the text's path and the other element's
// path (substrings), and why.
struct Allowed { const char* text; const char* other; const char* why; };
const Allowed kAllowed[] = {
    {"/Wheel/Segment", "/Wheel/muiten", "the needle sweeps over the segments' labels"},
    {"Canvas/", "AdsOverlay/Interstitial", "a full-screen advertisement covers the game"},
    {"Canvas/", "AdsOverlay/Rewarded", "a full-screen advertisement covers the game"},
};

bool allowed(const std::string& text, const std::string& other) {
    for (const Allowed& a : kAllowed)
        if (text.find(a.text) != std::string::npos && other.find(a.other) != std::string::npos) return true;
    return false;
}

// Every text on the screen now that runs into another element drawn with
// it, or off the screen. A text drawn over its own card or button (an
// element above it), or wholly inside an element drawn under it (a card
// behind a panel's texts), is where it belongs; one that crosses an
// element's edge is crowded. A text wholly under an opaque
// element drawn later (a card over a card, a panel over the level) is not
// seen; one wholly under a see-through later element (a dim backdrop) is
// seen but not crowded by it. An element drawn before the text but hidden
// there by an opaque element drawn between them is not seen either.
std::vector<std::string> overlaps(Game& g) {
    const std::vector<ss::ui::UiElement> els = g.ui->elements();
    std::vector<std::string> path(els.size());
    for (size_t i = 0; i < els.size(); ++i) path[i] = Game::path_of(els[i].obj);
    const Box screen{ss::vec2(0.0f), ss::vec2(float(g.ui->width()), float(g.ui->height()))};
    std::vector<std::string> out;
    for (size_t i = 0; i < els.size(); ++i) {
        const ss::ui::UiElement& l = els[i];
        if (!l.text) continue;
        const Box t{l.text_min, l.text_max};
        bool covered = false;
        for (size_t k = i + 1; k < els.size() && !covered; ++k)
            covered = opaque(els[k]) && !is_ancestor(els[k].obj, l.obj) && rect_of(els[k]).contains(t);
        if (covered) continue;
        if (!screen.contains(Box{t.lo + 1.0f, t.hi - 1.0f})) out.push_back(path[i] + ": off the screen");
        for (size_t j = 0; j < els.size(); ++j) {
            const ss::ui::UiElement& e = els[j];
            if (j == i || (!e.image && !e.text) || is_ancestor(e.obj, l.obj)) continue;
            const Quad& other = e.image ? e.corners : e.text_corners;
            if (!quads_overlap(l.text_corners, other)) continue;
            const Box b = e.image ? rect_of(e) : Box{e.text_min, e.text_max};
            if (b.contains(t)) continue;  // its background (a card under it), or wholly under a later see-through element
            const Box r = cut(t, b);
            bool hidden = false;
            for (size_t k = j + 1; k < i && !hidden; ++k) hidden = opaque(els[k]) && rect_of(els[k]).contains(r);
            if (hidden || allowed(path[i], path[j])) continue;
            out.push_back(path[i] + " \"" + l.obj.get<ss::ui::Label>()->text + "\" runs into " + path[j]);
        }
    }
    return out;
}

game::ManageUi& manage(Game& g) { return g.component<game::ManageUi>("Canvas"); }

// What the finish and a fall do before they ask for their panels.
void won(Game& g) {
    game::PlayerControl::instance->is_win = true;
    manage(g).hide_swipe_panel();
    manage(g).show_win();
}
void lost(Game& g) {
    game::PlayerControl::instance->is_lose = true;
    manage(g).hide_swipe_panel();
    manage(g).show_lose();
}

// The moments a player sees, each reached through the game's own routes.
struct Moment {
    const char* name;
    std::function<void(Game&)> reach;
};
const Moment kMoments[] = {
    {"the level start", [](Game&) {}},
    {"the level in play", [](Game& g) { manage(g).hide_swipe_panel(); }},
    {"the settings", [](Game& g) { manage(g).BTN_Setting(); g.seconds(0.6f); }},
    {"the skin shop", [](Game& g) { manage(g).BTN_Skins(); g.seconds(0.3f); }},
    {"the skin shop, all owned",
     [](Game& g) {
         for (int n = 1; n <= 11; ++n) g.store.set_int("skin" + std::to_string(n), 1);
         manage(g).BTN_Skins();
         g.seconds(0.3f);
     }},
    {"the theme shop", [](Game& g) { manage(g).BTN_map(); g.seconds(0.3f); }},
    {"the reward screen", [](Game& g) { won(g); g.seconds(4.8f); }},
    {"the free-skin offer",
     [](Game& g) {
         g.store.set_int("pourcentage", 100);
         won(g);
         g.seconds(4.5f);
     }},
    {"the skin unlocked toast",
     [](Game& g) {
         g.store.set_int("pourcentage", 100);
         won(g);
         g.seconds(4.5f);
         ss::ui::press(g.engine, g.at("Canvas/WinPanel/Reward/OfferLayer/Offer/Card/Claim"));
         g.seconds(0.4f);
     }},
    {"the lose panel", [](Game& g) { lost(g); g.seconds(1.6f); }},
    {"an interstitial", [](Game& g) { g.ads.show_interstitial(ss::AdMoment::Retry); g.seconds(0.3f); }},
    {"a rewarded video", [](Game& g) { g.ads.show_rewarded_video([](bool, const std::string&) {}); g.seconds(0.3f); }},
};

}  // namespace

// Every text of every panel, at the moments a player sees them, on a small,
// a middle and a large portrait phone with the banner up (and one without):
// no text runs into another element or off the screen. The coin counters
// hold seven digits, the skin cards their longest names under the locks.
TEST(Layout, NoTextRunsIntoAnotherElementOnAnyPanel) {
    struct Screen { int w, h; bool ads; };
    int texts = 0;
    for (const Screen s : {Screen{540, 960, true}, Screen{360, 800, true}, Screen{1080, 1920, true}, Screen{540, 960, false}}) {
        for (const Moment& m : kMoments) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (s.ads ? ", banner up, " : ", no ads, ") + m.name);
            Game g(s.ads);
            g.ui->set_screen(s.w, s.h);
            g.store.set_int("coin", 9999999);
            g.store.set_int("level", 41);
            start(g);
            g.seconds(1.0f);  // the curtain lifted
            m.reach(g);
            g.frames(2);
            EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
            for (const std::string& o : overlaps(g)) ADD_FAILURE() << o;
            for (const ss::ui::UiElement& e : g.ui->elements()) texts += e.text;
        }
    }
    EXPECT_GT(texts, 400) << "the walk saw the panels' texts";
}

// ---- the theme cards --------------------------------------------------------

namespace {

const ss::ui::UiImage* ui_image(Game& g, const std::string& name) {
    for (int id = 1; const ss::ui::UiImage* im = g.ui->image(id); ++id)
        if (im->name == name) return im;
    return nullptr;
}

// The six card pictures as the theme shop draws them for the stored level.
std::vector<std::vector<uint8_t>> theme_cards_of_level(int level) {
    Game g;
    g.store.set_int("level", level);
    start(g);
    g.engine.invoke(g.component<game::ManageUi>("Canvas"), "BTN_map");
    g.frames(2);
    std::vector<std::vector<uint8_t>> out;
    for (int n = 0; n < 6; ++n) {
        const ss::ui::UiImage* im = ui_image(g, "map_card" + std::to_string(n) + ".png");
        EXPECT_TRUE(im && im->ok && im->version > 0) << "card " << n << " drawn by the game";
        out.push_back(im ? im->rgba : std::vector<uint8_t>{});
    }
    return out;
}

double difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) d += std::abs(int(a[i]) - int(b[i]));
    return d / double(a.size());
}

}  // namespace

// Each theme card shows the level being played, in its own theme: the six
// pictures differ from each other, and from those of another level.
TEST(ThemeCards, ShowTheLevelBeingPlayedInEachTheme) {
    const auto first = theme_cards_of_level(0), later = theme_cards_of_level(12);
    ASSERT_EQ(first.size(), 6u);
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) EXPECT_GT(difference(first[size_t(a)], first[size_t(b)]), 3.0) << a << " vs " << b;
        EXPECT_GT(difference(first[size_t(a)], later[size_t(a)]), 3.0) << "theme " << a << ": another level, another picture";
    }
}
