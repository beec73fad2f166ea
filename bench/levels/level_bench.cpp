// Level files: compile and place a level (budget: 30 x 30 <= 3 ms,
// 100 x 100 <= 30 ms), and plan one slide on a placed 100 x 100 level
// (one or two ray casts; a ray cast on such a level <= 2 us).
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/register.h"
#include "game/screens/register.h"
#include "game/levels/level_check.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"
#include "game/levels/level_plan.h"
#include "game/play/player_control.h"
#include "tests/support/largest_levels.h"
#include "tests/support/busy_cells.h"
#include "tests/support/play_scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

using namespace game::level;

// A busy square level: a wall border with the road's start in the top row,
// and inside a mix of every piece kind (walls, cubes of three parts, gaps,
// stop tiles, turns, bumpers, one hole with its transfer point).
std::string make_level(int n) {
    std::string text = "name: bench " + std::to_string(n) + "\n---\n";
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            char ch = '.';
            if (r == 0 && c == n / 2) ch = '!';
            else if (r == 0 || c == 0 || r == n - 1 || c == n - 1) ch = '#';
            else if (r == n - 2 && c == 1) ch = '@';
            else if (r == 1 && c == 1) ch = 'O';
            else if (r == 1 && c == 2) ch = 'T';
            else ch = test_support::busy_cell(c, r);
            text += ch;
        }
        text += '\n';
    }
    return text;
}

struct World {
    // The game with the managing object, cameras, effects and sounds that
    // the player's first frame wires up, so that its hooks run as in the game.
    test_support::PlayScene scene;
    ss::Engine& engine = scene.engine;
    ss::PhysicsWorld& physics = *engine.service<ss::PhysicsWorld>();
};

LevelFile parsed(int n) {
    ParseResult r = parse_level(make_level(n));
    if (!r.ok()) throw std::runtime_error("bench level does not parse: " + r.errors.front().message);
    return r.level;
}

