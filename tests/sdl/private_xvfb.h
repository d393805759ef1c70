// A private X server for the tests that need a real X window (what the X
// server shows, the window's properties), whatever display the tests were
// started on: Xvfb on a display number it picks itself, with no window
// manager. A suite starts it once (SetUpTestSuite) and each test points
// SDL at it through PrivateDisplay, which gives the environment back.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct PrivateXvfb {
    pid_t pid = -1;
    std::string display;   // ":N", empty when the server could not start
    std::string failure;   // why, then

    // Starts Xvfb with one screen of w x h; false (with failure set) if it
    // could not.
    bool start(int w, int h)
    {
        stop();
        int fds[2];
        if (pipe(fds) != 0) return failure = "no pipe", false;
        const pid_t p = fork();
        if (p < 0) {
            close(fds[0]);
            close(fds[1]);
            return failure = "no fork", false;
        }
        if (p == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
            // -noreset: a server that resets when its last client leaves
            // refuses the next one for a moment.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
                   screen.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        pid = p;
        // The server writes its display number once it takes clients.
        std::string number;
        pollfd pf = {fds[0], POLLIN, 0};
        while (poll(&pf, 1, 30000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            failure = "Xvfb did not start (is it installed?)";
            stop();
            return false;
        }
        display = ":" + number;
        return true;
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        display.clear();
    }
};

// SDL on the given display for as long as it lives: DISPLAY and the video
// driver set, Wayland out of the way; the environment as it was afterwards.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& display)
    {
        keep("DISPLAY", &old_display_);
        keep("SDL_VIDEODRIVER", &old_driver_);
        keep("WAYLAND_DISPLAY", &old_wayland_);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    ~PrivateDisplay()
    {
        restore("DISPLAY", old_display_);
        restore("SDL_VIDEODRIVER", old_driver_);
        restore("WAYLAND_DISPLAY", old_wayland_);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    // "=value" when set, "" when not.
    static void keep(const char* name, std::string* v)
    {
        const char* s = std::getenv(name);
        *v = s ? std::string(1, '=') + s : "";
    }
    static void restore(const char* name, const std::string& v)
    {
        if (v.empty()) unsetenv(name);
        else setenv(name, v.c_str() + 1, 1);
    }
    std::string old_display_, old_driver_, old_wayland_;
};
