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
// the game's start-up does (driver and fonts registered, initgraph). The
// game's world is not touched: each test starts from world_reset (below).
void fresh_graphics();

// Every actor's image pointers back to null, for tests that lent the actors
// images they free themselves (world_free would free them a second time).
void forget_actor_images();

// Every test of a binary that links these helpers starts from the game's
// reset state (world_reset before each test, before its fixture is made)
// and from no injected faults.
