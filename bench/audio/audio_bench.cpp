// Audio costs at start-up and per frame: synthesizing the game's sound set
// from assets/sounds, and mixing a frame with every sound playing.
#include "engine/audio/device.h"
#include "engine/audio/synth.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const std::string kSounds = std::string(SLIDESTACK_SOURCE_DIR) + "/assets/sounds";

void BM_SynthesizeSoundSet(benchmark::State& state) {
    for (auto _ : state) {
        ss::SoundDirLoad load = ss::load_sound_dir(kSounds);
        benchmark::DoNotOptimize(load.clips.data());
    }
}
BENCHMARK(BM_SynthesizeSoundSet)->Unit(benchmark::kMillisecond);

// One 20 ms frame of the loopback mix with all eight sounds playing.
void BM_MixFrameOfEightSounds(benchmark::State& state) {
    ss::AudioDef cfg;
    cfg.loopback = true;
    ss::AudioDevice dev(cfg);
    dev.load_clips(kSounds);
    std::vector<ss::SourceHandle> sources;
    for (const std::string& name : dev.clip_names()) sources.push_back(dev.create_source({name, 1.0f, 1.0f, true}));
    for (ss::SourceHandle s : sources) dev.play(s);
    std::vector<float> out(882 * 2);
    for (auto _ : state) {
        dev.render(out.data(), 882);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixFrameOfEightSounds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
