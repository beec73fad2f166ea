// The verdict beside the board: check, solve and the full search, and the
// worker that runs them away from the frame.
#include "game/editor/verdict.h"

#include "game/levels/level_file.h"
#include "game/levels/solver.h"

#include <chrono>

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

Verdict evaluate(const EditLevel& lv, uint64_t revision, const VerdictOptions& opt) {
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
        if (opt.analyse) {
            const solve::Analysis a = solve::analyse(parsed.level, so);
            sol = a.solution;
            v.analysed = true;
            if (sol.verdict != solve::Verdict::too_large) {
                if (a.unreachable_cubes > 0)
                    v.design.push_back(plural(size_t(a.unreachable_cubes), "cube", "cubes") + " out of reach");
                if (!a.one_swipe.empty())
                    v.design.push_back(std::string("repeating ") + a.one_swipe + " alone wins: random swipes win too easily");
                if (a.dead_ends > 0 && sol.verdict == solve::Verdict::winnable)
                    v.design.push_back(plural(a.dead_ends, "dead end", "dead ends") + " (states that can no longer win)");
                if (a.road_traps > 0) v.design.push_back(plural(a.road_traps, "swipe runs", "swipes run") + " onto the road without winning");
                if (a.endless > 0) v.design.push_back(plural(a.endless, "swipe loops", "swipes loop") + " for ever");
            }
        } else {
            sol = solve::solve(parsed.level, so);
        }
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

VerdictWorker::VerdictWorker(VerdictOptions opt) : opt_(opt) {
#if !defined(__EMSCRIPTEN__)
    quick_thread_ = std::thread([this] { run(false); });
    if (opt_.analyse) full_thread_ = std::thread([this] { run(true); });
#endif
}

VerdictWorker::~VerdictWorker() {
#if !defined(__EMSCRIPTEN__)
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    quick_thread_.join();
    if (full_thread_.joinable()) full_thread_.join();
#endif
}

void VerdictWorker::submit(const EditLevel& lv, uint64_t revision) {
    {
        std::lock_guard<std::mutex> lock(m_);
        pending_.emplace(lv, revision);
        if (opt_.analyse) later_.emplace(lv, revision);
    }
    cv_.notify_all();
}

void VerdictWorker::publish(Verdict v) {
    // A newer level's verdict is never replaced by an older one's, and the
    // design warnings of a level replace its quick verdict.
    if (done_ && (done_->revision > v.revision || (done_->revision == v.revision && done_->analysed))) return;
    if (latest_ && (latest_->revision > v.revision || (latest_->revision == v.revision && latest_->analysed))) return;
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
    done_.reset();
    return out;
}

Verdict VerdictWorker::wait(uint64_t revision, bool analysed) {
    const bool need_full = analysed && opt_.analyse;
    auto ready = [&] { return latest_ && (latest_->revision > revision || (latest_->revision == revision && (!need_full || latest_->analysed))); };
#if defined(__EMSCRIPTEN__)
    for (int i = 0; i < 4 && !ready(); ++i) take();
    return latest_ ? *latest_ : Verdict{};
#else
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, ready);
    return *latest_;
#endif
}

void VerdictWorker::run(bool full) {
    std::unique_lock<std::mutex> lock(m_);
    auto& queue = full ? later_ : pending_;
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || queue.has_value(); });
        if (stop_) return;
        auto job = std::move(*queue);
        queue.reset();
        lock.unlock();
        VerdictOptions o = opt_;
        o.analyse = full;
        Verdict v = evaluate(job.first, job.second, o);
        lock.lock();
        publish(std::move(v));
        cv_.notify_all();
    }
}

}  // namespace game::editor
