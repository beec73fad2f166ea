// Drawing a frame under Mesa's software GL (llvmpipe), whole frames with the
// swap and glFinish, so the GL work is inside the time. The machine may be
// shared, so every level figure comes with the yardstick measured in the same
// run on the same window: `clear_swap_ms`, the median of 60 frames that only
// clear and swap, and the figure over it (`x_clear_swap`). The CPU column is
// the whole process (llvmpipe's threads too); `main_cpu_ms` the drawing
// thread's alone.
//   BM_ClearAndSwap      an empty frame: clear and swap (the yardstick)
//   BM_DrawLevel30       the 30x30 generated level with the game's UI, 540x960,
//                        with a shadow map of that size, still or with the
//                        character moving (drawn over the kept shadow map):
//                        median_ms. Budget: moving <= 8 ms
//   BM_CameraMove30      that level, the character still and the camera
//                        sweeping over the board: the kept shadow map stays
//   BM_LevelLoad30       that level loaded again in the running game (as a
//                        retry or the next level does), its first 100 frames
//                        (update, draw, swap, finish) with the camera coming
//                        in: longest_ms, median_ms, kept_redraws. Budget:
//                        longest <= 16 ms
//   BM_PlayThrough30     30 seconds of play on that level (a swipe every
//                        0.6 s, 1500 frames of 0.02 s, each drawn): longest_ms,
//                        median_ms, over_16ms, kept_redraws of the frames after
//                        the first (first_ms: the game starting, shaders
//                        compiled). Budget: none over 16 ms
//   BM_DrawGrid300       300x300 single tiles (90,000 renderers), 540x960
//   BM_GatherGrid300     the CPU part of that frame alone (cull, batch)
// On a quiet machine clear and swap takes about 0.5 ms: the budgets are then
// about 16x (8 ms) and 32x (16 ms) of it; `over_32x` counts the frames of a
// play-through over 32 times the yardstick of its run.
#include "app/play_session.h"
#include "app/window.h"
#include "engine/render/gl_renderer.h"
#include "tests/render/generated_level.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kW = 540, kH = 960;

void clear_and_swap(app::GameWindow& window) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kW, kH);
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window.present();
    glFinish();
}

void BM_ClearAndSwap(benchmark::State& state) {
    app::GameWindow window(kW, kH, true);
    for (auto _ : state) clear_and_swap(window);
}
BENCHMARK(BM_ClearAndSwap)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

double now_ms() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// CPU milliseconds of the calling thread so far.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double median_of(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The yardstick of this run: the median of 60 clear-and-swap frames on `window`.
double clear_swap_ms(app::GameWindow& window) {
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        const double t0 = now_ms();
        clear_and_swap(window);
        ms.push_back(now_ms() - t0);
    }
    return median_of(ms);
}

// Frame times of a benchmark and the counters they make, beside the yardstick.
struct Frames {
    std::vector<double> ms;
    double cpu0 = thread_cpu_ms(), cpu1 = 0.0;
    void stop() { cpu1 = thread_cpu_ms(); }
    void report(benchmark::State& state, double yardstick, bool with_longest) const {
        const double median = median_of(ms);
        state.counters["median_ms"] = median;
        state.counters["clear_swap_ms"] = yardstick;
        state.counters["x_clear_swap"] = median / yardstick;
        state.counters["main_cpu_ms"] = ((cpu1 > 0.0 ? cpu1 : thread_cpu_ms()) - cpu0) / double(std::max<size_t>(ms.size(), 1));
        if (!with_longest) return;
        const double longest = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
        state.counters["longest_ms"] = longest;
        state.counters["longest_x_clear_swap"] = longest / yardstick;
    }
};

