// Sound synthesis from text descriptions (the format is in docs/sounds.md).
//
// A description lists a few header settings (rate, length, peak, fade) and one
// line per voice: a `tone` (a band-limited waveform with optional partials and
// a pitch glide) or a `noise` (filtered white noise with an optional cutoff
// sweep), each with its own start time and envelope. The voices are mixed,
// the mix is scaled to the requested peak, the clip's two ends are faded so
// that it starts and ends at silence, and the result is 16-bit PCM.
//
// Synthesis is deterministic: the same text gives the same samples on every
// machine that rounds doubles the IEEE way.
#pragma once

#include "engine/audio/clip.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ss {

// A bad description: "file:line: message".
class SynthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Triangle, Square, Saw };
enum class NoiseFilter { None, Lowpass, Highpass, Bandpass };

struct Partial {
    double ratio = 1.0;  // frequency relative to the voice's
    double amp = 1.0;
};

struct VoiceDesc {
    bool noise = false;
    int line = 0;            // where it was described, for messages
    double at = 0.0;         // start, seconds from the clip's start
    double dur = 0.1;        // seconds from note-on to the start of the release
    double gain = 1.0;
    // Envelope: raised-cosine attack to 1, exponential fall towards `sustain`
    // reaching it after `decay` seconds (0: no fall), raised-cosine release.
    double attack = 0.005;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.01;
    // Tone.
    Wave wave = Wave::Sine;
    double freq = 440.0;     // Hz at note-on
    double to = 0.0;         // > 0: frequency (tone) or cutoff (noise) reached after `glide`
    double glide = -1.0;     // seconds; < 0: the voice's `dur`
    std::vector<Partial> partials{{1.0, 1.0}};
    double damp = 0.0;       // extra fall rate of upper partials, per second per unit of ratio above 1
    // Noise.
    NoiseFilter filter = NoiseFilter::None;
    double cutoff = 1000.0;  // Hz
    double q = 0.707;
    uint32_t seed = 0;       // 0: derived from the line number

    double end() const { return at + dur + release; }
};

struct SoundDesc {
    std::string about;        // the first comment line
    int rate = 44100;
    double length = 0.0;      // seconds; 0: up to the end of the last voice
    double peak = 0.8;        // loudest sample after scaling, 0..1
    double fade_in = 0.002;   // seconds
    double fade_out = 0.010;
    std::vector<VoiceDesc> voices;
};

// Parses a description; `file` names it in errors. Throws SynthError.
SoundDesc parse_sound(std::string_view text, const std::string& file);
// Renders a description into a clip called `name`. Throws SynthError when the
// description gives no sound at all.
Clip synthesize(const SoundDesc& desc, std::string name, const std::string& file = "");
// Reads and renders one file; the clip is named after the file's stem
// ("sounds/Coin.sound" -> "Coin"). Throws SynthError (also for unreadable files).
Clip load_sound_file(const std::string& path);

// One parsed *.sound file, not yet rendered.
struct SoundFile {
    std::string name;  // the file's stem
    std::string file;  // its path
    SoundDesc desc;
};
struct SoundDirParse {
    std::vector<SoundFile> sounds;    // in name order
    std::vector<std::string> errors;  // one line per file that failed
};
// Reads and parses every *.sound file of a folder without rendering any
// (cheap); a bad file is reported and skipped.
SoundDirParse parse_sound_dir(const std::string& dir);

struct SoundDirLoad {
    std::vector<Clip> clips;          // in name order
    std::vector<std::string> errors;  // one line per file that failed
};
// Loads every *.sound file of a folder; a bad file is reported and skipped.
SoundDirLoad load_sound_dir(const std::string& dir);

// Frequency in Hz of a note name such as "A4" (440), "C#5", "Eb3", or of a
// plain number; false when the text is neither.
bool parse_pitch(std::string_view text, double& hz);

}  // namespace ss
