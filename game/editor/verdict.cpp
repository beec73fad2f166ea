// The verdict beside the board: check, solve and the full search, and the
// worker that runs them away from the frame.
#include "game/editor/verdict.h"

#include "game/levels/analysis.h"
#include "game/levels/level_file.h"
#include "game/levels/solver.h"

#include <chrono>
#include <cstdio>

namespace game::editor {

namespace {

Note note_of(const level::Diagnostic& d, int first_grid_line, const EditLevel& lv) {
    Note n;
    n.line = d.line;
    n.col = d.col;
    n.message = d.message;
    const Cell c{d.col - 1, d.line - first_grid_line};
    if (d.line >= first_grid_line && lv.inside(c)) {
        n.on_grid = true;
        n.cell = c;
    }
    return n;
}

std::string plural(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// %g drops trailing zeros, so 2.0 reads "2" and 1.5 reads "1.5".
std::string factor_text(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(f));
    return buf;
}

// The design warnings of the full search (analysis.h): piece kinds the level
// does not need, a random player's chance, pieces no swipe reaches (also on
// their cells), the top coin marker out of reach, dead ends.
void add_design(Verdict& v, const level::LevelFile& lf, const EditLevel& lv, int first_grid_line, const VerdictOptions& opt) {
    solve::DesignOptions d_opt;
    d_opt.max_states = opt.design_states;
    for (const std::string& k : solve::piece_kinds(lf))
        if (k != "cubes" && k.rfind("coin", 0) != 0 && k != "last gap" && k != "box" && k != "dance stage") d_opt.newest.push_back(k);
    const solve::Design d = solve::analyse_design(lf, d_opt);
    v.analysed = true;
    if (d.verdict == solve::Verdict::too_large) {
        v.design.push_back("too many states for the design warnings");
        return;
    }
    // A kind is reported only when the level can be won, since a par without the piece says little
    // about a level that has no win.
    for (const solve::KindNeed& k : d.newest)
        if (k.applies && !k.needed && d.verdict == solve::Verdict::winnable)
            v.design.push_back(k.kind + " not needed (par " + std::to_string(k.par_without) + " without it)");
    if (d.verdict == solve::Verdict::winnable && d.random_win >= 0.2) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "random swipes win %.0f%% of the time within %d swipes", d.random_win * 100.0,
                      d_opt.random_swipes);
        v.design.push_back(buf);
    }
    if (d.untouched > 0) v.design.push_back(plural(size_t(d.untouched), "piece", "pieces") + " out of reach");
    for (const solve::PieceReport& p : d.pieces)
        if (!p.touched) {
            Note n;
            n.on_grid = lv.inside({p.cell.col, p.cell.row});
            n.cell = {p.cell.col, p.cell.row};
            // The reverse of note_of(): the 0-based cell is turned back into a 1-based line and
            // column of the level's text.
            n.line = first_grid_line + p.cell.row;
            n.col = p.cell.col + 1;
            n.message = "out of reach: no swipe ever touches this " + p.kind;
            v.warnings.push_back(n);
        }
    if (d.verdict == solve::Verdict::winnable && !d.top_reachable())
        v.design.push_back("the top coin marker x" + factor_text(d.top_factor) + " is out of reach (the best win pays x" +
                           factor_text(d.best_factor) + ")");
    if (d.dead_ends > 0 && d.verdict == solve::Verdict::winnable)
        v.design.push_back(plural(d.dead_ends, "dead end", "dead ends") + " (states that can no longer win)");
}

}  // namespace

std::string Verdict::summary() const {
    switch (kind) {
    case Kind::invalid: return plural(errors.size(), "error", "errors");
    case Kind::winnable: return "winnable in " + plural(size_t(par), "swipe", "swipes");
    case Kind::unwinnable: return "unwinnable";
    case Kind::too_large: return "too large to search";
    }
    return "";
}

// Writes the level out as text and parses that again, so the checks run on the same form as a
// level file and their line numbers can be mapped to cells. With parse errors the solver is
// skipped and kind stays invalid.
Verdict evaluate(const EditLevel& lv, uint64_t revision, const VerdictOptions& opt) {
    // A steady clock, so a change of the system time cannot distort the measured duration.
    const auto t0 = std::chrono::steady_clock::now();
    Verdict v;
    v.revision = revision;
    const int first = lv.first_grid_line();
    const level::ParseResult parsed = level::parse_level(lv.to_text());
    for (const level::Diagnostic& d : parsed.errors) v.errors.push_back(note_of(d, first, lv));
    for (const level::Diagnostic& d : parsed.warnings) v.warnings.push_back(note_of(d, first, lv));
    if (parsed.ok()) {
        solve::SolveOptions so;
        so.max_states = opt.max_states;
        solve::Solution sol;
        sol = solve::solve(parsed.level, so);
        if (opt.analyse && sol.verdict != solve::Verdict::too_large) add_design(v, parsed.level, lv, first, opt);
        v.states = sol.states;
        switch (sol.verdict) {
        case solve::Verdict::winnable:
            v.kind = Verdict::Kind::winnable;
            v.par = sol.par();
            v.swipes = sol.swipes;
            break;
        case solve::Verdict::unwinnable: v.kind = Verdict::Kind::unwinnable; break;
        case solve::Verdict::too_large: v.kind = Verdict::Kind::too_large; break;
        }
    }
    v.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return v;
}

