#include "app/runtime.h"

#include "engine/anim/anim_controller.h"
#include "engine/anim/tween.h"
#include "engine/audio/device.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/platform/ads.h"
#include "engine/platform/simulated_ads.h"
#include "engine/platform/paths.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/feedback/sound_manager.h"
#include "game/levels/level_compiler.h"
#include "game/progress/progress.h"

#include <algorithm>
#include <filesystem>

namespace game { void register_all(ss::Registry& r); }

namespace app {

Runtime::~Runtime() {
    for (auto it = teardown.rbegin(); it != teardown.rend(); ++it) (*it)();
}

void register_components(ss::Engine& e) {
    ss::Registry& r = e.registry();
    ss::register_render_components(r);
    ss::register_anim_components(r);
    ss::register_camera_components(r);
    ss::register_physics_components(r);
    ss::ui::register_ui_components(r);
    game::register_all(r);
    game::level::register_level_source(e);  // layouts may name .level files as templates
}

std::unique_ptr<ss::Engine> make_tool_engine(Context& ctx) {
    auto e = std::make_unique<ss::Engine>();
    register_components(*e);
    const std::filesystem::path list = std::filesystem::path(ctx.assets) / "scenes.json";
    if (std::filesystem::exists(list)) e->load_scene_list(list.string());
    return e;
}

std::unique_ptr<Runtime> make_runtime(Context& ctx, RuntimeOptions opt) {
    ss::EngineDef cfg;
    cfg.seed = ctx.seed;
    cfg.fixed_frame = opt.fixed_dt;
    auto rt = std::make_unique<Runtime>(cfg);
    ss::Engine& e = rt->engine;
    register_components(e);
    // The collision world: the engine's PhysicsWorld service, stepped every
    // fixed step. It goes in the teardown, before the engine's objects, so
    // that it is dropped as a whole instead of collider by collider as they
    // are destroyed.
    auto physics = std::make_shared<ss::PhysicsWorld>(e);
    e.add_system(physics.get());
    rt->teardown.push_back([physics]() mutable { physics.reset(); });
    // Animation controllers (animate phase) and the camera brain (late phase)
    // go in the teardown, while the engine they detach from still exists.
    // Tweens run in the animate phase before the controllers.
    auto tweens = std::make_shared<ss::TweenSystem>(e);
    auto anim = std::make_shared<ss::AnimSystem>(e);
    auto brain = std::make_shared<ss::CameraBrain>(e);
    rt->teardown.push_back([tweens, anim, brain]() mutable { brain.reset(); anim.reset(); tweens.reset(); });
    // Audio: the output device (the null driver when headless) with the clips
    // of assets/sounds, each synthesized when it is first played (most runs
    // play few of them); owned by the runtime, so it outlives the engine's
    // sources.
    if (opt.sound) {
        ss::AudioDevice* audio = rt->own(opt.audio ? std::make_shared<ss::AudioDevice>(*opt.audio)
                                                   : std::shared_ptr<ss::AudioDevice>(ss::AudioDevice::open_output(opt.headless)));
        for (const std::string& err : audio->load_clips((std::filesystem::path(ctx.assets) / "sounds").string(),
                                                        opt.audio ? ss::ClipLoad::Now : ss::ClipLoad::FirstPlay))
            spdlog::error("{}", err);
        audio->set_master_gain(game::kMixGain);
        e.set_service<ss::AudioDevice>(audio);
        rt->audio = audio;
    }
    // Saved progress: the store in the save folder (in memory, with a warning,
    // when there is none), and the first-run initialisation of a store that
    // has never been used, before the first scene.
    // One game per save: a second one is refused, naming the first.
    ss::StoreDef store_def{opt.memory_store ? std::string() : ctx.save_dir.empty() ? ss::default_save_dir() : ctx.save_dir};
    store_def.exclusive = true;
    ss::Store* store = rt->own(std::make_shared<ss::Store>(store_def));
    if (!store->held_by().empty())
        throw std::runtime_error(store->open_problem() + "; close that game first, or give another --save-dir");
    e.set_service<ss::Store>(store);
    rt->store = store;
    if (opt.first_run) game::progress::init_at_start(*store);
    // Advertising: the simulated service (cards the player sees and closes);
    // `--ads off` makes every request unavailable; `--ads-interval` and
    // `--ads-after-levels` set the pace of the full-screen ones.
    if (opt.recording_ads) {
        ss::RecordingAds* ads = rt->own(std::make_shared<ss::RecordingAds>(&e));
        e.set_service<ss::Ads>(ads);
        rt->recorded_ads = ads;
        e.add_system(ads);
        rt->teardown.push_back([&e, ads] { e.remove_system(ads); });
    } else {
        ss::SimulatedAdsDef ads_def;
        ads_def.available = ctx.ads;
        ss::set_ads_interval(ads_def, ctx.ads_interval);
        ads_def.levels_before_first = ctx.ads_after_levels;
        ss::SimulatedAds* ads = rt->own(std::make_shared<ss::SimulatedAds>(ads_def, &e));
        e.set_service<ss::Ads>(ads);
        rt->ads = ads;
        e.add_system(ads);
        rt->teardown.push_back([&e, ads] { e.remove_system(ads); });
    }
    // Materials by name, for the renderer and the cosmetics.
    ss::MaterialLibrary* materials = rt->own(std::make_shared<ss::MaterialLibrary>());
    // materials.json, then the further sets in assets/materials/ (skins and
    // map themes), in file-name order.
    std::vector<std::string> material_files{(std::filesystem::path(ctx.assets) / "materials.json").string()};
    const std::filesystem::path more = std::filesystem::path(ctx.assets) / "materials";
    if (std::filesystem::is_directory(more)) {
        std::vector<std::string> found;
        for (const auto& f : std::filesystem::directory_iterator(more))
            if (f.path().extension() == ".json") found.push_back(f.path().string());
        std::sort(found.begin(), found.end());
        material_files.insert(material_files.end(), found.begin(), found.end());
    }
    for (const std::string& file : material_files)
        for (const std::string& err : ss::load_materials(*materials, file)) spdlog::error("{}", err);
    e.set_service<ss::MaterialLibrary>(materials);
    // The UI: canvases, pointer capture and the quads the renderer draws.
    ss::ui::UiDef ui_def;
    ui_def.image_dir = (std::filesystem::path(ctx.assets) / "images").string();
    auto ui = std::make_shared<ss::ui::UiSystem>(e, ui_def);
    if (ctx.safe_area.size() == 4)
        ui->set_safe_area({ctx.safe_area[0], ctx.safe_area[2], ctx.safe_area[1], ctx.safe_area[3]});
    rt->ui = ui.get();
    rt->teardown.push_back([ui]() mutable { ui.reset(); });
    if (!opt.layouts) return rt;
    e.set_scene_loader(rt->own(std::make_shared<ss::layout::SceneLoaderFromLayouts>()));
    e.load_scene_list(opt.scene_list.empty() ? (std::filesystem::path(ctx.assets) / "scenes.json").string() : opt.scene_list);
    return rt;
}

ss::Engine& engine_of(Runtime& rt) { return rt.engine; }

}  // namespace app