// Compile the parsed level into a template and place one copy in the scene.
void BM_CompileAndPlace(benchmark::State& state) {
    const int n = int(state.range(0));
    const LevelFile lv = parsed(n);
    World w;
    size_t objects = 0, colliders = 0;
    for (auto _ : state) {
        ss::TemplateRef t = compile_level(w.engine, lv);
        const size_t before = w.engine.object_count();
        ss::ObjectRef placed = w.engine.instantiate(t);
        benchmark::DoNotOptimize(placed);
        state.PauseTiming();
        objects = w.engine.object_count() - before;
        colliders = w.physics.collider_count();
        w.engine.destroy(placed);
        w.engine.destroy(t.object());
        w.engine.frame(0.0f);
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    state.counters["colliders"] = double(colliders);
}
BENCHMARK(BM_CompileAndPlace)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// The same from the file's text: parse, validate, compile and place.
void BM_ParseCompileAndPlace(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string text = make_level(n);
    World w;
    for (auto _ : state) {
        ParseResult r = parse_level(text);
        ss::TemplateRef t = compile_level(w.engine, r.level);
        ss::ObjectRef placed = w.engine.instantiate(t);
        benchmark::DoNotOptimize(placed);
        state.PauseTiming();
        w.engine.destroy(placed);
        w.engine.destroy(t.object());
        w.engine.frame(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseCompileAndPlace)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// One slide planned from the start of a placed 100 x 100 level, in turn in
// each direction (what a swipe costs).
void BM_PlanOneSlide100(benchmark::State& state) {
    World w;
    w.engine.instantiate(compile_level(w.engine, parsed(100)));
    game::PlayerControl& pc = *w.engine.find_component<game::PlayerControl>().get();
    game::PlayerControlAccess::wire_body(pc);
    const ss::vec3 dirs[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    size_t i = 0;
    for (auto _ : state) {
        pc.is_Moving = pc.is_Moving_auto = pc.hole_active = pc.is_moving_to_hole = false;
        game::PlayerControlAccess::set_Direction(pc, dirs[i++ & 3]);
        benchmark::DoNotOptimize(pc.next_Position);
    }
}
BENCHMARK(BM_PlanOneSlide100);

// One ground-layer ray across a placed 100 x 100 level.
void BM_RayCast100(benchmark::State& state) {
    World w;
    w.engine.instantiate(compile_level(w.engine, parsed(100)));
    const ss::LayerMask ground{1u << w.engine.layer_index(kLayerGround)};
    ss::RayHit hit;
    float z = 6.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.physics.raycast({6.0f, 1.0f, z}, {1, 0, 0}, ground, hit));
        z = z > 580.0f ? 6.0f : z + 6.0f;
    }
}
BENCHMARK(BM_RayCast100);

// One whole game frame (input, hooks, one fixed step with the collision
// world, end of frame) with a placed level and the player sliding back and
// forth along its bottom row.
void BM_GameFrame(benchmark::State& state) {
    World w;
    w.engine.time().fixed_frame = 0.02f;
    w.engine.instantiate(compile_level(w.engine, parsed(int(state.range(0)))));
    w.engine.frame(0.02f);  // first frames and the world's take-in out of the way
    w.engine.frame(0.02f);
    game::PlayerControl& pc = *w.engine.find_component<game::PlayerControl>().get();
    game::PlayerControlAccess::wire_body(pc);
    ss::RigidBody& rb = *pc.object().get<ss::RigidBody>();
    const ss::vec3 start = pc.object().position();
    int step = 0;
    for (auto _ : state) {
        const float x = start.x + float(step % 20) * 0.6f;
        rb.move_position({x, start.y, start.z});
        w.engine.frame(0.02f);
        ++step;
    }
}
BENCHMARK(BM_GameFrame)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

std::string make_largest(int kind) { return test_support::largest_level(kind); }
const char* const* kLargestNames = test_support::kLargestLevelNames;

// What `slidestack plan` does on the largest accepted levels, without the
// process start: parse, compile, place, the world's take-in and one slide.
void BM_PlanLargestLevel(benchmark::State& state) {
    const std::string text = make_largest(int(state.range(0)));
    state.SetLabel(kLargestNames[state.range(0)]);
    size_t objects = 0;
    for (auto _ : state) {
        auto w = std::make_unique<World>();
        ParseResult r = parse_level(text);
        if (!r.ok()) {
            state.SkipWithError(("level does not parse: " + r.errors.front().message).c_str());
            return;
        }
        w->engine.place_template(compile_level(w->engine, r.level));
        game::PlayerControl& pc = *w->engine.find_component<game::PlayerControl>().get();
        const game::SlidePlan p = game::plan_slide(pc, {0.0f, 0.0f, 1.0f});
        benchmark::DoNotOptimize(p);
        objects = w->engine.object_count();
        state.PauseTiming();  // the engine's teardown is not part of the plan
        w.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_PlanLargestLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What starting one of them in the game costs once the scene has compiled
// it: place the template, then the first frame (first-frame hooks and the
// world's take-in of every collider).
void BM_PlaceAndFirstFrameLargestLevel(benchmark::State& state) {
    const std::string text = make_largest(int(state.range(0)));
    state.SetLabel(kLargestNames[state.range(0)]);
    World w;
    w.engine.time().fixed_frame = 0.02f;
    ParseResult r = parse_level(text);
    if (!r.ok()) {
        state.SkipWithError("level does not parse");
        return;
    }
    ss::TemplateRef t = compile_level(w.engine, r.level);
    for (auto _ : state) {
        ss::ObjectRef placed = w.engine.instantiate(t);
        w.engine.frame(0.02f);
        benchmark::DoNotOptimize(placed);
        state.PauseTiming();
        w.engine.destroy(placed);
        w.engine.frame(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceAndFirstFrameLargestLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// `slidestack check` on a layout with 40,000 errors (one unknown key per
// object, one object per line): every error placed, the first 100 listed.
void BM_CheckLayoutWith40000Errors(benchmark::State& state) {
    std::string text = "{\"objects\": [\n";
    for (int i = 0; i < 40000; ++i) text += "  {\"nmae\": " + std::to_string(i) + (i + 1 < 40000 ? "},\n" : "}\n");
    text += "]}\n";
    const std::string file = (std::filesystem::temp_directory_path() / "slidestack-bench-errors.json").string();
    std::ofstream(file, std::ios::binary) << text;
    World w;
    size_t errors = 0;
    for (auto _ : state) {
        const FileCheck r = check_file(w.engine, file);
        errors = r.errors.size() + r.unlisted;
        benchmark::DoNotOptimize(r);
    }
    std::remove(file.c_str());
    state.counters["errors"] = double(errors);
}
BENCHMARK(BM_CheckLayoutWith40000Errors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
