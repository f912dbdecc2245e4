/*
 * Starts the browser program as a child process and returns without waiting for it. The file
 * actions set up the child's streams before the program runs, and a detached thread collects its
 * exit status so that no zombie is left.
 */
#include "platform/browser/DesktopBrowser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

bool DesktopBrowser::Launch(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    std::string program = program_, address = url;  // argv wants writable strings
    // These pointers refer to the two local strings, and the null ends the list.
    std::vector<char*> argv{program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not used.
    if (rc != 0) {
        spdlog::warn("browser: cannot start {}: {}", program_, std::strerror(rc));
        return false;
    }
    // Reaped in the background: the frame loop never waits for the browser to come up.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the program was started, not that a page was shown.
    return true;
}

}  // namespace platform
