// What the editor shows beside the board after every edit: the level
// checker's errors and warnings on the cells they belong to, the solver's
// verdict ("winnable in N swipes", "unwinnable", "too large to search") with
// the shortest win, and the design warnings of the full state search
// (game/levels/analysis.h): piece kinds the level does not need, the chance
// that random swipes win, pieces out of reach (also on their cells), the top
// coin marker out of reach, dead ends.
//
// evaluate() does the work for one level, on the calling thread.
// VerdictWorker runs it away from the frame: submit() hands it the latest
// level (an older one still waiting is dropped) and take() returns the
// newest finished verdict once. The worker answers in two steps, on two
// threads: the check and the shortest win (quick, never behind a long
// search), and the full search with the design warnings (analysed), which
// replaces the quick verdict of the same level when it is done. On the desktop that is a worker thread; the
// web build has no threads, and there take() evaluates the level submitted
// on the frame before, so the edit itself is drawn first.
#pragma once

#include "game/editor/editor_model.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace game::editor {

struct Note {
    bool on_grid = false;  // false: about the header (line is the header line)
    Cell cell;             // on_grid: the cell it belongs to
    int line = 0, col = 0; // in the level's text (1-based)
    std::string message;
};

struct Verdict {
    enum class Kind { invalid, winnable, unwinnable, too_large };
    uint64_t revision = 0;  // the editor revision it was made for
    Kind kind = Kind::invalid;
    int par = 0;             // winnable: swipes of the shortest win
    std::string swipes;      // winnable: the shortest win, letters L R U D
    std::vector<Note> errors;    // check's errors (the level cannot be played)
    std::vector<Note> warnings;  // check's warnings
    std::vector<std::string> design;  // design warnings of the state search
    bool analysed = false;   // the design warnings are in (the full search ran)
    size_t states = 0;       // states the solver visited
    double ms = 0.0;         // time evaluate() took

    // "winnable in 5 swipes", "unwinnable", "too large to search", "3 errors".
    std::string summary() const;
};

struct VerdictOptions {
    size_t max_states = 200'000;  // solver's bound before "too large to search"
    bool analyse = true;          // the full search for the design warnings
#if defined(__EMSCRIPTEN__)
    size_t design_states = 20'000;   // its bound (the web build runs it on the page's thread)
#else
    size_t design_states = 500'000;  // its bound
#endif
};

Verdict evaluate(const EditLevel& lv, uint64_t revision = 0, const VerdictOptions& opt = {});

class VerdictWorker {
public:
    explicit VerdictWorker(VerdictOptions opt = {});
    ~VerdictWorker();
    VerdictWorker(const VerdictWorker&) = delete;
    VerdictWorker& operator=(const VerdictWorker&) = delete;

    void submit(const EditLevel& lv, uint64_t revision);
    // The newest verdict finished since the last call, if any.
    std::optional<Verdict> take();
    // Blocks until the verdict for `revision` (or a later one) is finished,
    // and returns it without taking it (tools and tests); `analysed`: wait
    // for the design warnings too.
    Verdict wait(uint64_t revision, bool analysed = false);

private:
    void run(bool full);
    void publish(Verdict v);  // m_ held
    VerdictOptions opt_;
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<std::pair<EditLevel, uint64_t>> pending_;
    std::optional<std::pair<EditLevel, uint64_t>> later_;  // the level whose design warnings come next
    std::optional<Verdict> done_;    // not yet taken
    std::optional<Verdict> latest_;  // the newest published
    bool stop_ = false;
#if !defined(__EMSCRIPTEN__)
    std::thread quick_thread_, full_thread_;
#endif
};

}  // namespace game::editor
