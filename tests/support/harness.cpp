/*
 * Turns a program exit into a C++ exception that a test can survive, and gives tests a throwaway
 * directory, file access and a reset screen. Captured output reaches run_catching's result through
 * the shared g_sink, which each run clears at its end, so runs must not nest.
 */
#include "support/harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "state/state.h"
#include "state/world.h"


namespace {
struct ExitThrown { int status; };
std::string* g_sink = nullptr;
void sink(const char* bytes, size_t n) { if (g_sink) g_sink->append(bytes, n); }
void throw_exit(int status) { throw ExitThrown{status}; }
}  // namespace

RunResult run_catching(const std::function<void()>& fn) {
    RunResult r;
    g_sink = &r.output;
    pc_capture_output(sink);
    pc_set_exit_hook(throw_exit);
    try {
        fn();
    } catch (const ExitThrown& e) {
        r.exited = true;
        r.status = e.status;
    }
    pc_set_exit_hook(nullptr);
    pc_capture_output(nullptr);
    g_sink = nullptr;
    return r;
}

ScratchDir::ScratchDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/zumpek-test-XXXXXX";
    char* p = mkdtemp(tmpl);
    if (!p) std::abort();
    path = p;
    old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Step out before deleting; the error_code overloads keep filesystem errors from throwing out
    // of the destructor.
    std::filesystem::current_path(old_cwd, ec);
    // A test may have taken away its own access to the directory, which would stop the removal.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void fresh_graphics() {
    hl_reset();
    gfx_open_vga();
}

void forget_actor_images() {
    for (Actor* list : {&player, chasers, prey}) {
        // player is a single Actor, so its list has length one.
        int n = list == &player ? 1 : MAX_MONSTERS;
        for (int i = 0; i < n; i++)
            for (unsigned char*& image : list[i].images) image = nullptr;
    }
}
