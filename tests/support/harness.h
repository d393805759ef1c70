// Shared helpers for the tests: run code that may end the program, capture
// what it prints, work in a scratch directory, start from a fresh platform.
#pragma once
#include <functional>
#include <string>

struct RunResult {
    bool exited = false;   // the code left through pc_exit
    int status = 0;        // its exit status
    std::string output;    // everything written to standard output meanwhile
};

// Runs `fn` with pc_exit caught; the platform's exit path runs as usual
// (closegraph and so on) but the process goes on.
RunResult run_catching(const std::function<void()>& fn);

// A fresh scratch directory that becomes the current directory for the
// object's lifetime and is removed afterwards.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::string path;
    std::string old_cwd;
};

// Writes `bytes` to `name` in the current directory.
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);

// Fresh headless platform (hl_reset) with the graphics screen initialised as
// the game's start-up does (driver and fonts registered, initgraph).
void fresh_graphics();
