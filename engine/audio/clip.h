// Audio clips: named mono 16-bit PCM sounds, and WAV output.
//
// A Clip owns its samples. The audio device copies them into its own buffers
// when a clip is added (AudioDevice::add_clip), so a Clip can be dropped after
// that. Clips of the game are not stored as recordings: they are synthesized
// from short text descriptions (engine/audio/synth.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ss {

struct Clip {
    std::string name;
    int rate = 44100;               // samples per second
    std::vector<int16_t> samples;   // mono
    std::string about;              // one line on what the sound is for (may be empty)
    std::string source;             // file it came from (may be empty)

    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
    // Loudest sample as a fraction of full scale, 0..1.
    float peak() const;
};

// Writes interleaved 16-bit PCM as a RIFF/WAVE file; throws std::runtime_error
// naming the path when the file cannot be written.
void write_wav(const std::string& path, const int16_t* interleaved, size_t frames, int channels, int rate);
// Converts float samples in -1..1 (clamped) to 16-bit PCM, rounding to nearest.
std::vector<int16_t> to_pcm16(const float* samples, size_t count);

}  // namespace ss
