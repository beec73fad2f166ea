#include "app/runtime.h"

#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/render/render_data.h"

#include <filesystem>

namespace game { void register_all(ss::Registry& r); }

namespace app {

Runtime::~Runtime() {
    for (auto it = teardown.rbegin(); it != teardown.rend(); ++it) (*it)();
}

std::unique_ptr<Runtime> make_runtime(Context& ctx, RuntimeOptions opt) {
    ss::EngineConfig cfg;
    cfg.seed = ctx.seed;
    cfg.fixed_frame = opt.fixed_dt;
    auto rt = std::make_unique<Runtime>(cfg);
    ss::Engine& e = rt->engine;
    ss::register_render_components(e.registry());
    game::register_all(e.registry());
    e.set_scene_loader(rt->own(std::make_shared<ss::layout::SceneLoaderFromLayouts>()));
    const std::string list = (std::filesystem::path(ctx.assets) / "scenes.json").string();
    e.load_scene_list(list);
    return rt;
}

ss::Engine& engine_of(Runtime& rt) { return rt.engine; }

}  // namespace app
