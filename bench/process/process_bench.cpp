// Whole processes of the `slidestack` executable, timed from outside as a
// player or a level author meets them: start-up, the work, shutdown and exit.
// Budgets: `play` and `plan` on the largest level `check` accepts < 100 ms;
// the window's cold start to its first drawn frame (`--frames 1` under Xvfb
// and Mesa, the process's whole life) <= 300 ms.
//
// Each iteration spawns the process once (stdout and stderr to /dev/null,
// the null audio driver) and reports its wall time; "cpu_ms" is the user and
// system time the kernel accounted to it. Run with a few repetitions and read
// the median: --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include "tests/support/largest_levels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kExe = SLIDESTACK_EXE;
const std::string kAssets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";

// The environment of the children: ours with the null audio driver and,
// when given, another display.
std::vector<std::string> child_env(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("ALSOFT_DRIVERS=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
        if (!display.empty() && v.rfind("DISPLAY=", 0) == 0) continue;
        env.push_back(v);
    }
    env.push_back("ALSOFT_DRIVERS=null");
    env.push_back("SDL_AUDIODRIVER=dummy");
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    return env;
}

struct Run {
    double wall_s = 0, cpu_s = 0;
    int status = -1;
};

// Spawns `args` (args[0] the program) with output to /dev/null and waits.
Run run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        struct rusage ru {};
        wait4(pid, &r.status, 0, &ru);
        r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.cpu_s = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    }
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

// A virtual X server for the windowed runs, for the whole benchmark run.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1024x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (access(argv[0], X_OK) == 0 && posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
            close(fds[1]);
            char buf[16] = {};
            const ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the display number, once it listens
            if (n > 0) display_ = std::string(":").append(std::to_string(std::atoi(buf)));
        } else {
            close(fds[1]);
            pid_ = 0;
        }
        close(fds[0]);
        posix_spawn_file_actions_destroy(&fa);
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// The largest levels, written once to a folder that goes at exit.
struct LevelFiles {
    fs::path dir = fs::temp_directory_path() / ("slidestack-process-bench-" + std::to_string(getpid()));
    LevelFiles() {
        fs::create_directories(dir);
        for (int k = 0; k < test_support::kLargestLevelKinds; ++k)
            std::ofstream(path(k)) << test_support::largest_level(k);
    }
    ~LevelFiles() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(int kind) const { return (dir / ("largest" + std::to_string(kind) + ".level")).string(); }
};

const LevelFiles& levels() {
    static const LevelFiles files;
    return files;
}

void time_process(benchmark::State& state, const std::vector<std::string>& args, const std::string& display = "") {
    const std::vector<std::string> env = child_env(display);
    double cpu = 0;
    for (auto _ : state) {
        const Run r = run(args, env);
        if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
            state.SkipWithError(("the process failed: " + args[1]).c_str());
            return;
        }
        state.SetIterationTime(r.wall_s);
        cpu += r.cpu_s;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3 / double(state.iterations()));
}

std::vector<std::string> cmd(std::initializer_list<std::string> rest) {
    std::vector<std::string> v{kExe, "--assets", kAssets};
    v.insert(v.end(), rest);
    return v;
}

void BM_PlayLargestLevel(benchmark::State& state) {
    const int kind = int(state.range(0));
    state.SetLabel(test_support::kLargestLevelNames[kind]);
    time_process(state, cmd({"play", levels().path(kind), "--swipes", "U R"}));
}
BENCHMARK(BM_PlayLargestLevel)->DenseRange(0, test_support::kLargestLevelKinds - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlanLargestLevel(benchmark::State& state) {
    const int kind = int(state.range(0));
    state.SetLabel(test_support::kLargestLevelNames[kind]);
    time_process(state, cmd({"plan", levels().path(kind), "--swipe", "U"}));
}
BENCHMARK(BM_PlanLargestLevel)->DenseRange(0, test_support::kLargestLevelKinds - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CheckLargestLevel(benchmark::State& state) {
    time_process(state, cmd({"check", levels().path(1)}));
}
BENCHMARK(BM_CheckLargestLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlayShippedLevel(benchmark::State& state) {
    time_process(state, cmd({"play", kAssets + "/levels/01_first_slide.level", "--swipes", "U R U"}));
}
BENCHMARK(BM_PlayShippedLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HeadlessOneFrame(benchmark::State& state) {
    time_process(state, cmd({"--save-dir", (levels().dir / "save").string(), "--headless", "--frames", "1"}));
}
BENCHMARK(BM_HeadlessOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Cold start to the first drawn frame: the window opens, draws one frame
// and the process ends (Xvfb and Mesa's llvmpipe).
void BM_WindowFirstFrame(benchmark::State& state) {
    static VirtualDisplay x;
    if (x.display().empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    time_process(state, cmd({"--save-dir", (levels().dir / "save").string(), "--frames", "1"}), x.display());
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
