// The running game: the engine with every service the game's components use.
// Services are created here, in dependency order, and torn down in reverse.
#pragma once

#include "app/context.h"
#include "engine/core/engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace ss {
class AudioDevice;
class RecordingAds;
class SimulatedAds;
class Store;
namespace ui { class UiSystem; }
}  // namespace ss

namespace app {

struct Runtime {
    explicit Runtime(ss::EngineDef cfg) : engine(cfg) {}
    ~Runtime();
    // Owned services, destroyed in reverse order of creation, before the engine's objects.
    std::vector<std::function<void()>> teardown;
    std::vector<std::shared_ptr<void>> owned;
    ss::Engine engine;
    // The services make_runtime set up (owned above), for tests and tools.
    ss::AudioDevice* audio = nullptr;
    ss::Store* store = nullptr;
    ss::SimulatedAds* ads = nullptr;
    ss::RecordingAds* recorded_ads = nullptr;  // RuntimeOptions::recording_ads
    ss::ui::UiSystem* ui = nullptr;

    template <class S> S* own(std::shared_ptr<S> s) { owned.push_back(s); return s.get(); }
};

}  // namespace app
