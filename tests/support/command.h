// Runs the slidestack executable as a user does, for tests of its commands:
// exit code, stdout and stderr of one run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace test_support {

struct CommandResult {
    int code = -1;  // the exit code; -1 when killed by a signal
    std::string out, err;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `s` quoted for the shell.
inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs build/app/slidestack with `args`; its output goes through files in `scratch`.
inline CommandResult run_slidestack(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    std::string cmd = shell_quote(std::string(SLIDESTACK_BINARY_DIR) + "/app/slidestack");
    for (const std::string& a : args) cmd.append(" ").append(shell_quote(a));
    cmd += " >" + shell_quote((scratch / "out").string()) + " 2>" + shell_quote((scratch / "err").string());
    const int status = std::system(cmd.c_str());
    CommandResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(scratch / "out");
    r.err = read_file(scratch / "err");
    return r;
}

}  // namespace test_support
