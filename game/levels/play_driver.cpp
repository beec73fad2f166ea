/*
 * Plays a level without a person at the screen: swipes become scripted touches, the engine runs
 * frame by frame with a constant dt, and the result is gathered into a PlayReport. While the
 * driver lives, its callbacks on the audio device and the engine fill the sound and panel records
 * as frames go by; report adds what the scene holds at that moment. A swipe returns once the
 * player stands, the level has ended or its time is up. parse_swipes supplies directions from
 * text, and report_text and report_json write out the report with its hash.
 */
#include "game/levels/play_driver.h"

#include "engine/audio/device.h"
#include "engine/core/input.h"
#include "engine/physics/physics.h"
#include "game/feedback/sound_manager.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_plan.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace game {

namespace {

constexpr ss::vec2 kPress{540.0f, 960.0f};  // the middle of a 1080 x 1920 screen
constexpr float kDrag = 200.0f;             // pixels: well past the dead zone

std::optional<level::GridPos> cell_at(const level::LevelFile* lv, ss::vec3 v) {
    if (!lv) return std::nullopt;
    const float c = v.x / level::kCell, r = float(lv->height - 1) - v.z / level::kCell;
    const float rc = std::round(c), rr = std::round(r);
    // Ten times looser than cell_of in level_plan.cpp, still in units of cells: this position
    // comes from a played slide, and one resting 0.0005 cells off the centre still gets its cell.
    if (std::fabs(c - rc) > 1e-3f || std::fabs(r - rr) > 1e-3f) return std::nullopt;
    if (!lv->inside(int(rc), int(rr))) return std::nullopt;
    return level::GridPos{int(rc), int(rr)};
}

// Millimetres, with -0 as 0: what the hash and the text show.
std::string mm(float v) {
    char buf[32];
    double r = std::round(double(v) * 1000.0) / 1000.0;
    // -0.0004 rounds to -0, which would print as "-0.000" and hash differently from 0; the
    // assignment drops the sign.
    if (r == 0.0) r = 0.0;
    std::snprintf(buf, sizeof buf, "%.3f", r);
    return buf;
}

std::string num(float v) {
    if (v == 0.0f) v = 0.0f;
    std::ostringstream s;
    s.precision(7);
    s << v;
    return s.str();
}

std::string join(const std::vector<std::string>& v, const char* sep) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + v[i];
    return s;
}

}  // namespace

