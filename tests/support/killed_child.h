// A child process for crash tests: it runs a body that reports 32-bit values
// on a pipe while the test kills it with SIGKILL at a moment of its choosing,
// reaps it and reads what it reported up to the kill.
//
// Ownership: the object owns the pipe's read end and the child; a child
// still running when the object ends (a failed assertion left the round
// early) is killed and reaped there, so no writer outlives its test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace test_support {

class KilledChild {
public:
    // Forks a child that runs body(write_fd) and never returns from it (the
    // child ends with _exit(4) if it does). piped() and pid() tell whether
    // the pipe and the fork succeeded.
    template <class Body>
    explicit KilledChild(Body&& body) {
        int fds[2];
        if (pipe(fds) != 0) return;
        piped_ = true;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            body(fds[1]);
            _exit(4);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~KilledChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    bool piped() const { return piped_; }  // false: pipe() failed and there is no child
    pid_t pid() const { return pid_; }     // < 0: fork() failed
    // The next value the child reported; false at the end of its reports
    // (after the kill: once all it wrote has been read).
    bool next(int32_t& v) { return fd_ >= 0 && read(fd_, &v, sizeof v) == ssize_t(sizeof v); }
    // Kills the child with SIGKILL and waits for it; returns what waitpid()
    // returns (the child's pid when reaped) and its wait status in `status`.
    pid_t kill_and_wait(int& status) {
        kill(pid_, SIGKILL);
        const pid_t r = waitpid(pid_, &status, 0);
        reaped_ = r == pid_;
        return r;
    }

private:
    bool piped_ = false;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool reaped_ = false;
};

}  // namespace test_support
