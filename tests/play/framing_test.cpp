// The level camera in the real level scene: at the level start every wall
// of a shipped level (8 to 11 cells wide, 12 to 23 rows) is inside a
// 540x960 screen, and a screenshot or play of shipped level N names it.
#include "engine/render/gl_renderer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "tests/play/play_rig.h"

namespace {

struct Shipped {
    app::Context ctx;
    std::unique_ptr<app::PlaySession> session;
    explicit Shipped(int index) {
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        std::string error;
        const auto file = app::resolve_level(ctx, std::to_string(index), error);
        EXPECT_TRUE(file) << error;
        app::PlaySessionDef d;
        d.level_file = file.value_or("");
        d.fps = 50.0f;
        d.level_index = app::shipped_level_index(std::to_string(index));
        session = std::make_unique<app::PlaySession>(ctx, d);
        for (int i = 0; i < 60; ++i) session->engine().frame(0.02f);  // the camera settles
    }
};

TEST(LevelFraming, EveryWallOfAShippedLevelIsOnScreenAtTheStart) {
    for (int index : {0, 4, 8, 26, 29}) {
        SCOPED_TRACE("level " + std::to_string(index));
        Shipped s(index);
        ss::Engine& e = s.session->engine();
        auto* brain = e.service<ss::CameraBrain>();
        ASSERT_TRUE(brain && brain->has_pose());
        const ss::mat4 vp = ss::view_projection(brain->pose(), 540.0f / 960.0f);
        const auto walls = e.find_all_with_tag("wall");
        ASSERT_GT(walls.size(), 4u);
        float widest = 0.0f;
        for (ss::ObjectRef w : walls) {
            const ss::vec3 c = w.position(), h = w.local_scale() * 0.5f;
            for (int k = 0; k < 8; ++k) {
                const ss::vec3 p = c + h * ss::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
                const ss::vec4 q = vp * ss::vec4(p, 1.0f);
                ASSERT_GT(q.w, 0.0f);
                EXPECT_LE(std::abs(q.x / q.w), 1.0f) << "wall corner " << p.x << " " << p.y << " " << p.z;
                EXPECT_LE(std::abs(q.y / q.w), 1.0f) << "wall corner " << p.x << " " << p.y << " " << p.z;
                widest = std::max(widest, std::abs(q.x / q.w));
            }
        }
        EXPECT_GT(widest, 0.8f) << "the board fills most of the width";
    }
}

// A landscape window shows the whole board and its road at the start; the
// near and far planes hold all of it.
TEST(LevelFraming, ALandscapeWindowShowsTheWholeBoardAndRoad) {
    for (int index : {0, 8, 26, 29}) {
        SCOPED_TRACE("level " + std::to_string(index));
        Shipped s(index);
        ss::Engine& e = s.session->engine();
        e.service<ss::ui::UiSystem>()->set_screen(900, 600);
        e.frames(120, 0.02f);  // the camera settles at its new height
        const ss::CameraPose& pose = e.service<ss::CameraBrain>()->pose();
        const ss::mat4 vp = ss::view_projection(pose, 900.0f / 600.0f);
        for (ss::ObjectRef w : e.find_all_with_tag("wall")) {
            const ss::vec3 c = w.position(), h = w.local_scale() * 0.5f;
            for (int k = 0; k < 8; ++k) {
                const ss::vec3 p = c + h * ss::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
                const ss::vec4 q = vp * ss::vec4(p, 1.0f);
                ASSERT_GT(q.w, 0.0f);
                EXPECT_LE(std::abs(q.x / q.w), 1.0f) << "wall corner " << p.x << " " << p.y << " " << p.z;
                EXPECT_LE(std::abs(q.y / q.w), 1.0f) << "wall corner " << p.x << " " << p.y << " " << p.z;
                EXPECT_LT(q.z / q.w, 1.0f) << "inside the far plane";
                EXPECT_GT(q.z / q.w, -1.0f) << "beyond the near plane";
            }
        }
    }
}

TEST(LevelFraming, ShippedLevelIsStoredSoTheLabelNamesIt) {
    Shipped s(4);
    EXPECT_EQ(game::GameManager::instance->getLevel(), 4);
    auto label = s.session->engine().find("Canvas/TopBar/Level").get<ss::ui::Label>();
    ASSERT_TRUE(label.alive());
    EXPECT_EQ(label->text, "Level 5");
}

}  // namespace
