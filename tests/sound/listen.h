// Helpers that listen to rendered audio: loudness and the dominant frequency
// of a stretch of samples.
#pragma once

#include <cstddef>
#include <vector>

namespace listen {

// The left channel of interleaved stereo frames [from, to).
std::vector<float> left(const std::vector<float>& stereo, size_t from, size_t to);
// Root mean square of a stretch of mono samples.
double rms(const std::vector<float>& mono);
double peak(const std::vector<float>& mono);
// Amplitude of the component at `hz` (a full-scale sine gives 1).
double amplitude_at(const std::vector<float>& mono, int rate, double hz);
// Frequency in Hz, between lo and hi, where a Hann-windowed spectrum of the
// samples is strongest; located to a small fraction of a Hz.
double dominant_frequency(const std::vector<float>& mono, int rate, double lo, double hi);

}  // namespace listen
