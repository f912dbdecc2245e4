/*
 * Starts a child process with its three standard streams on pipes, writes the input to it, gathers
 * both outputs and returns them with the exit status. Pipes and environment come first, then the
 * spawn, then one poll loop that serves all three streams, and last the wait for the child. If the
 * pipes or the spawn fail, status stays at -1, and a failed spawn leaves its reason in err.
 */
#include "tests/app/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>

extern char** environ;

namespace test {

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnv) {
    ProcessResult r;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // The child keeps only the copies on 0, 1 and 2. If it still held the write end of its own
    // input, it would never see the end of that input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&fa, fd);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // extraEnv entries ("NAME=value") replace the inherited ones of the same name.
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const auto& x : extraEnv) replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced) envStore.push_back(entry);
    }
    for (const auto& e : extraEnv) envStore.push_back(e);
    std::vector<char*> env;
    // Pointers are taken once envStore is complete, since a growing vector may move its strings.
    for (auto& e : envStore) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid;
    // There is no search through PATH, so argv must begin with a usable path.
    int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    // While this process held the write ends, reading the outputs would never reach their end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        r.err = std::strerror(rc);
        return r;
    }
    // Feed input and drain both outputs together so neither pipe fills and blocks the child.
    std::size_t written = 0;
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    int inFd = in[1];
    // With nothing to send, closing at once gives the child its end of input.
    if (input.empty()) { close(inFd); inFd = -1; }
    bool outOpen = true, errOpen = true;
    char buf[65536];
    // A child that outlives the deadline is killed: a test must never hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool killed = false;
    while (outOpen || errOpen) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        int ready = poll(fds, nfds_t(n), 1000);
        if (ready < 0) break;
        // The one-second timeout brings a silent child back to the deadline check.
        if (ready == 0) continue;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += std::size_t(w);
                if (w < 0 || written == input.size()) { close(inFd); inFd = -1; }
                continue;
            }
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                if (fds[i].fd == out[0]) outOpen = false; else errOpen = false;
            } else {
                (fds[i].fd == out[0] ? r.out : r.err).append(buf, std::size_t(got));
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(out[0]);
    close(err[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // A child ended by SIGKILL, signal 9, gives 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (killed) r.err += "\n[killed after 120 s]";
    return r;
}

}  // namespace test
