// The panels as they are drawn, in the real level scene: the win panel's
// first drawn frame already shows this win's values.
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"
#include "tests/screens/screens_game.h"

#include <gtest/gtest.h>

#include <string>

using screens_test::Game;

namespace {

void start(Game& g) {
    g.engine.load_scene_now("Loading");
    ASSERT_EQ(g.engine.scene_error(), "");
    g.frames(5);
    ASSERT_EQ(g.engine.active_scene().name, "Levels");
    g.frames(3);
}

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
