#include "listen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace listen {

std::vector<float> left(const std::vector<float>& stereo, size_t from, size_t to) {
    std::vector<float> out;
    to = std::min(to, stereo.size() / 2);
    for (size_t i = from; i < to; ++i) out.push_back(stereo[2 * i]);
    return out;
}

double rms(const std::vector<float>& x) {
    if (x.empty()) return 0.0;
    double s = 0.0;
    for (float v : x) s += double(v) * v;
    return std::sqrt(s / double(x.size()));
}

double peak(const std::vector<float>& x) {
    double m = 0.0;
    for (float v : x) m = std::max(m, double(std::abs(v)));
    return m;
}

namespace {
// Power of the windowed samples at `hz` (one DFT bin at any frequency).
double power_at(const std::vector<double>& xw, int rate, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double cw = std::cos(w), sw = std::sin(w);
    double c = 1.0, s = 0.0, re = 0.0, im = 0.0;
    for (double v : xw) {
        re += v * c;
        im -= v * s;
        const double nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
    }
    return re * re + im * im;
}
std::vector<double> hann(const std::vector<float>& x) {
    const size_t n = x.size();
    std::vector<double> xw(n);
    for (size_t i = 0; i < n; ++i)
        xw[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1)));
    return xw;
}
}  // namespace

double amplitude_at(const std::vector<float>& x, int rate, double hz) {
    if (x.size() < 2) return 0.0;
    // The Hann window's sum is n/2; a sine of amplitude A gives |X| = A n/4.
    return 4.0 * std::sqrt(power_at(hann(x), rate, hz)) / double(x.size());
}

double dominant_frequency(const std::vector<float>& x, int rate, double lo, double hi) {
    const size_t n = x.size();
    if (n < 2) return 0.0;
    const std::vector<double> xw = hann(x);
    // A coarse scan finer than the main lobe, then a narrowing search around the best.
    const double coarse = std::max(0.5, 0.25 * rate / double(n));
    double best = lo, best_p = -1.0;
    for (double f = lo; f <= hi; f += coarse) {
        const double p = power_at(xw, rate, f);
        if (p > best_p) { best_p = p; best = f; }
    }
    double a = std::max(lo, best - coarse), b = std::min(hi, best + coarse);
    // Golden-section search: the lobe is unimodal within one coarse step.
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - g * (b - a), d = a + g * (b - a);
    double pc = power_at(xw, rate, c), pd = power_at(xw, rate, d);
    while (b - a > 0.005) {
        if (pc > pd) { b = d; d = c; pd = pc; c = b - g * (b - a); pc = power_at(xw, rate, c); }
        else { a = c; c = d; pc = pd; d = a + g * (b - a); pd = power_at(xw, rate, d); }
    }
    return 0.5 * (a + b);
}

}  // namespace listen
