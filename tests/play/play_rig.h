// A test level played with the whole game running (app::PlaySession): the
// real runtime, the level scene of the assets and one level file from
// tests/play/fixtures, at a chosen frame rate, on a store in memory.
#pragma once

#include "app/play_session.h"
#include "engine/anim/anim_controller.h"
#include "game/levels/level_compiler.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace play_test {

inline std::string fixture(const std::string& name) {
    return std::string(SLIDESTACK_SOURCE_DIR) + "/tests/play/fixtures/" + name + ".level";
}

struct Played {
    app::Context ctx;
    std::unique_ptr<app::PlaySession> session;

    explicit Played(const std::string& name, float fps = 60.0f, game::PlayDriverOptions opt = {}) {
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        app::PlaySessionDef d;
        d.level_file = name.find('/') == std::string::npos ? fixture(name) : name;
        d.fps = fps;
        d.driver = opt;
        session = std::make_unique<app::PlaySession>(ctx, d);
    }
    ss::Engine& engine() { return session->engine(); }
    game::PlayDriver& driver() { return session->driver(); }
    game::PlayerControl& player() { return driver().player(); }
    game::GameManager& manager() { return *game::GameManager::instance; }
    ss::AnimController& model_anim() { return *player().anim; }
    // Plays "R U ..." waiting for each slide.
    void swipes(const std::string& text) {
        std::string bad;
        auto dirs = game::parse_swipes(text, bad);
        ASSERT_TRUE(dirs) << bad;
        driver().play(*dirs);
    }
    game::PlayReport report() { return session->report(); }
    // World position of a cell's centre at the player's height.
    ss::vec3 cell(int col, int row) const {
        return game::level::cell_centre(session->level(), col, row) + ss::vec3(0.0f, game::level::kPlayerY, 0.0f);
    }
    int count(const std::string& sound) const {
        const auto& s = session->driver().sounds();
        return int(std::count(s.begin(), s.end(), sound));
    }
};

inline void expect_near(ss::vec3 a, ss::vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline const ss::vec3 kR(1, 0, 0), kL(-1, 0, 0), kU(0, 0, 1), kD(0, 0, -1);

}  // namespace play_test
