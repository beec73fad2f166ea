/*
 * Turns text descriptions of sounds into 16-bit clips. parse_sound cuts the text into lines and
 * gives voice lines to parse_voice, whose helpers check ranges and report file and line by
 * throwing SynthError. synthesize then has render_tone or render_noise add each voice into one
 * shared buffer of doubles, fades the ends, scales to the peak and converts. The renderers divide
 * by q and by frequencies without checking them, so a SoundDesc built in code must keep the ranges
 * the parser enforces. The folder functions run the same path per file and collect the errors
 * instead of stopping.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace ss {

namespace {

constexpr double kPi = std::numbers::pi;

// Gives a view into the caller's text, so it must not outlive that text. '\r' counts as blank so
// that lines ending in CRLF parse like those ending in LF; parse_sound has already cut at '\n'.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Runs of blanks count as one separator, so no empty words come out. The words are views into `s`.
// A blank line would give an empty list, and the callers read words[0] unchecked, so parse_sound
// skips such lines first.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts the text only when the number uses all of it: "1.5" passes, "1.5x" does not. `v` may
// already have been written when the result is false.
bool parse_number(std::string_view s, double& v) {
    if (s.empty()) return false;
    // from_chars takes a minus sign but no leading plus.
    if (s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan"; refusing them here lets the range checks in number()
    // and pitch() rely on plain comparisons, which a NaN would slip through.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}

// Holds the file name by reference, so it must stay within the scope of that string; parse_sound
// makes a new one per line. fail() never returns, which lets callers use the checked value right
// after it.
struct Where {
    const std::string& file;
    int line;
    [[noreturn]] void fail(const std::string& msg) const {
        throw SynthError(file + ":" + std::to_string(line) + ": " + msg);
    }
};

// Both bounds are allowed values. With gain=11 the message reads "gain: 11 is out of range (0 to
// 10)", after the file and line that fail() puts in front.
double number(const Where& w, std::string_view key, std::string_view text, double lo, double hi) {
    double v = 0;
    if (!parse_number(text, v)) w.fail(std::string(key) + ": '" + std::string(text) + "' is not a number");
    if (v < lo || v > hi) {
        std::ostringstream m;
        m << key << ": " << v << " is out of range (" << lo << " to " << hi << ")";
        w.fail(m.str());
    }
    return v;
}

// The range is checked after note names are converted, so a valid note can still be refused: A-1
// is 13.75 Hz and lies below 20.
double pitch(const Where& w, std::string_view key, std::string_view text) {
    double hz = 0;
    if (!parse_pitch(text, hz)) w.fail(std::string(key) + ": '" + std::string(text) + "' is neither a frequency in Hz nor a note name like A4 or C#5");
    if (hz < 20.0 || hz > 20000.0) w.fail(std::string(key) + ": " + std::string(text) + " is outside the audible range 20 to 20000 Hz");
    return hz;
}

// Reads comma-separated items of the form RATIO or RATIO:AMP. "1,2:0.5" gives ratio 1 with the
// default amplitude 1, then ratio 2 with amplitude 0.5.
std::vector<Partial> parse_partials(const Where& w, std::string_view text) {
    std::vector<Partial> out;
    size_t i = 0;
    // The `<=` gives one more turn after a trailing comma, so "1,2," yields an empty last item
    // that number() rejects instead of dropping it silently.
    while (i <= text.size()) {
        size_t j = text.find(',', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view item = text.substr(i, j - i);
        const size_t colon = item.find(':');
        Partial p;
        if (colon == std::string_view::npos) {
            p.ratio = number(w, "partials", item, 0.01, 64.0);
        } else {
            p.ratio = number(w, "partials", item.substr(0, colon), 0.01, 64.0);
            p.amp = number(w, "partials", item.substr(colon + 1), 0.0, 10.0);
        }
        out.push_back(p);
        i = j + 1;
    }
    if (out.empty()) w.fail("partials: empty list");
    return out;
}

// Reads the KEY=VALUE words after the voice type in any order; a repeated key overwrites the
// earlier value. Branches that test v.noise make the keys of the other voice type fall through to
// the unknown-key error.
VoiceDesc parse_voice(const Where& w, const std::vector<std::string_view>& words) {
    VoiceDesc v;
    v.line = w.line;
    v.noise = words[0] == "noise";
    bool decay_set = false, sustain_set = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const size_t eq = word.find('=');
        // "=5" is refused here for its missing key, while "dur=" passes and fails later, when its
        // empty value is not a number.
        if (eq == std::string_view::npos || eq == 0) w.fail("expected KEY=VALUE, found '" + std::string(word) + "'");
        const std::string_view key = word.substr(0, eq);
        const std::string_view val = word.substr(eq + 1);
        // The minimum attack and release give each parsed voice a short ramp at both ends instead
        // of a jump, which would be heard as a click.
        if (key == "at") v.at = number(w, key, val, 0.0, 30.0);
        else if (key == "dur") v.dur = number(w, key, val, 0.0, 30.0);
        else if (key == "gain") v.gain = number(w, key, val, 0.0, 10.0);
        else if (key == "attack") v.attack = number(w, key, val, 0.001, 30.0);
        else if (key == "decay") { v.decay = number(w, key, val, 0.0, 30.0); decay_set = true; }
        else if (key == "sustain") { v.sustain = number(w, key, val, 0.0, 1.0); sustain_set = true; }
        else if (key == "release") v.release = number(w, key, val, 0.002, 30.0);
        else if (key == "glide") v.glide = number(w, key, val, 0.0, 30.0);
        else if (!v.noise && key == "freq") v.freq = pitch(w, key, val);
        else if (!v.noise && key == "to") v.to = pitch(w, key, val);
        else if (!v.noise && key == "wave") {
            if (val == "sine") v.wave = Wave::Sine;
            else if (val == "triangle") v.wave = Wave::Triangle;
            else if (val == "square") v.wave = Wave::Square;
            else if (val == "saw") v.wave = Wave::Saw;
            else w.fail("wave: '" + std::string(val) + "' is not one of sine, triangle, square, saw");
        } else if (!v.noise && key == "partials") v.partials = parse_partials(w, val);
        else if (!v.noise && key == "damp") v.damp = number(w, key, val, 0.0, 1000.0);
        else if (v.noise && key == "filter") {
            if (val == "none") v.filter = NoiseFilter::None;
            else if (val == "lowpass") v.filter = NoiseFilter::Lowpass;
            else if (val == "highpass") v.filter = NoiseFilter::Highpass;
            else if (val == "bandpass") v.filter = NoiseFilter::Bandpass;
            else w.fail("filter: '" + std::string(val) + "' is not one of none, lowpass, highpass, bandpass");
        } else if (v.noise && key == "cutoff") v.cutoff = pitch(w, key, val);
        else if (v.noise && key == "to") v.to = pitch(w, key, val);
        else if (v.noise && key == "q") v.q = number(w, key, val, 0.1, 50.0);
        else if (v.noise && key == "seed") v.seed = uint32_t(number(w, key, val, 1.0, 4294967295.0));
        else {
            const char* known = v.noise ? "at, dur, gain, attack, decay, sustain, release, filter, cutoff, to, glide, q, seed"
                                        : "at, dur, gain, attack, decay, sustain, release, freq, to, glide, wave, partials, damp";
            w.fail(std::string("unknown key '") + std::string(key) + "' for " + std::string(words[0]) + " (known: " + known + ")");
        }
    }
    // These checks wait until the whole line is read because keys come in any order. A decay given
    // without a sustain falls to silence.
    if (decay_set && !sustain_set) v.sustain = 0.0;
    // Without a decay the envelope holds at 1, so a lower sustain would have no effect; the line
    // is refused rather than ignored.
    if (!decay_set && sustain_set && v.sustain < 1.0) w.fail("sustain: needs a decay time to fall to it");
    // The key itself accepts 0, so dur=0 gets this far and is caught here.
    if (v.dur <= 0.0) w.fail("dur: a voice needs a duration above 0");
    // For noise, `to` moves only the filter's cutoff, so it would do nothing with no filter.
    if (v.noise && v.to > 0.0 && v.filter == NoiseFilter::None) w.fail("to: a cutoff sweep needs a filter");
    if (v.seed == 0) v.seed = 0x9E3779B9u ^ uint32_t(w.line * 2654435761u);
    return v;
}

// The envelope of a voice at `t` seconds after its note-on.
double envelope(const VoiceDesc& v, double t) {
    // The level while the note is held, `u` seconds in. It is a separate step because the release
    // needs this level at v.dur as its starting point.
    auto held = [&](double u) {
        if (u < v.attack) return 0.5 - 0.5 * std::cos(kPi * u / v.attack);
        if (v.decay <= 0.0) return 1.0;
        // exp(-4.6) ~ 1%: the fall has all but reached the sustain level after `decay`.
        return v.sustain + (1.0 - v.sustain) * std::exp(-(u - v.attack) * 4.6 / v.decay);
    };
    if (t < 0.0) return 0.0;
    if (t < v.dur) return held(t);
    const double r = t - v.dur;
    if (r >= v.release) return 0.0;
    // Falls from whatever level the note had reached, so a release that cuts into the attack makes
    // no jump. With attack 0.1 and dur 0.05 the level is 0.5, and the release falls from there to
    // 0.
    return held(v.dur) * (0.5 + 0.5 * std::cos(kPi * r / v.release));
}

// The same envelope sample by sample: the exponential fall by one
// multiplication per sample instead of an exp() each.
class EnvelopeRun {
public:
    // Keeps a reference to the voice, which must outlive the run. step_ is the fall per sample:
    // after decay * rate samples the product is exp(-4.6), as in envelope().
    EnvelopeRun(const VoiceDesc& v, int rate) : v_(v), rate_(rate) {
        if (v.decay > 0.0) step_ = std::exp(-4.6 / (v.decay * rate));
    }
    // Must be called exactly once per sample from note-on, since the time comes from counting the
    // calls.
    double next() {
        const double t = double(i_++) / rate_;
        // fall_ is left alone during the attack, so it is still 1 at the first sample past it; the
        // fall can thus lag the exact formula by less than one sample. From v.dur on, envelope()
        // works out the release by itself.
        if (t < v_.attack || t >= v_.dur || v_.decay <= 0.0) return envelope(v_, t);
        const double level = v_.sustain + (1.0 - v_.sustain) * fall_;
        fall_ *= step_;
        return level;
    }

private:
    const VoiceDesc& v_;
    int rate_;
    size_t i_ = 0;
    double fall_ = 1.0, step_ = 1.0;
};

// Frequency (or cutoff) of a voice `t` seconds after note-on: an exponential
// glide from `from` to v.to over the glide time, then held.
double glide_value(const VoiceDesc& v, double from, double t) {
    // Equal times give equal frequency ratios, so the glide sounds even: from 440 to 880 over 1
    // second it passes 622 Hz at the middle. Needs `from` above 0, as it divides by it.
    if (v.to <= 0.0) return from;
    const double g = v.glide < 0.0 ? v.dur : v.glide;
    // Returning v.to itself keeps the value constant once the glide is over, so the renderers'
    // comparison with the last value stops their recomputing.
    if (g <= 0.0 || t >= g) return v.to;
    return from * std::pow(v.to / from, std::max(0.0, t) / g);
}

// Weight of a harmonic at `hz`: full up to 9 kHz, fading out by 13 kHz, and
// never above 0.45 of the sample rate, so the waveforms stay free of aliasing.
double band_weight(double hz, int rate) {
    // At 44100 the limits are 13000 and 9000 Hz. At 8000 the rate decides: the top is 3600 and the
    // knee 2520.
    const double top = std::min(13000.0, 0.45 * rate);
    // The factor 0.7 keeps the knee below the top at low rates, so the fade has a width above zero
    // to divide by.
    const double knee = std::min(9000.0, 0.7 * top);
    if (hz <= knee) return 1.0;
    if (hz >= top) return 0.0;
    return 0.5 + 0.5 * std::cos(kPi * (hz - knee) / (top - knee));
}

// Fourier coefficient of harmonic n (1-based) of a waveform with unit peak.
double harmonic_amp(Wave w, int n) {
    switch (w) {
        case Wave::Sine: return n == 1 ? 1.0 : 0.0;
        // Odd harmonics only, with alternating signs: n = 1 gives 0.811, n = 3 gives -0.090, n = 5
        // is positive again. The signs shape the peaks; without them the sum is not a triangle.
        case Wave::Triangle: return n % 2 ? ((n / 2) % 2 ? -1.0 : 1.0) * 8.0 / (kPi * kPi * n * n) : 0.0;
        case Wave::Square: return n % 2 ? 4.0 / (kPi * n) : 0.0;
        case Wave::Saw: return (n % 2 ? 2.0 : -2.0) / (kPi * n);
    }
    return 0.0;
}

// Band-limited harmonic weights of one partial at `hz`: coef[n] is the
// amplitude of harmonic n (0 above the band), `count` the highest one.
struct Harmonics {
    // Index 0 is unused so that n indexes directly, which makes 63 the highest harmonic that fits.
    double coef[64] = {};
    int count = 0;
    void set(Wave w, double hz, int rate) {
        const double top = std::min(13000.0, 0.45 * rate);
        // At 440 Hz and rate 44100, 13000 / 440 gives 29 harmonics. Below about 206 Hz the limit
        // of 63 takes over. Entries past `count` can hold values from an earlier frequency, so
        // readers must stop at `count`.
        count = std::min(63, int(top / hz));
        for (int n = 1; n <= count; ++n) coef[n] = harmonic_amp(w, n) * band_weight(hz * n, rate);
    }
};

// One sample of a band-limited waveform whose phase has cosine `c` and sine
// `s`: the sum of its harmonics, sin(n ph) by recurrence (triangle and square
// have odd harmonics only, stepped two at a time).
double wave_sample(Wave w, const Harmonics& h, double c, double s) {
    // render_tone does not fill `h` for sines, so it must not be read here.
    if (w == Wave::Sine) return s;
    const int step = w == Wave::Saw ? 1 : 2;
    // x(n + step) = 2 cos(step ph) x(n) - x(n - step), with x(n) = sin(n ph)
    const double k = step == 1 ? 2.0 * c : 2.0 * (2.0 * c * c - 1.0);
    // The recurrence needs the term one step before n = 1: sin(0) = 0 for single steps, sin(-ph) =
    // -s for double ones.
    double prev = step == 1 ? 0.0 : -s;
    double cur = s;
    double sum = 0.0;
    for (int n = 1; n <= h.count; n += step) {
        sum += h.coef[n] * cur;
        const double next = k * cur - prev;
        prev = cur;
        cur = next;
    }
    return sum;
}

// Adds the voice to `out` and never grows it; samples past the end of the buffer are dropped,
// which is how a set length cuts a voice short.
void render_tone(const VoiceDesc& v, int rate, std::vector<double>& out) {
    const size_t first = size_t(std::llround(v.at * rate));
    const size_t last = size_t(std::ceil(v.end() * rate));
    // One rotating phasor per partial; its step and harmonic weights are
    // recomputed only while the frequency glides, and it is renormalised now
    // and then against rounding drift.
    struct Osc {
        // hz starts at -1, which no real frequency equals, so the first sample always sets up the
        // step and the weights.
        double c = 1.0, s = 0.0, step_c = 1.0, step_s = 0.0, hz = -1.0, amp = 0.0, damp = 1.0, damp_step = 1.0;
        Harmonics h;
    };
    std::vector<Osc> osc(v.partials.size());
    // With damp 2, a partial of ratio 3 falls by exp(-4), to about 2%, in one second. Partials of
    // ratio 1 or less keep a factor of 1.
    for (size_t k = 0; k < osc.size(); ++k)
        if (v.damp > 0.0 && v.partials[k].ratio > 1.0) osc[k].damp_step = std::exp(-v.damp * (v.partials[k].ratio - 1.0) / rate);
    EnvelopeRun env_run(v, rate);
    for (size_t i = 0; first + i < last && first + i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double env = env_run.next();
        const double f = glide_value(v, v.freq, t);
        double sum = 0.0;
        for (size_t k = 0; k < osc.size(); ++k) {
            Osc& o = osc[k];
            const double hz = f * v.partials[k].ratio;
            // An exact comparison is enough: a steady voice computes the same product each time,
            // so the sines and cosines run once per partial.
            if (hz != o.hz) {
                o.hz = hz;
                o.step_c = std::cos(2.0 * kPi * hz / rate);
                o.step_s = std::sin(2.0 * kPi * hz / rate);
                o.amp = v.partials[k].amp * band_weight(hz, rate);
                if (v.wave != Wave::Sine) o.h.set(v.wave, hz, rate);
            }
            // A partial whose base frequency is above the band has amp 0 and skips the sum, yet
            // its phasor keeps turning below, so a glide can bring it back without a phase jump.
            if (o.amp > 0.0) sum += o.amp * o.damp * wave_sample(v.wave, o.h, o.c, o.s);
            // Turns the phasor by the angle-sum formulas. The new cosine waits in a local because
            // the sine update still needs the old one. The sample was taken before the turn, so a
            // voice starts at phase 0.
            const double c = o.c * o.step_c - o.s * o.step_s;
            o.s = o.s * o.step_c + o.c * o.step_s;
            o.c = c;
            o.damp *= o.damp_step;
            if ((i & 1023) == 1023) {
                const double m = 1.0 / std::sqrt(o.c * o.c + o.s * o.s);
                o.c *= m;
                o.s *= m;
            }
        }
        out[first + i] += v.gain * env * sum;
    }
}

void render_noise(const VoiceDesc& v, int rate, std::vector<double>& out) {
    const size_t first = size_t(std::llround(v.at * rate));
    const size_t last = size_t(std::ceil(v.end() * rate));
    uint32_t x = v.seed;
    double ic1 = 0.0, ic2 = 0.0;  // filter state (trapezoidal state-variable filter)
    // The filter's damping: a higher q gives a smaller k and a sharper resonance. Scaling the band
    // output by k below keeps its gain at the cutoff at 1 for any q.
    const double k = 1.0 / v.q;
    double last_fc = -1.0, g = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    EnvelopeRun env_run(v, rate);
    for (size_t i = 0; first + i < last && first + i < out.size(); ++i) {
        const double t = double(i) / rate;
        // Xorshift generator: a state of 0 would stay 0 and give constant output, so the seed must
        // not be 0. The nonzero 32-bit states map to values strictly between -1 and 1.
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        const double white = double(x) / 2147483648.0 - 1.0;
        double s = white;
        if (v.filter != NoiseFilter::None) {
            // tan() below grows without limit as the cutoff nears half the rate, so the cutoff
            // stops at 0.45 of it: 20000 Hz at rate 22050 becomes 9922.5.
            const double fc = std::clamp(glide_value(v, v.cutoff, t), 20.0, 0.45 * rate);
            if (fc != last_fc) {
                last_fc = fc;
                g = std::tan(kPi * fc / rate);
                a1 = 1.0 / (1.0 + g * (g + k));
                a2 = g * a1;
                a3 = g * a2;
            }
            // v1 (band) and v2 (low) must both be computed from the old ic1 and ic2 before either
            // state is updated.
            const double v3 = white - ic2;
            const double v1 = a1 * ic1 + a2 * v3;
            const double v2 = ic2 + a2 * ic1 + a3 * v3;
            ic1 = 2.0 * v1 - ic1;
            ic2 = 2.0 * v2 - ic2;
            if (v.filter == NoiseFilter::Lowpass) s = v2;
            else if (v.filter == NoiseFilter::Bandpass) s = k * v1;
            else s = white - k * v1 - v2;
        }
        out[first + i] += v.gain * env_run.next() * s;
    }
}

}  // namespace

// Tries a plain number first, then a capital letter, an optional '#' or 'b', and an octave from -1
// to 9. `hz` may have been changed even when the result is false.
bool parse_pitch(std::string_view text, double& hz) {
    if (parse_number(text, hz)) return true;
    if (text.size() < 2) return false;
    // Semitones above C, because octave numbers change at C and not at A.
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = text[0];
    if (letter < 'A' || letter > 'G') return false;
    int semi = semis[letter - 'A'];
    size_t i = 1;
    if (text[i] == '#') { ++semi; ++i; }
    else if (text[i] == 'b') { --semi; ++i; }
    int octave = 0;
    auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), octave);
    if (ec != std::errc() || p != text.data() + text.size() || i == text.size() || octave < -1 || octave > 9) return false;
    // A4 gives 12 * 5 + 9 = 69, hence 440 Hz. An accidental may cross the octave: Cb4 gives 59,
    // the same pitch as B3.
    const int midi = 12 * (octave + 1) + semi;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// Settings and voices may come in any order, and a repeated setting overwrites the earlier one.
// The first error ends the parse by throwing.
SoundDesc parse_sound(std::string_view text, const std::string& file) {
    SoundDesc d;
    bool about_seen = false;
    int line_no = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line_no;
        const Where w{file, line_no};
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) {
            // Only a comment alone on its line can become the description; one after a setting
            // does not count, and a bare '#' leaves the search open for the next.
            if (!about_seen && trim(line.substr(0, hash)).empty()) {
                d.about = std::string(trim(line.substr(hash + 1)));
                about_seen = !d.about.empty();
            }
            line = line.substr(0, hash);
        }
        line = trim(line);
        if (line.empty()) continue;
        const auto words = split_words(line);
        const std::string_view key = words[0];
        if (key == "tone" || key == "noise") {
            d.voices.push_back(parse_voice(w, words));
            continue;
        }
        const size_t want = key == "fade" ? 3 : 2;
        // The name is checked before the number of values, so a misspelt setting is reported as
        // unknown rather than as having the wrong count.
        if (key != "rate" && key != "length" && key != "peak" && key != "fade")
            w.fail("unknown setting '" + std::string(key) + "' (known: rate, length, peak, fade, tone, noise)");
        if (words.size() != want) w.fail(std::string(key) + ": expected " + std::to_string(want - 1) + " value(s)");
        if (key == "rate") d.rate = int(number(w, key, words[1], 8000, 96000));
        else if (key == "length") d.length = number(w, key, words[1], 0.01, 30.0);
        else if (key == "peak") d.peak = number(w, key, words[1], 0.01, 1.0);
        else {
            d.fade_in = number(w, key, words[1], 0.001, 1.0);
            d.fade_out = number(w, key, words[2], 0.001, 1.0);
        }
    }
    if (d.voices.empty()) throw SynthError(file + ": no tone or noise voices");
    return d;
}

Clip synthesize(const SoundDesc& d, std::string name, const std::string& file) {
    double end = d.length;
    // With no length set, the clip runs to the latest end of a voice, release included.
    if (end <= 0.0)
        for (const VoiceDesc& v : d.voices) end = std::max(end, v.end());
    // At least one sample, so the loops below have something to work on. Rounding up keeps the
    // last partial sample.
    const size_t n = std::max<size_t>(1, size_t(std::ceil(end * d.rate)));
    std::vector<double> mix(n, 0.0);
    for (const VoiceDesc& v : d.voices) {
        if (v.noise) render_noise(v, d.rate, mix);
        else render_tone(v, d.rate, mix);
    }
    // Fades over the clip's ends, so it starts and ends at silence even when
    // `length` cuts a voice short.
    const size_t fin = std::min(n, size_t(std::ceil(d.fade_in * d.rate)));
    // Each fade is limited to the clip's size. In a very short clip the two overlap and their
    // factors multiply.
    const size_t fout = std::min(n, size_t(std::ceil(d.fade_out * d.rate)));
    for (size_t i = 0; i < fin; ++i) mix[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(fin));
    for (size_t i = 0; i < fout; ++i) mix[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(fout));

    // Measured after the fades, so the loudest sample that remains is the one that reaches d.peak.
    double top = 0.0;
    for (double s : mix) top = std::max(top, std::abs(s));
    // Also keeps the division below away from zero; voices with gain=0 end here.
    if (top < 1e-9) throw SynthError((file.empty() ? name : file) + ": the description gives only silence");
    const double scale = d.peak / top;
    Clip c;
    c.name = std::move(name);
    c.rate = d.rate;
    c.about = d.about;
    c.source = file;
    c.samples.resize(n);
    for (size_t i = 0; i < n; ++i)
        c.samples[i] = static_cast<int16_t>(std::lrint(std::clamp(mix[i] * scale, -1.0, 1.0) * 32767.0));
    return c;
}

namespace {
// Failing with SynthError lets the folder loops record an unreadable file like a badly written
// one. An empty file gives empty text, which parse_sound refuses for having no voices.
std::string read_sound_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SynthError(path + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The *.sound files of a folder in name order; false (with the error) when
// the folder cannot be listed.
bool list_sound_files(const std::string& dir, std::vector<std::filesystem::path>& files, std::vector<std::string>& errors) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".sound") files.push_back(it->path());
    if (ec) {
        errors.push_back(dir + ": cannot list the sound folder: " + ec.message());
        return false;
    }
    // The directory iterator gives no fixed order, so sorting is what makes the results the same
    // on each machine.
    std::sort(files.begin(), files.end());
    return true;
}
}  // namespace

Clip load_sound_file(const std::string& path) {
    return synthesize(parse_sound(read_sound_file(path), path), std::filesystem::path(path).stem().string(), path);
}

SoundDirParse parse_sound_dir(const std::string& dir) {
    SoundDirParse out;
    std::vector<std::filesystem::path> files;
    if (!list_sound_files(dir, files, out.errors)) return out;
    for (const auto& f : files) {
        // Just SynthError is caught: one bad description costs one file, while other exceptions,
        // such as running out of memory, end the whole call.
        try {
            const std::string path = f.string();
            out.sounds.push_back({f.stem().string(), path, parse_sound(read_sound_file(path), path)});
        } catch (const SynthError& e) {
            out.errors.push_back(e.what());
        }
    }
    return out;
}

// Renders as well as parses, so a description that gives only silence is an error here, though
// parse_sound_dir accepts it.
SoundDirLoad load_sound_dir(const std::string& dir) {
    SoundDirLoad out;
    std::vector<std::filesystem::path> files;
    if (!list_sound_files(dir, files, out.errors)) return out;
    for (const auto& f : files) {
        try {
            out.clips.push_back(load_sound_file(f.string()));
        } catch (const SynthError& e) {
            out.errors.push_back(e.what());
        }
    }
    return out;
}

}  // namespace ss
