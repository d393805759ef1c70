// Where a refused or missing data file was looked for, on standard error.
#include "platform/file_notes.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/options.h"

namespace {

std::string found_path;
// Only the pointer is kept, so a string given to pc_note_data_option must outlive every later
// note.
const char* data_option = "--data";
bool quiet = false;

// `name` in `dir` ("" for the working directory), as DOS would find it:
// exactly, else without regard to case.
bool find_in(const char* dir, const char* name, std::string* out) {
    std::string base = dir && *dir ? std::string(dir) + "/" : std::string();
    struct stat st;
    // lstat does not follow links, so a symbolic link that leads nowhere still counts as found.
    if (lstat((base + name).c_str(), &st) == 0) {
        *out = base + name;
        return true;
    }
    DIR* d = opendir(dir && *dir ? dir : ".");
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        // Directory order is arbitrary, so the smallest name in byte order wins, as in
        // dos_name_in: "A.BIN" beats "a.bin". Skipping base.size() characters compares bare names,
        // without the directory.
        if (strcasecmp(e->d_name, name) == 0 && (!ok || std::strcmp(e->d_name, out->c_str() + base.size()) < 0)) {
            *out = base + e->d_name;
            ok = true;
        }
    }
    closedir(d);
    return ok;
}

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    // If the working directory can't be read, the relative path is still good enough for a
    // message.
    if (!getcwd(cwd, sizeof cwd)) return path;
    return path == "." ? std::string(cwd) : std::string(cwd) + "/" + path;
}

}  // namespace

const char* pc_file_read_path(const char* name) {
    found_path.clear();
    if (!name || !*name) return "";
    // A name with a directory part is taken as given, with no search and no case matching, just as
    // read_name does.
    if (std::strchr(name, '/')) {
        struct stat st;
        if (lstat(name, &st) == 0) found_path = absolute(name);
        return found_path.c_str();
    }
    std::string p;
    // An unset user_dir means the working directory; an unset data_dir is skipped.
    if (find_in(pc_options.user_dir, name, &p) || (pc_options.data_dir && find_in(pc_options.data_dir, name, &p)))
        found_path = absolute(p);
    return found_path.c_str();
}

void pc_note_data_option(const char* option) { data_option = option && *option ? option : "--data"; }

void pc_note_quiet(int on) { quiet = on != 0; }

void pc_note_file_refused(const char* name) {
    if (quiet || !name || !*name) return;
    std::string path = pc_file_read_path(name);
    // Pushes out the game's own buffered message first, so that the two appear in order on a
    // shared terminal.
    std::fflush(stdout);
    if (!path.empty()) {
        std::fprintf(stderr, "zumpek: %s: refused (damaged, or not a file of this game)\n", path.c_str());
        return;
    }
    std::string dir = absolute(pc_options.data_dir ? pc_options.data_dir : ".");
    std::fprintf(stderr, "zumpek: no %s in %s, where the game looked for its data; "
                         "start it with %s DIR (in a build tree: %s build/data)\n",
                 name, dir.c_str(), data_option, data_option);
}