void BM_DrawLevel30(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() / "slidestack-bench-30.level").string();
    std::ofstream(file) << testlevel::square_level(30);
    app::Context ctx;
    ctx.log_level = "warn";
    ss::RendererDef rdef = app::renderer_def(ctx);
    rdef.shadow_size = int(state.range(0));
    app::GameWindow window(kW, kH, true, rdef);
    app::PlaySessionDef def;
    def.level_file = file;
    app::PlaySession session(ctx, def);
    session.engine().frames(50, 0.02f);  // past the level's opening curtain
    ss::DrawStats stats;
    const bool moving = state.range(1) != 0;
    ss::ObjectRef player = session.engine().find_with_tag("Player");
    float nudge = 0.01f;
    for (int i = 0; i < 5; ++i) {  // the driver builds its shader variants on their first use
        window.draw(session.engine());
        window.present();
    }
    const double yardstick = clear_swap_ms(window);
    Frames frames;
    for (auto _ : state) {
        const double t0 = now_ms();
        if (moving) {  // the character moves: its shadow is drawn over the kept map each frame
            player.set_position(player.position() + ss::vec3(nudge, 0.0f, 0.0f));
            nudge = -nudge;
        }
        stats = window.draw(session.engine());
        window.present();
        glFinish();
        frames.ms.push_back(now_ms() - t0);
    }
    frames.report(state, yardstick, false);
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["instances"] = stats.instances;
    state.counters["kept_texels"] = stats.kept_texels;
    state.counters["scene_pixels"] = double(stats.scene_pixels);
    std::filesystem::remove(file);
}
BENCHMARK(BM_DrawLevel30)->Args({2048, 0})->Args({2048, 1})->Args({1024, 1})->Args({0, 0})->ArgNames({"shadow", "moving"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

struct Level30 {
    std::string file = (std::filesystem::temp_directory_path() / "slidestack-bench-30b.level").string();
    app::Context ctx;
    Level30() {
        std::ofstream(file) << testlevel::square_level(30);
        ctx.log_level = "warn";
    }
    ~Level30() { std::filesystem::remove(file); }
    std::unique_ptr<app::PlaySession> session() {
        app::PlaySessionDef def;
        def.level_file = file;
        return std::make_unique<app::PlaySession>(ctx, def);
    }
};

// Wall milliseconds of one whole frame: update, draw, swap, finish.
double timed_frame(app::GameWindow& window, ss::Engine& e, ss::DrawStats& stats) {
    const auto t0 = std::chrono::steady_clock::now();
    e.frame(0.02f);
    stats = window.draw(e);
    window.present();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CameraMove30(benchmark::State& state) {
    Level30 level;
    app::GameWindow window(kW, kH, true, app::renderer_def(level.ctx));
    ss::GlRenderer renderer(app::renderer_def(level.ctx));  // drawn from a pose of our own
    auto session = level.session();
    session->engine().frames(50, 0.02f);
    renderer.draw(session->engine(), app::frame_camera(session->engine()), kW, kH);
    ss::CameraPose pose = app::frame_camera(session->engine());
    const ss::vec3 home = pose.position;
    int redraws = 0;
    const double yardstick = clear_swap_ms(window);
    Frames frames;
    for (auto _ : state) {
        const double t0 = now_ms();
        // A sweep up and down the board and across it, as a swoop or a follow would.
        const float t = float(frames.ms.size()) * 0.05f;
        pose.position = home + ss::vec3(20.0f * std::sin(t * 0.7f), 6.0f * std::sin(t), 40.0f * std::sin(t * 0.5f));
        const ss::DrawStats stats = renderer.draw(session->engine(), pose, kW, kH);
        redraws += stats.kept_texels > 0;
        window.present();
        glFinish();
        frames.ms.push_back(now_ms() - t0);
    }
    frames.report(state, yardstick, false);
    state.counters["kept_redraws"] = redraws;
}
BENCHMARK(BM_CameraMove30)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_LevelLoad30(benchmark::State& state) {
    Level30 level;
    app::GameWindow window(kW, kH, true, app::renderer_def(level.ctx));
    auto session = level.session();
    ss::Engine& e = session->engine();
    ss::DrawStats stats;
    for (int i = 0; i < 60; ++i) timed_frame(window, e, stats);  // the game started, the level shown once
    int redraws = 0;
    const double yardstick = clear_swap_ms(window);
    Frames last;
    for (auto _ : state) {
        // The level loaded again as the game does it (a retry, the next
        // level): the scene switches at the end of the first frame.
        e.load_scene(e.active_scene().index);
        Frames frames;
        redraws = 0;
        for (int i = 0; i < 100; ++i) {
            frames.ms.push_back(timed_frame(window, e, stats));
            redraws += stats.kept_texels > 0;
        }
        frames.stop();
        last = frames;
    }
    last.report(state, yardstick, true);
    state.counters["kept_redraws"] = redraws;
}
BENCHMARK(BM_LevelLoad30)->Iterations(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_PlayThrough30(benchmark::State& state) {
    Level30 level;
    app::GameWindow window(kW, kH, true, app::renderer_def(level.ctx));
    const double yardstick = clear_swap_ms(window);
    for (auto _ : state) {
        auto session = level.session();
        ss::Engine& e = session->engine();
        const ss::vec2 centre(kW * 0.5f, kH * 0.5f);
        const ss::vec2 dirs[4] = {{0, 200}, {200, 0}, {0, -200}, {-200, 0}};
        Frames frames;
        int redraws = 0;
        ss::DrawStats stats;
        for (int i = 0; i < 1500; ++i) {
            if (i >= 50 && i % 30 == 0) session->input().drag(e.time().frame + 1, centre, centre + dirs[(i / 30) % 4]);
            frames.ms.push_back(timed_frame(window, e, stats));
            redraws += stats.kept_texels > 0;
        }
        // The session's first frame is the game starting, not play: the
        // driver compiles the drawing's shader variants in it (BM_LevelLoad30
        // measures a level loaded in a running game).
        state.counters["first_ms"] = frames.ms.front();
        frames.ms.erase(frames.ms.begin());
        frames.report(state, yardstick, true);
        const auto& ms = frames.ms;
        state.counters["over_16ms"] = double(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 16.0; }));
        state.counters["over_32x"] = double(std::count_if(ms.begin(), ms.end(), [&](double v) { return v > 32.0 * yardstick; }));
        state.counters["kept_redraws"] = redraws;
    }
}
BENCHMARK(BM_PlayThrough30)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A 300 x 300 board of single tiles, walls on every seventh cell, under a
// level-like camera (what a level file could never hold, to load the gather).
struct Grid {
    ss::Engine engine;
    ss::MaterialLibrary materials;
    ss::CameraPose camera;
    Grid() {
        ss::register_render_components(engine.registry());
        engine.set_service<ss::MaterialLibrary>(&materials);
        ss::Material floor, wall;
        floor.name = "floor";
        floor.colour = ss::Colour(0.95f, 0.93f, 0.9f, 1.0f);
        wall.name = "wall";
        wall.colour = ss::Colour(0.35f, 0.48f, 0.7f, 1.0f);
        materials.add(floor);
        materials.add(wall);
        ss::ObjectRef board = engine.create_object("Board");
        for (int r = 0; r < 300; ++r)
            for (int c = 0; c < 300; ++c) {
                const bool is_wall = (r * 13 + c * 7) % 7 == 0;
                ss::ObjectRef o = engine.create_object("cell", board);
                o.set_local_position({6.0f * float(c), is_wall ? 1.5f : -0.5f, 6.0f * float(r)});
                o.set_local_scale({6.0f, is_wall ? 3.0f : 1.0f, 6.0f});
                auto m = o.add<ss::MeshRenderer>();
                m->materials = {ss::MaterialRef{is_wall ? "wall" : "floor"}};
            }
        camera.position = {900.0f, 60.0f, 864.0f};
        camera.rotation = ss::quat_from_euler({52.0f, 0.0f, 0.0f});
        camera.field_of_view = 55.0f;
    }
};

void BM_DrawGrid300(benchmark::State& state) {
    ss::RendererDef rdef;
    rdef.shadow_size = int(state.range(0));
    app::GameWindow window(kW, kH, true, rdef);
    Grid g;
    ss::ObjectRef cam = g.engine.create_object("Main Camera");
    cam.set_position(g.camera.position);
    cam.set_rotation(g.camera.rotation);
    ss::DrawStats stats;
    for (auto _ : state) {
        stats = window.draw(g.engine);
        window.present();
        glFinish();
    }
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["instances"] = stats.instances;
    int casters = 0;
    for (const auto& b : window.renderer().render_list().shadow_batches()) casters += int(b.instances.size());
    for (const auto& b : window.renderer().render_list().moving_shadow_batches()) casters += int(b.instances.size());
    state.counters["casters"] = casters;
}
BENCHMARK(BM_DrawGrid300)->Arg(2048)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GatherGrid300(benchmark::State& state) {
    Grid g;
    ss::RenderList list;
    const ss::Frustum view = ss::Frustum::from_matrix(ss::view_projection(g.camera, float(kW) / float(kH)));
    for (auto _ : state) {
        list.gather(g.engine, &view);
        benchmark::DoNotOptimize(list.instance_count());
    }
    state.counters["instances"] = list.instance_count();
}
BENCHMARK(BM_GatherGrid300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
