// Swipes through the real window path: SDL mouse and key events pushed into
// the event queue of a hidden 540x960 game window (under a virtual X
// server), turned into input events by GameWindow::pump, handed to the
// engine by app::EventQueue, past the UI's input phase, to the player's
// SwipeControl in the shipped level scene. What each frame raised is read
// from the player's swipe flags.
#include "app/window.h"
#include "engine/core/log.h"
#include "game/play/swipe_control.h"
#include "tests/rewards/reward_game.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using rewards_test::RewardGame;

// One pointer or key event, in window coordinates (y down) for the pointer.
struct Ev {
    enum Kind { Down, Move, Up, Key } kind;
    int x = 0, y = 0;
    SDL_Keycode key = 0;
};
Ev down(int x, int y) { return {Ev::Down, x, y}; }
Ev move(int x, int y) { return {Ev::Move, x, y}; }
Ev up(int x, int y) { return {Ev::Up, x, y}; }
Ev key(SDL_Keycode k) { return {Ev::Key, 0, 0, k}; }

struct WindowGame {
    app::GameWindow window{540, 960, true};
    RewardGame game;
    app::EventQueue queue;
    game::SwipeControl* swipe = nullptr;

    explicit WindowGame(bool ads_on = true) : game({}, ads_on) {
        game.engine().set_input_source(&queue);
        window.draw(game.engine());  // the UI takes the window's size from the drawn frame
        swipe = game.engine().find_component<game::SwipeControl>().get();
        settle();
    }
    ~WindowGame() { game.engine().set_input_source(nullptr); }

    // Pushes the events, pumps the window and runs one frame; the letter of
    // the swipe raised in it ('.' for none).
    char frame(const std::vector<Ev>& events) {
        for (const Ev& e : events) {
            SDL_Event ev{};
            switch (e.kind) {
            case Ev::Down: case Ev::Up:
                ev.type = e.kind == Ev::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                ev.button.button = SDL_BUTTON_LEFT;
                ev.button.x = e.x;
                ev.button.y = e.y;
                break;
            case Ev::Move:
                ev.type = SDL_MOUSEMOTION;
                ev.motion.x = e.x;
                ev.motion.y = e.y;
                break;
            case Ev::Key: {
                ev.type = SDL_KEYDOWN;
                ev.key.keysym.sym = e.key;
                SDL_PushEvent(&ev);
                ev.type = SDL_KEYUP;
                break;
            }
            }
            SDL_PushEvent(&ev);
        }
        window.pump(queue.events);
        game.frames(1);
        if (!swipe) return '?';
        return swipe->swipe_left ? 'L' : swipe->swipe_right ? 'R' : swipe->swipe_up ? 'U' : swipe->swipe_down ? 'D' : '.';
    }
    // The letters raised over the frames, then over a few empty frames after.
    std::string run(const std::vector<std::vector<Ev>>& frames) {
        std::string out;
        for (const auto& f : frames) out += frame(f);
        for (int i = 0; i < 3; ++i) out += frame({});
        return out;
    }
    void settle() {
        for (int i = 0; i < 25; ++i) frame({});
    }
};

std::string letters(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '.') out += c;
    return out;
}

// A drag in `steps` frames of even movement from (x, y) by (dx, dy), released at the end.
std::vector<std::vector<Ev>> drag(int x, int y, int dx, int dy, int steps) {
    std::vector<std::vector<Ev>> f{{down(x, y)}};
    for (int i = 1; i <= steps; ++i) f.push_back({move(x + dx * i / steps, y + dy * i / steps)});
    f.back().push_back(up(x + dx, y + dy));
    return f;
}

struct Case {
    const char* name;
    std::vector<std::vector<Ev>> frames;
    const char* swipes;  // the letters raised, in order
};

