// Playing a placed level by swipes, headless, with the real components:
// what `slidestack play` and the level-play scenario tests use.
//
// The driver feeds each swipe as a real pointer drag (press, a move of 200
// pixels, release, on three frames) through a ScriptedInput, so the swipe
// goes through SwipeControl like a finger's, and then runs frames until the
// character stands still again: no slide, automatic chain or hole under way
// and its body at rest. A level that ends (won or lost) is then run on for
// `settle_seconds`, so that the delayed panels and effects happen, and no
// later swipe is fed. A swipe after which the character never comes to rest
// (running off past the end of the road) stops waiting after
// `max_seconds_per_swipe`.
//
// Sounds are recorded from the audio device's play requests (by the sound
// manager's names). The player asks for the win or lose panel at every fixed
// step that begins with the level won or lost: the driver counts those steps
// (through Engine::on_phase, chained to any observer already set) and reads
// which panels the in-game screen controller shows at the end.
// The engine must run in fixed-dt mode (EngineDef::fixed_frame) so that a
// run repeats exactly; the fixed step is the game's only clock, so the same
// swipes give the same outcome at any frame rate.
#pragma once

#include "engine/core/engine.h"
#include "game/levels/level_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ss { class ScriptedInput; }

namespace game {

class PlayerControl;
class ManageUi;

struct PlayReport {
    std::string outcome;                    // "won", "lost" or "playing"
    ss::vec3 position{0.0f};                // the player object's world position
    std::optional<level::GridPos> cell;     // the grid cell it stands on the centre of, if any
    int first_grid_line = 0;                // file line of grid row 0 (for cell lines)
    int stack = 0;                          // cubes on the stack
    int cubes_collected = 0;                // count_cube
    int gaps_filled = 0;                    // "fill" and "fillwin" gaps filled
    float scorecoin = 0.0f;                 // stored "scorecoin"
    int32_t coin = 0;                       // stored "coin"
    std::vector<std::string> sounds;        // sound names, in the order played
    std::vector<std::string> panels;        // "win", "lose": requested at least once, in order of the first request
    std::vector<std::string> shown;         // "win", "lose": the panels on screen at the end
    int win_requests = 0, lose_requests = 0;  // fixed steps that asked for the win / lose panel
    int swipes_given = 0, swipes_fed = 0;   // fed: stops at the end of the level
    uint64_t frames = 0;                    // frames simulated

    // FNV-1a (64 bits) of everything above except the frame count and the
    // request counts, with the position at millimetre precision: equal runs
    // at any frame rate give the same hash.
    uint64_t state_hash() const;
};

struct PlayDriverOptions {
    float settle_seconds = 4.0f;          // run on after the level ends
    float max_seconds_per_swipe = 60.0f;  // give up waiting for rest
    float start_seconds = 0.1f;           // frames before the first swipe (first-frame steps)
};

class PlayDriver {
public:
    // `input` must be the engine's input source; `dt` the seconds per frame.
    PlayDriver(ss::Engine& e, ss::ScriptedInput& input, float dt, PlayDriverOptions opt = {});
    ~PlayDriver();
    PlayDriver(const PlayDriver&) = delete;
    PlayDriver& operator=(const PlayDriver&) = delete;

    // Runs the start-up frames (first-frame steps of the placed level).
    void start();
    // Queues a drag for `dir` (a unit world axis) starting at the next frame,
    // and runs its three frames; does not wait for the slide.
    void drag(ss::vec3 dir);
    // drag() and then waits as described above; false when the level had already ended.
    bool swipe(ss::vec3 dir);
    void play(const std::vector<ss::vec3>& swipes);
    void run_frames(int n);
    void run_seconds(float s);

    bool ended() const;     // won or lost
    bool standing() const;  // no slide under way and the body at rest
    PlayerControl& player() const;
    PlayReport report(const level::LevelFile* lv = nullptr) const;
    const std::vector<std::string>& sounds() const { return sounds_; }

private:
    void frame();
    void note_fixed_step();
    ss::Engine& e_;
    ss::ScriptedInput& input_;
    float dt_;
    PlayDriverOptions opt_;
    uint64_t frames_ = 0;
    int given_ = 0, fed_ = 0;
    std::vector<std::string> sounds_;
    std::vector<std::string> panels_;
    bool hooked_ = false;
    int win_requests_ = 0, lose_requests_ = 0;
    std::function<void(ss::Phase)> previous_on_phase_;
};

// Parses "R U L D" (letters or words, any case, separated by spaces or
// commas) into directions; on a bad token returns nullopt and sets `bad`.
std::optional<std::vector<ss::vec3>> parse_swipes(const std::string& text, std::string& bad);

// The report as readable lines, or as one JSON object (see docs/play.md).
std::string report_text(const PlayReport& r);
std::string report_json(const PlayReport& r);

}  // namespace game
