// Ray casts and fixed steps on a 100 x 100 level of static boxes.
// Budget: one ray cast on a 100 x 100 level <= 2 us.
//
// The level: every cell (6 x 6 world units) has a floor tile on the "floor"
// layer; the border and about 30 % of the inner cells have a wall block on
// the "ground" layer, which is what the slide ray looks for. That is 10,000
// floor boxes plus about 3,200 walls. Row 50 is an open corridor between
// the two border walls and row 52 is open from end to end: the longest
// rays, one that hits the far wall and one that finds nothing.
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace ss;

namespace {

constexpr int kCells = 100;
constexpr float kCell = 6.0f;
constexpr int kFloor = 1;
constexpr int kGround = 8;
constexpr int kCorridor = 50;
constexpr int kOpenRow = 52;

struct Level {
    Engine engine{EngineDef{7, 0.02f}};
    std::unique_ptr<PhysicsWorld> world;
    std::vector<bool> wall;
    std::vector<std::pair<vec3, vec3>> rays;  // origin, direction
    int walls = 0;

    static vec3 centre(int x, int z) { return {x * kCell, 0.0f, z * kCell}; }

    explicit Level(bool take_in = true) {
        register_physics_components(engine.registry());
        world = std::make_unique<PhysicsWorld>(engine);
        engine.add_system(world.get());
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        ObjectRef root = engine.create_object("level");
        wall.assign(kCells * kCells, false);
        for (int z = 0; z < kCells; ++z)
            for (int x = 0; x < kCells; ++x) {
                ObjectRef tile = engine.create_object("floor", root);
                tile.set_local_position(centre(x, z) + vec3(0.0f, -0.5f, 0.0f));
                tile.set_layer(kFloor);
                tile.add<BoxCollider>()->size = {kCell, 1.0f, kCell};
                const bool border = x == 0 || z == 0 || x == kCells - 1 || z == kCells - 1;
                const bool random_wall = u(rng) < 0.3f;
                if (z == kCorridor ? (x == 0 || x == kCells - 1) : z == kOpenRow ? false : (border || random_wall)) {
                    wall[z * kCells + x] = true;
                    ++walls;
                    ObjectRef w = engine.create_object("wall", root);
                    w.set_local_position(centre(x, z) + vec3(0.0f, 3.0f, 0.0f));
                    w.set_layer(kGround);
                    w.add<BoxCollider>()->size = {kCell, kCell, kCell};
                }
            }
        // Slide rays: from open cells, at the planner's height, along the four axes.
        const vec3 dirs[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        while (rays.size() < 4096) {
            const int x = 1 + int(u(rng) * (kCells - 2)), z = 1 + int(u(rng) * (kCells - 2));
            if (wall[z * kCells + x]) continue;
            rays.emplace_back(centre(x, z) + vec3(0.0f, 1.0f, 0.0f), dirs[rays.size() % 4]);
        }
        if (!take_in) return;
        RayHit hit;
        world->raycast(rays[0].first, rays[0].second, mask(kGround), hit);  // builds the Bullet world
        engine.frames(3, 0.02f);
    }
    static LayerMask mask(int layer) { return LayerMask{1u << layer}; }
};

Level& level() {
    static Level l;
    return l;
}

void BM_RaycastSlide(benchmark::State& state) {
    Level& l = level();
    size_t i = 0, hits = 0;
    RayHit hit;
    for (auto _ : state) {
        const auto& [o, d] = l.rays[i++ & 4095];
        hits += l.world->raycast(o, d, Level::mask(kGround), hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
    state.counters["colliders"] = double(l.world->collider_count());
}
BENCHMARK(BM_RaycastSlide);

// The longest ray that hits: along the corridor, past every cell of the
// row, to the border wall on the far side (585 units away).
void BM_RaycastAlongCorridor(benchmark::State& state) {
    Level& l = level();
    const vec3 o = Level::centre(1, kCorridor) + vec3(0.0f, 1.0f, 0.0f);
    RayHit hit;
    for (auto _ : state) {
        if (!l.world->raycast(o, {1, 0, 0}, Level::mask(kGround), hit)) state.SkipWithError("no hit");
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastAlongCorridor);

// A ray that crosses the whole level between the walls of the neighbouring
// rows and finds nothing (the planner's ground ray before its finish ray).
void BM_RaycastNothingAlongOpenRow(benchmark::State& state) {
    Level& l = level();
    const vec3 o = Level::centre(1, kOpenRow) + vec3(0.0f, 1.0f, 0.0f);
    RayHit hit;
    for (auto _ : state) {
        if (l.world->raycast(o, {1, 0, 0}, Level::mask(kGround), hit)) state.SkipWithError("unexpected hit");
    }
}
BENCHMARK(BM_RaycastNothingAlongOpenRow);

// A mask with no collider on it costs next to nothing.
void BM_RaycastOtherMask(benchmark::State& state) {
    Level& l = level();
    const vec3 o = Level::centre(1, kCorridor) + vec3(0.0f, 1.0f, 0.0f);
    RayHit hit;
    for (auto _ : state) benchmark::DoNotOptimize(l.world->raycast(o, {1, 0, 0}, Level::mask(9), hit));
}
BENCHMARK(BM_RaycastOtherMask);

// One fixed step with a kinematic player (trigger box) moving through the level.
void BM_FixedStepPlayer(benchmark::State& state) {
    Level& l = level();
    ObjectRef player = l.engine.create_object("player");
    player.set_position(Level::centre(50, 50) + vec3(0.0f, 0.5f, 0.0f));
    auto box = player.add<BoxCollider>();
    box->is_trigger = true;
    auto rb = player.add<RigidBody>();
    l.world->fixed_step(l.engine, 0.02f);
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 30.0f ? 0.0f : x + 0.4f;
        rb->move_position(Level::centre(50, 50) + vec3(x, 0.5f, 0.0f));
        l.world->fixed_step(l.engine, 0.02f);
    }
    player.destroy();
    l.engine.frames(1, 0.02f);
}
BENCHMARK(BM_FixedStepPlayer);

// One fixed step with 100 resting kinematic bodies (ice pieces with trigger
// boxes, each on a floor tile beside walls) and the moving player.
void BM_FixedStepRestingBodies(benchmark::State& state) {
    Level& l = level();
    std::vector<ObjectRef> made;
    for (int i = 0; i < 100; ++i) {
        ObjectRef o = l.engine.create_object("ice");
        o.set_position(Level::centre(10 + i % 10 * 8, 10 + i / 10 * 8) + vec3(0.0f, 0.5f, 0.0f));
        auto b = o.add<BoxCollider>();
        b->size = {5.8f, 2.0f, 5.8f};
        b->is_trigger = true;
        o.add<RigidBody>();
        made.push_back(o);
    }
    ObjectRef player = l.engine.create_object("player");
    player.set_position(Level::centre(50, 50) + vec3(0.0f, 0.5f, 0.0f));
    player.add<SphereCollider>()->is_trigger = true;
    auto rb = player.add<RigidBody>();
    made.push_back(player);
    l.world->fixed_step(l.engine, 0.02f);  // takes the new bodies in
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 30.0f ? 0.0f : x + 0.4f;
        rb->move_position(Level::centre(50, 50) + vec3(x, 0.5f, 0.0f));
        l.world->fixed_step(l.engine, 0.02f);
    }
    for (ObjectRef o : made) o.destroy();
    l.engine.frames(1, 0.02f);
}
BENCHMARK(BM_FixedStepRestingBodies);

// Taking a freshly placed 100 x 100 level into the world: the first ray cast
// mirrors every new collider into Bullet and builds the trees. (Creating
// the objects is the level's own cost and is not timed here.)
void BM_TakeInPlacedLevel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto l = std::make_unique<Level>(false);
        state.ResumeTiming();
        RayHit hit;
        benchmark::DoNotOptimize(l->world->raycast(l->rays[0].first, l->rays[0].second, Level::mask(kGround), hit));
        state.PauseTiming();
        l.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeInPlacedLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