// Two runs compare equal when their visible results do: position counts to the millimetre, and
// sounds and panels count in order. Frames, request counts and swipes_given stay out, so runs that
// differ only in those hash alike. A missing cell leaves its field empty between the bars.
uint64_t PlayReport::state_hash() const {
    std::string s = outcome + "|" + mm(position.x) + "," + mm(position.y) + "," + mm(position.z) + "|";
    if (cell) s += std::to_string(cell->col) + ":" + std::to_string(cell->row);
    s += "|" + std::to_string(stack) + "|" + std::to_string(cubes_collected) + "|" + std::to_string(gaps_filled) + "|" +
         num(scorecoin) + "|" + std::to_string(coin) + "|" + join(sounds, ",") + "|" + join(panels, ",") + "|" + join(shown, ",") + "|" +
         std::to_string(swipes_fed);
    uint64_t h = 1469598103934665603ull;
    // Read as unsigned char, a byte above 127 is not sign-extended into the upper bits of h, so
    // the hash does not depend on the platform's char. The multiplication wraps modulo 2^64 by
    // definition.
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

// Both callbacks capture this, so the driver must stay at one address, and the engine must outlive
// it. Without an audio device sounds_ just stays empty.
PlayDriver::PlayDriver(ss::Engine& e, ss::ScriptedInput& input, float dt, PlayDriverOptions opt)
    : e_(e), input_(input), dt_(dt), opt_(opt) {
    if (auto* dev = e_.service<ss::AudioDevice>()) {
        hooked_ = true;
        dev->on_play = [this](const ss::PlayEvent& ev) {
            // Sound names, as the sound manager's table gives them to clips.
            std::string name = ev.clip;
            if (SoundManager::instance.alive())
                for (const Sounds& s : SoundManager::instance->sounds)
                    if (s.clip.name == ev.clip) {
                        // The first table entry wins when several share a clip; a clip with no
                        // entry is recorded under its own name.
                        name = s.name;
                        break;
                    }
            sounds_.push_back(name);
        };
    }
    previous_on_phase_ = e_.on_phase;
    e_.on_phase = [this](ss::Phase ph) {
        if (previous_on_phase_) previous_on_phase_(ph);
        if (ph == ss::Phase::FixedStep) note_fixed_step();
    };
}

// Puts back the phase callback found at construction. Drivers that overlap on one engine must
// therefore be destroyed in reverse order, or a callback into a dead driver would be restored.
PlayDriver::~PlayDriver() {
    if (hooked_)
        if (auto* dev = e_.service<ss::AudioDevice>()) dev->on_play = nullptr;
    e_.on_phase = previous_on_phase_;
}

void PlayDriver::frame() {
    e_.frame(dt_);
    ++frames_;
}

void PlayDriver::note_fixed_step() {
    // The player asks for its panel at every fixed step that starts with the
    // level won or lost (its own fixed step runs next in this phase).
    PlayerControl* p = PlayerControl::instance.alive() ? PlayerControl::instance.get() : nullptr;
    if (!p) return;
    auto note = [&](const char* name) {
        // A name enters once, in order of first request, while the counters rise at every step: 50
        // fixed steps in the won state give 50 requests but one "win".
        if (std::find(panels_.begin(), panels_.end(), name) == panels_.end()) panels_.push_back(name);
    };
    if (p->is_win) {
        ++win_requests_;
        note("win");
    }
    if (p->is_lose) {
        ++lose_requests_;
        note("lose");
    }
}

void PlayDriver::run_frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

// The small subtraction keeps float error from adding a frame: 1 s at a dt of 0.02 may divide to
// 50.000004, which would otherwise round up to 51. A real remainder still rounds up, so 50.5 gives
// 51.
void PlayDriver::run_seconds(float s) { run_frames(int(std::ceil(s / dt_ - 1e-4f))); }

void PlayDriver::start() { run_seconds(opt_.start_seconds); }

// Precondition: the scene holds a PlayerControl, since the result is dereferenced here. The search
// covers the time when the static instance is not alive.
PlayerControl& PlayDriver::player() const {
    auto p = PlayerControl::instance;
    if (!p.alive()) p = e_.find_component<PlayerControl>();
    return *p;
}

bool PlayDriver::ended() const {
    const PlayerControl& p = player();
    return p.is_win || p.is_lose;
}

// The velocity test is needed besides the flags because a finish run-off moves the body without
// setting one. With no rigid body the flags alone decide.
bool PlayDriver::standing() const {
    PlayerControl& p = player();
    if (p.is_Moving || p.is_Moving_auto || p.hole_active || p.is_moving_to_hole) return false;
    auto rb = p.get<ss::RigidBody>();
    return !rb.alive() || rb->velocity() == ss::vec3(0.0f);
}

// Press, move and release fall on three successive frames, and exactly those three are run, so the
// touch is over on return. World z becomes screen y: up, (0, 0, 1), drags from (540, 960) to (540,
// 1160).
void PlayDriver::drag(ss::vec3 dir) {
    const uint64_t f = e_.time().frame + 1;
    const ss::vec2 to = kPress + ss::vec2(dir.x, dir.z) * kDrag;
    input_.press(f, kPress);
    input_.move(f + 1, to);
    input_.release(f + 2, to);
    run_frames(3);
}

// False means the level had already ended and the swipe was counted as given but not fed. True
// says only that it was fed, even if it moved nothing or the time limit ran out.
bool PlayDriver::swipe(ss::vec3 dir) {
    ++given_;
    if (ended()) return false;
    ++fed_;
    drag(dir);
    const int limit = int(std::ceil(opt_.max_seconds_per_swipe / dt_));
    for (int i = 0; i < limit; ++i) {
        // Tested before standing, because a player that has won or lost may also be at rest, and
        // the settle time would then be skipped.
        if (ended()) {
            run_seconds(opt_.settle_seconds);
            return true;
        }
        if (standing()) return true;
        frame();
    }
    return true;
}

void PlayDriver::play(const std::vector<ss::vec3>& swipes) {
    for (const ss::vec3& d : swipes) swipe(d);
}

PlayReport PlayDriver::report(const level::LevelFile* lv) const {
    PlayReport r;
    PlayerControl& p = player();
    r.outcome = p.is_win ? "won" : p.is_lose ? "lost" : "playing";
    r.position = p.object().position();
    r.cell = cell_at(lv, r.position);
    r.first_grid_line = lv ? lv->first_grid_line : 0;
    r.stack = int(p.lis_cubes_add.size());
    r.cubes_collected = int(p.count_cube);
    for (const ss::Ref<Fill_bridge>& g : e_.find_components<Fill_bridge>()) {
        const std::string& t = g->object().tag();
        if (g->is_fill && (t == tags::fill || t == tags::fillwin)) ++r.gaps_filled;
    }
    if (GameManager::instance.alive()) {
        r.scorecoin = GameManager::instance->getscorecoin();
        r.coin = GameManager::instance->getcoin();
    }
    r.sounds = sounds_;
    r.panels = panels_;
    r.win_requests = win_requests_;
    r.lose_requests = lose_requests_;
    // Unlike panels_, which remembers every panel asked for, this looks at what is active now; a
    // panel requested but not yet open appears in one list and not the other.
    if (auto ui = e_.find_component<ManageUi>(); ui.alive()) {
        if (ui->winpanel.alive() && ui->winpanel.active_in_hierarchy()) r.shown.push_back("win");
        if (ui->losepanel.alive() && ui->losepanel.active_in_hierarchy()) r.shown.push_back("lose");
    }
    r.swipes_given = given_;
    r.swipes_fed = fed_;
    r.frames = frames_;
    return r;
}

// Separators may repeat, as in "L, R", because empty tokens are skipped; "LR" is one token and
// fails. On failure bad holds the offending token. Empty text is a valid, empty list.
std::optional<std::vector<ss::vec3>> parse_swipes(const std::string& text, std::string& bad) {
    std::vector<ss::vec3> out;
    std::string token;
    auto flush = [&]() -> bool {
        if (token.empty()) return true;
        auto d = swipe_direction(token);
        if (!d) {
            bad = token;
            return false;
        }
        out.push_back(*d);
        token.clear();
        return true;
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
            if (!flush()) return std::nullopt;
        } else {
            token += c;
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

std::string report_text(const PlayReport& r) {
    std::string s;
    s += "outcome:         " + r.outcome + "\n";
    s += "position:        (" + num(r.position.x) + ", " + num(r.position.y) + ", " + num(r.position.z) + ")";
    if (r.cell) s += "  (grid line " + std::to_string(r.first_grid_line + r.cell->row) + ", column " + std::to_string(r.cell->col + 1) + ")";
    s += "\n";
    s += "stack:           " + std::to_string(r.stack) + "\n";
    s += "cubes collected: " + std::to_string(r.cubes_collected) + "\n";
    s += "gaps filled:     " + std::to_string(r.gaps_filled) + "\n";
    s += "scorecoin:       " + num(r.scorecoin) + "\n";
    s += "coin:            " + std::to_string(r.coin) + "\n";
    s += "sounds:          " + (r.sounds.empty() ? std::string("none") : join(r.sounds, " ")) + "\n";
    s += "panels asked:    " + (r.panels.empty() ? std::string("none") : join(r.panels, " ")) + "\n";
    s += "panels shown:    " + (r.shown.empty() ? std::string("none") : join(r.shown, " ")) + "\n";
    s += "swipes:          " + std::to_string(r.swipes_fed) + " of " + std::to_string(r.swipes_given) + " played\n";
    s += "frames:          " + std::to_string(r.frames) + "\n";
    char h[24];
    std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(r.state_hash()));
    s += "state hash:      " + std::string(h) + "\n";
    return s;
}

std::string report_json(const PlayReport& r) {
    nlohmann::ordered_json j;
    j["outcome"] = r.outcome;
    // These floats widen straight to double, without the detour through text that jnum takes, so
    // 0.2f prints as 0.20000000298023224.
    j["position"] = {r.position.x, r.position.y, r.position.z};
    if (r.cell)
        j["cell"] = {{"line", r.first_grid_line + r.cell->row}, {"col", r.cell->col + 1}};
    else
        j["cell"] = nullptr;
    j["stack"] = r.stack;
    j["cubes_collected"] = r.cubes_collected;
    j["gaps_filled"] = r.gaps_filled;
    j["scorecoin"] = r.scorecoin;
    j["coin"] = r.coin;
    j["sounds"] = r.sounds;
    j["panels"] = r.panels;
    j["shown"] = r.shown;
    j["requests"] = {{"show_win", r.win_requests}, {"show_lose", r.lose_requests}};
    j["swipes"] = {{"given", r.swipes_given}, {"played", r.swipes_fed}};
    j["frames"] = r.frames;
    char h[24];
    std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(r.state_hash()));
    // Written as a string because many JSON readers hold numbers as doubles, which cannot keep all
    // 64 bits exactly.
    j["state_hash"] = h;
    return j.dump();
}

}  // namespace game