TEST(SwipeWindow, FlicksDragsTapsAndButtonsThroughTheWindow) {
    ss::init_log("warn");
    WindowGame w;
    ASSERT_NE(w.swipe, nullptr);
    EXPECT_FLOAT_EQ(w.swipe->deadzone_pixels(), 60.0f) << "120 reference units on a 540 wide window";
    const ss::vec2 settings = w.game.engine().service<ss::ui::UiSystem>()->screen_centre(w.game.find("Canvas/TopBar/SettingsButton"));
    const int bx = int(settings.x), by = 960 - int(settings.y);
    const Case cases[] = {
        {"flick in one frame", {{down(270, 480), move(300, 480), up(400, 480)}}, "R"},
        {"flick in two frames", {{down(270, 480), move(270, 450)}, {up(270, 330)}}, "U"},
        {"flick in three frames", {{down(270, 480)}, {move(240, 480)}, {move(200, 480), up(150, 480)}}, "L"},
        {"slow drag of 100 px over 12 frames", drag(270, 400, 0, 100, 12), "D"},
        {"jump in the press frame, then a short drag", {{down(270, 480), move(320, 480)}, {move(335, 480)}, {up(335, 480)}}, "R"},
        {"100 px at 540 wide", drag(270, 480, -100, 0, 3), "L"},
        {"50 px at 540 wide is inside the dead zone", drag(270, 480, 0, -50, 3), ""},
        {"diagonal tie goes vertical (up)", drag(270, 480, 100, -100, 2), "U"},
        {"diagonal tie goes vertical (down)", drag(270, 480, -100, 100, 2), "D"},
        {"tap", {{down(270, 480), up(270, 480)}, {move(270, 200)}, {move(100, 200)}}, ""},
        {"tap with a little wobble", {{down(270, 480)}, {move(290, 470)}, {up(300, 470)}}, ""},
        {"press on a button, dragged away", drag(bx, by, 0, 400, 4), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letters(w.run(c.frames)), c.swipes) << c.name;
        EXPECT_FALSE(w.swipe->is_swipe) << c.name << ": nothing is left tracking";
        EXPECT_FALSE(w.game.shown("Canvas/Settings")) << c.name;
    }
}

TEST(SwipeWindow, KeysSwipeInPlayAndAreBlockedUnderEveryPanel) {
    ss::init_log("warn");
    WindowGame w;
    ASSERT_NE(w.swipe, nullptr);
    EXPECT_EQ(letters(w.run({{key(SDLK_LEFT)}})), "L") << "nothing open: a key swipes";
    EXPECT_EQ(letters(w.run({{key(SDLK_w)}})), "U");

    struct Panel {
        const char* name;
        std::function<void(WindowGame&)> open, close;
    };
    auto object = [](const char* path) {
        return Panel{path, [path](WindowGame& g) { g.game.find(path).set_active(true); },
                     [path](WindowGame& g) { g.game.find(path).set_active(false); }};
    };
    const Panel panels[] = {
        object("Canvas/Settings"),
        object("Canvas/LosePanel"),
        object("Canvas/WinPanel"),
        object("Canvas/SkinsPanel"),
        object("Canvas/MapsPanel"),
        {"interstitial advertisement", [](WindowGame& g) { g.game.ads().show_interstitial(ss::AdMoment::Retry); },
         [](WindowGame& g) {
             g.game.seconds(2.0f);  // it may be closed after 1.5 s
             g.game.press("AdsOverlay/Interstitial/Card/Close");
         }},
        {"rewarded video", [](WindowGame& g) { g.game.ads().show_rewarded_video([](bool, const std::string&) {}); },
         [](WindowGame& g) { g.game.seconds(6.0f); }},
    };
    for (const Panel& p : panels) {
        p.open(w);
        w.settle();
        for (SDL_Keycode k : {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_a, SDLK_d, SDLK_w, SDLK_s})
            EXPECT_EQ(letters(w.run({{key(k)}})), "") << p.name << ": key " << SDL_GetKeyName(k);
        p.close(w);
        w.settle();
        EXPECT_EQ(letters(w.run({{key(SDLK_DOWN)}})), "D") << p.name << " closed: keys swipe again";
    }
}

}  // namespace
