/*
 * Measures a clip's peak, converts float samples to 16-bit PCM and writes PCM as a WAV file. The
 * writer computes the whole header before it opens the file, so a bad format or an oversized
 * length throws without touching the path.
 */
#include "engine/audio/clip.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ss {

float Clip::peak() const {
    int m = 0;
    // Widened to int first, since -32768 has no positive counterpart in 16 bits. An empty clip
    // gives 0.
    for (int16_t s : samples) m = std::max(m, std::abs(int(s)));
    return float(m) / 32767.0f;
}

std::vector<int16_t> to_pcm16(const float* samples, size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        // Clamping before scaling keeps the result inside 16 bits: 2.0 becomes 32767 and -1.0
        // becomes -32767.
        const float v = std::clamp(samples[i], -1.0f, 1.0f);
        out[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
    }
    return out;
}

namespace {
void put_u32(unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i)); }
void put_u16(unsigned char* p, uint16_t v) { p[0] = static_cast<unsigned char>(v); p[1] = static_cast<unsigned char>(v >> 8); }
}  // namespace

void write_wav(const std::string& path, const int16_t* interleaved, size_t frames, int channels, int rate) {
    if (channels < 1 || rate < 1) throw std::invalid_argument("write_wav: bad format for " + path);
    // Counted in 64 bits so the limit check sees the true size. One second of stereo at 44100 Hz
    // is 176400 data bytes, and the RIFF size field then holds 176436.
    const uint64_t data_bytes = uint64_t(frames) * uint64_t(channels) * 2u;
    if (data_bytes > 0xFFFFFFFFull - 36u) throw std::runtime_error(path + ": too long for a WAV file");
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, uint32_t(36 + data_bytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);  // PCM
    put_u16(h + 22, uint16_t(channels));
    put_u32(h + 24, uint32_t(rate));
    put_u32(h + 28, uint32_t(rate * channels * 2));
    put_u16(h + 32, uint16_t(channels * 2));
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, uint32_t(data_bytes));

    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) throw std::runtime_error(path + ": cannot open for writing: " + std::strerror(errno));
    bool ok = std::fwrite(h, 1, sizeof h, f.get()) == sizeof h;
    // Samples are little-endian on every platform we build for.
    const size_t n = frames * size_t(channels);
    ok = ok && std::fwrite(interleaved, 2, n, f.get()) == n;
    // Closing flushes buffered data, so a full disk may show only here. The close comes first in
    // the expression so that it runs after a failed write too, and release() prevents a second
    // close.
    ok = (std::fclose(f.release()) == 0) && ok;
    if (!ok) throw std::runtime_error(path + ": write failed");
}

}  // namespace ss
