// The shops' cost in the running game (the runtime the executable builds,
// headless, level 1): one frame of the level at rest, the same frame with
// the skin shop open (the refresh of every lock and overlay reads the store
// each fixed step; twelve turning previews are placed in front of the
// camera) and with the map shop open; and one purchase, the card rebuild
// and its one-commit transaction included. Budget: a game frame <= 50 us.
#include "app/context.h"
#include "app/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/shop/skin_shop.h"
#include "game/shop/theme_cards.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

struct Game {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "slidestack-shop-bench";
    app::Context ctx;
    std::unique_ptr<app::Runtime> rt;
    explicit Game(const char* open_button) {
        std::filesystem::remove_all(dir);
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        ctx.save_dir = dir.string();
        ctx.log_level = "warn";
        rt = app::make_runtime(ctx, {0.02f, true});
        engine().load_scene_now("Levels");
        engine().frames(3, 0.02f);
        if (open_button) ss::ui::press(engine(), engine().find(open_button));
        engine().frames(3, 0.02f);
    }
    ~Game() {
        rt.reset();
        std::filesystem::remove_all(dir);
    }
    ss::Engine& engine() { return app::engine_of(*rt); }
};

void frame(benchmark::State& state, const char* open_button) {
    Game g(open_button);
    for (auto _ : state) g.engine().frame(0.02f);
}
void BM_FrameLevelAtRest(benchmark::State& s) { frame(s, nullptr); }
void BM_FrameSkinShopOpen(benchmark::State& s) { frame(s, "Canvas/Swipe/Skins"); }
void BM_FrameMapShopOpen(benchmark::State& s) { frame(s, "Canvas/Swipe/Themes"); }
BENCHMARK(BM_FrameLevelAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSkinShopOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMapShopOpen)->Unit(benchmark::kMicrosecond);

// Buys skin 1 and takes it back (both one transaction each); the figure is the pair.
void BM_PurchaseAndUndo(benchmark::State& state) {
    Game g("Canvas/Swipe/Skins");
    ss::Store& st = *g.engine().service<ss::Store>();
    auto& shop = *g.engine().find("Canvas/SkinsPanel").get<game::manageskin>();
    for (auto _ : state) {
        st.set_int("coin", 1000);
        g.engine().invoke(shop, "btn_buy", 1);
        auto t = st.transaction();
        st.set_int("skin1", 0);
        st.set_int("showskin1", 0);
        t.commit();
    }
}
BENCHMARK(BM_PurchaseAndUndo)->Unit(benchmark::kMicrosecond);

// What opening the theme shop adds: the board gathered once and drawn in
// the six themes (480 x 314 each), as theme_cards does on its first frame.
void BM_ThemeCardsDrawn(benchmark::State& state) {
    Game g(nullptr);
    const auto& lib = *g.engine().service<ss::MaterialLibrary>();
    for (auto _ : state) {
        const std::vector<game::BoardBox> boxes = game::board_boxes(g.engine());
        for (int n = 0; n < 6; ++n) benchmark::DoNotOptimize(game::draw_board(boxes, lib, n == 0 ? "default" : "theme" + std::to_string(n), 480, 314));
    }
}
BENCHMARK(BM_ThemeCardsDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