// The threads start in the constructor's body, when the mutex, the queues and stop_ are already
// initialised; run() uses them at once.
VerdictWorker::VerdictWorker(VerdictOptions opt) : opt_(opt) {
#if !defined(__EMSCRIPTEN__)
    quick_thread_ = std::thread([this] { run(false); });
    if (opt_.analyse) full_thread_ = std::thread([this] { run(true); });
#endif
}

VerdictWorker::~VerdictWorker() {
#if !defined(__EMSCRIPTEN__)
    {
        // Set under the lock so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    // An evaluation in progress is not interrupted, so this can take as long as the rest of that
    // search. Levels still waiting are dropped.
    quick_thread_.join();
    if (full_thread_.joinable()) full_thread_.join();
#endif
}

void VerdictWorker::submit(const EditLevel& lv, uint64_t revision) {
    {
        std::lock_guard<std::mutex> lock(m_);
        // emplace replaces a level that is still waiting, so a burst of edits costs one evaluation
        // of the last one, not one each. Each queue gets its own copy because the two threads
        // empty them independently.
        pending_.emplace(lv, revision);
        if (opt_.analyse) later_.emplace(lv, revision);
    }
    // Both workers and callers of wait() sleep on the same condition variable, so waking just one
    // might wake the wrong one.
    cv_.notify_all();
}

void VerdictWorker::publish(Verdict v) {
    // A newer level's verdict is never replaced by an older one's, and the
    // design warnings of a level replace its quick verdict.
    if (done_ && (done_->revision > v.revision || (done_->revision == v.revision && done_->analysed))) return;
    // Still needed when done_ has been taken and is empty: if revision 7 was published and
    // collected, a late result for revision 6 is dropped here.
    if (latest_ && (latest_->revision > v.revision || (latest_->revision == v.revision && latest_->analysed))) return;
    // Copy first, then move: after the next line v no longer holds the verdict.
    latest_ = v;
    done_ = std::move(v);
}

std::optional<Verdict> VerdictWorker::take() {
#if defined(__EMSCRIPTEN__)
    // One step per frame: the quick verdict on the frame after the edit,
    // the design warnings on a later frame with no newer edit.
    if (pending_) {
        VerdictOptions quick = opt_;
        quick.analyse = false;
        auto job = std::move(*pending_);
        pending_.reset();
        publish(evaluate(job.first, job.second, quick));
    } else if (later_) {
        auto job = std::move(*later_);
        later_.reset();
        publish(evaluate(job.first, job.second, opt_));
    }
#endif
    std::lock_guard<std::mutex> lock(m_);
    std::optional<Verdict> out = std::move(done_);
    // Moving from an optional leaves it engaged, so without the reset the next call would return a
    // hollow verdict.
    done_.reset();
    return out;
}

Verdict VerdictWorker::wait(uint64_t revision, bool analysed) {
    // Without opt_.analyse no full search is started, so the quick verdict is enough.
    const bool need_full = analysed && opt_.analyse;
    auto ready = [&] { return latest_ && (latest_->revision > revision || (latest_->revision == revision && (!need_full || latest_->analysed))); };
#if defined(__EMSCRIPTEN__)
    for (int i = 0; i < 4 && !ready(); ++i) take();
    return latest_ ? *latest_ : Verdict{};
#else
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, ready);
    // Copied while the lock is still held, so a worker cannot replace the verdict halfway through.
    return *latest_;
#endif
}

// The body of both threads: full selects the queue and whether the design search runs. The lock is
// held except during evaluate().
void VerdictWorker::run(bool full) {
    std::unique_lock<std::mutex> lock(m_);
    auto& queue = full ? later_ : pending_;
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || queue.has_value(); });
        // Tested before the queue is used, so shutting down wins over a waiting level.
        if (stop_) return;
        auto job = std::move(*queue);
        // Emptied before unlocking, so a level submitted during the evaluation is kept for the
        // next round and not wiped out.
        queue.reset();
        lock.unlock();
        // Read without the lock, which works because opt_ is not changed after construction.
        VerdictOptions o = opt_;
        o.analyse = full;
        Verdict v = evaluate(job.first, job.second, o);
        // publish() expects the lock to be held, and the loop's next wait needs it too.
        lock.lock();
        publish(std::move(v));
        // Wakes callers of wait(), which then test whether this verdict is the one they need.
        cv_.notify_all();
    }
}

}  // namespace game::editor
