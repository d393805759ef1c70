// Shared set-up of the loader fuzzers: a private scratch directory, the
// platform's exit turned into an ordinary return, standard output silenced.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/file_notes.h"

namespace fuzz {

struct Exited { int status; };

inline void throw_exit(int status) { throw Exited{status}; }

inline std::string& scratch() {
    static std::string dir;
    return dir;
}

inline void remove_scratch() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(scratch(), ec);
}

// The loaders open bare names in the current directory, so the fuzzer works
// in a directory of its own; corpus paths and the artifact prefix given
// relative to where it was started are made absolute first.
inline void absolute_args(int* argc, char*** argv) {
    if (!argc || !argv) return;
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::string prefix = "-artifact_prefix=";
    for (int i = 1; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        std::string rewritten;
        if (!arg.empty() && arg[0] != '-' && arg[0] != '/')
            rewritten = (cwd / arg).string();
        else if (arg.rfind(prefix, 0) == 0 && arg.size() > prefix.size() && arg[prefix.size()] != '/')
            rewritten = prefix + (cwd / arg.substr(prefix.size())).string();
        if (!rewritten.empty()) (*argv)[i] = strdup(rewritten.c_str());   // lives for the run
    }
}

// Once per process: work in a fresh directory, catch every exit, and send
// the loaders' refusal lines to /dev/null (libFuzzer reports on stderr).
inline void init(int* argc, char*** argv) {
    absolute_args(argc, argv);
    char tmpl[] = "/tmp/zumpek-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    scratch() = tmpl;
    std::filesystem::current_path(scratch());
    std::atexit(remove_scratch);
    pc_set_exit_hook(throw_exit);
    pc_note_quiet(1);   // a refused file's line on standard error, for every input
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        std::fflush(stdout);
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
}

inline void write_input(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// What the code under test wrote to standard output during the last run.
inline std::string& output() {
    static std::string text;
    return text;
}
inline void keep_output(const char* bytes, size_t n) { output().append(bytes, n); }

// Runs `fn`; returns -1 when it came back, else the exit status it left with.
template <typename F>
int run(F fn) {
    output().clear();
    pc_capture_output(keep_output);
    int status = -1;
    try {
        fn();
    } catch (const Exited& e) {
        status = e.status;
    }
    pc_capture_output(nullptr);
    return status;
}

// A broken promise of the loaders: stop the fuzzer with a crash report.
inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A refusal prints one line: `prefix`, then anything but a line break (a
// file name), then `suffix`, which ends in the line feed.
inline bool one_line(const std::string& text, const std::string& prefix, const std::string& suffix) {
    if (text.size() < prefix.size() + suffix.size()) return false;
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    if (text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    return text.find('\n') == text.size() - 1;
}

// The message of the image loaders' refusal, status 255, for any file name.
inline bool image_refusal(const std::string& text) {
    return one_line(text, "Error al leer archivo ", ". Instale de nuevo el juego.\n");
}

}  // namespace fuzz
