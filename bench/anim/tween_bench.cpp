// Tween updates: 1,000 running tweens advanced by one frame (budget 50 us).
#include "engine/anim/tween.h"

#include <benchmark/benchmark.h>

namespace {

// A mix like a busy reward screen: moves, scales, rotations and counters,
// half of them endless yoyos, on 1,000 objects under a few parents.
void Update1000Tweens(benchmark::State& st) {
    ss::Engine e;
    ss::TweenSystem tweens(e);
    std::vector<ss::ObjectRef> parents;
    for (int i = 0; i < 10; ++i) parents.push_back(e.create_object("p"));
    float sink = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        ss::ObjectRef o = e.create_object("o", parents[size_t(i % 10)]);
        const ss::TweenDef def = ss::over(0.5f + 0.001f * float(i))
                                     .eased(static_cast<ss::Ease>(i % ss::kEaseCount))
                                     .looped(ss::kEndless, i % 2 ? ss::LoopMode::Yoyo : ss::LoopMode::Restart);
        switch (i % 5) {
            case 0: tweens.move_local(o, {1, 2, 3}, def); break;
            case 1: tweens.move(o, {4, 5, 6}, def); break;
            case 2: tweens.scale(o, {0, 0, 0}, def); break;
            case 3: tweens.rotate(o, ss::quat_from_euler({0, 0, -70}), def); break;
            case 4: tweens.value(o, 0, 1000, def, [&sink](float v) { sink += v; }); break;
        }
    }
    for (auto _ : st) {
        tweens.update(1.0f / 60.0f);
        benchmark::DoNotOptimize(sink);
    }
    st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(Update1000Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
