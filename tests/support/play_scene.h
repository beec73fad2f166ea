// The scene around a placed level that the player needs on its first frame,
// for tests that place levels in code. The game itself comes from
// app::make_runtime (every component class, the physics world, tweens,
// animation and camera systems, materials, UI, ads) with a fresh store in
// memory left as found, no audio device and no scene list. The scene is
// built here: the managing object with its two gameplay cameras and the
// camera rig (whose controller takes the "move" trigger), the effects
// holder, the in-game screen controller (switched off: no panels) and a
// sound manager with the game's sound names (silent without a device).
#pragma once

#include "app/context.h"
#include "app/runtime.h"
#include "engine/anim/anim_controller.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "engine/store/store.h"
#include "game/feedback/sound_manager.h"
#include "game/feedback/cameras.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"

#include <memory>
#include <string>

namespace test_support {

struct PlayScene {
    PlayScene() : rt(make()), engine(rt->engine), store(*rt->store) {
        ss::Engine& e = engine;
        ss::ObjectRef rig = e.create_object("Rig");
        rig.add<ss::AnimController>()->add_trigger("move").add_state("play").add_state("finish");
        auto state = rig.add<ss::StateDrivenCamera>();
        auto first = e.create_object("First", rig).add<ss::VirtualCamera>();
        auto second = e.create_object("Finish", rig).add<ss::VirtualCamera>();
        ss::ObjectRef gm = e.create_object("GameManager");
        auto g = std::make_unique<game::GameManager>();
        g->firtCamera = first;
        g->SecCamera = second;
        g->camera = state;
        // The cosmetic lists of a level scene: the default map theme's
        // materials (the player's first frame gives them to the board).
        g->diban = {ss::MaterialRef{"default/floor"}};
        g->dinimal = {ss::MaterialRef{"default/cube"}};
        e.add_component(gm, std::move(g));
        ss::ObjectRef fx = e.create_object("Effects");
        auto ui = fx.add<game::CameraUI>();
        ui->Show_Clear = e.create_object("Clear", fx).add<ss::ParticleEffect>();
        ss::ObjectRef f1 = e.create_object("Fireworks1", fx), f2 = e.create_object("Fireworks2", fx);
        f1.set_active(false);
        f2.set_active(false);
        ui->phaohoa1 = f1.add<ss::ParticleEffect>();
        ui->phaohoa2 = f2.add<ss::ParticleEffect>();
        // The screens' panels are not built here: their controller is found
        // by the player but runs no hooks of its own.
        screens = e.create_object("Canvas").add<game::ManageUi>();
        screens->enabled = false;
        auto sm = std::make_unique<game::SoundManager>();
        for (const char* n : {"swipe", "Clear", "collect_cube", "final_win", "Coin", "button", "click", "openskin"})
            sm->sounds.push_back({n, 1.0f, ss::ClipRef{n}, 1.0f, {}});
        e.add_component(e.create_object("SoundManager"), std::move(sm));
    }

    std::unique_ptr<app::Runtime> rt;
    ss::Engine& engine;
    ss::Store& store;
    ss::Ref<game::ManageUi> screens;

private:
    static std::unique_ptr<app::Runtime> make() {
        app::Context ctx;
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        app::RuntimeOptions opt;
        opt.memory_store = true;
        opt.sound = false;
        opt.first_run = false;
        opt.layouts = false;
        return app::make_runtime(ctx, opt);
    }
};

}  // namespace test_support
