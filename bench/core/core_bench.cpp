// Engine core hot paths: template copies, idle frames, handle lookups.
#include "engine/core/engine.h"

#include <benchmark/benchmark.h>

namespace {

class Piece : public ss::Component {
public:
    ss::ObjectRef neighbour;
    float value = 1.0f;
};

class Ticker : public ss::Component {
public:
    float t = 0.0f;
    // A single addition, so the time measured is mostly the cost of reaching the hook.
    void on_frame() override { t += 0.001f; }
};

// Has no frame hook; `n` gives HandleLookup something to read through a handle.
class Idle : public ss::Component {
public:
    int n = 0;
};

// Each benchmark that adds these components calls this on its own engine first; ObjectRefPosition
// adds none and skips it.
void register_bench(ss::Registry& r) {
    r.add<Piece>("Piece").field("neighbour", &Piece::neighbour).field("value", &Piece::value);
    r.add<Ticker>("Ticker");
    r.add<Idle>("Idle");
}

// A 1,000-object template: a root with 999 children, each with a component
// that points at its neighbour (so every reference is remapped).
void CopyTemplate1000(benchmark::State& st) {
    ss::Engine e;
    register_bench(e.registry());
    ss::ObjectRef root = e.create_template("level");
    std::vector<ss::ObjectRef> kids;
    for (int i = 0; i < 999; ++i) kids.push_back(e.create_object("cell", root));
    // The modulo closes the ring: child 998 points at (998 + 1) % 999 = 0, so no reference is left
    // empty.
    for (int i = 0; i < 999; ++i) kids[size_t(i)].add<Piece>()->neighbour = kids[size_t((i + 1) % 999)];
    const ss::TemplateRef t = e.as_template(root);
    for (auto _ : st) {
        ss::ObjectRef copy = e.instantiate(t);
        benchmark::DoNotOptimize(copy);
        // Cleanup runs with the clock stopped, so only the copy is timed and copies don't pile up
        // from one iteration to the next.
        st.PauseTiming();
        copy.destroy();
        e.frame(0.0f);
        st.ResumeTiming();
    }
    st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(CopyTemplate1000)->Unit(benchmark::kMillisecond);

// 5,000 components on 1,000 objects, a tenth of them with per-frame work.
void IdleFrame5000(benchmark::State& st) {
    ss::Engine e(ss::EngineDef{1, 0.02f});
    register_bench(e.registry());
    for (int i = 0; i < 1000; ++i) {
        ss::ObjectRef o = e.create_object("o");
        for (int k = 0; k < 5; ++k) {
            // i * 5 + k numbers the components 0 to 4999, and multiples of ten become Tickers, 500
            // in all. They fall on even objects at k = 0: object 2 starts at 10 and gets one,
            // object 3 covers 15 to 19 and gets none.
            if ((i * 5 + k) % 10 == 0) o.add<Ticker>();
            else o.add<Idle>();
        }
    }
    e.frame(0.02f);  // first-frame hooks out of the way
    for (auto _ : st) e.frame(0.02f);
}
BENCHMARK(IdleFrame5000)->Unit(benchmark::kMicrosecond);

void HandleLookup(benchmark::State& st) {
    ss::Engine e;
    register_bench(e.registry());
    std::vector<ss::Ref<Idle>> refs;
    for (int i = 0; i < 4096; ++i) refs.push_back(e.create_object("o").add<Idle>());
    size_t i = 0;
    for (auto _ : st) {
        // The mask wraps the index without a division (4096 & 4095 = 0), which works only while
        // the number of handles is a power of two.
        benchmark::DoNotOptimize(refs[i & 4095]->n);
        ++i;
    }
}
BENCHMARK(HandleLookup);

void ObjectRefPosition(benchmark::State& st) {
    ss::Engine e;
    ss::ObjectRef a = e.create_object("a");
    ss::ObjectRef b = e.create_object("b", a);
    ss::ObjectRef c = e.create_object("c", b);
    // Read on a grandchild, so the cost is that of a nested object, not of a root.
    for (auto _ : st) benchmark::DoNotOptimize(c.position());
}
BENCHMARK(ObjectRefPosition);

}  // namespace

BENCHMARK_MAIN();
