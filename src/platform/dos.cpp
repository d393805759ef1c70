// The C library of our PC (rand, number conversions, the formatted print),
// standard output with its capture for tests, and the one way out.
#include "platform/dos.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/pc_core.h"

// ---- rand ----
namespace {
uint32_t rand_seed = 1;
}

int dos_rand() {
    rand_seed = rand_seed * 22695477u + 1u;
    return static_cast<int>((rand_seed >> 16) & 0x7FFF);
}

void dos_srand_reset() { rand_seed = 1; }

// ---- Number conversions ----
namespace {
// Digits of `v` in `radix`, lower-case letters past 9, most significant first.
char* put_digits(unsigned long long v, bool negative, char* buffer, int radix) {
    char tmp[72];
    int n = 0;
    do {
        int d = static_cast<int>(v % static_cast<unsigned>(radix));
        tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= static_cast<unsigned>(radix);
    } while (v);
    char* p = buffer;
    if (negative) *p++ = '-';
    while (n) *p++ = tmp[--n];
    *p = '\0';
    return buffer;
}

// Only radix 10 writes a minus sign; other radices show the value's bits
// as an unsigned number of the argument's width.
template <typename S, typename U>
char* convert(S value, char* buffer, int radix) {
    if (!buffer) return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    if (radix == 10 && value < 0) {
        U magnitude = static_cast<U>(0) - static_cast<U>(value);
        return put_digits(magnitude, true, buffer, radix);
    }
    return put_digits(static_cast<U>(value), false, buffer, radix);
}
}  // namespace

char* itoa(int value, char* buffer, int radix) {
    return convert<int, unsigned>(value, buffer, radix);
}

char* ltoa(long value, char* buffer, int radix) {
    return convert<long, unsigned long>(value, buffer, radix);
}

// ---- Standard output ----
namespace {
void (*capture_sink)(const char*, size_t) = nullptr;
PcExitHook exit_hook = nullptr;
void (*quit_handler)() = nullptr;
void (*error_display)(const char*) = nullptr;
std::string last_printed;   // what dos_printf wrote last
}  // namespace

void pc_out_write(const char* bytes, size_t n) {
    if (n == 0) return;
    std::fwrite(bytes, 1, n, stdout);
    if (capture_sink) capture_sink(bytes, n);
}

void pc_capture_output(void (*sink)(const char* bytes, size_t n)) { capture_sink = sink; }

int pc_vformat(std::string* out, const char* format, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    if (n < 0) {
        va_end(ap2);
        return n;
    }
    out->assign(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out->data(), out->size(), format, ap2);
    va_end(ap2);
    out->resize(static_cast<size_t>(n));
    return n;
}

int dos_printf(const char* format, ...) {
    std::string text;
    va_list ap;
    va_start(ap, format);
    int n = pc_vformat(&text, format, ap);
    va_end(ap);
    if (n < 0) return n;
    pc_out_write(text.data(), text.size());
    con_note_raw_output(text.data(), text.size());
    last_printed = text;
    return n;
}

// ---- The way out ----
void pc_set_exit_hook(PcExitHook hook) { exit_hook = hook; }

void pc_set_error_display(void (*show)(const char* text)) { error_display = show; }

void pc_exit(int status) {
    pc_backend->program_exit(status);
    if (status != 0 && error_display && !last_printed.empty()) {
        void (*show)(const char*) = error_display;
        error_display = nullptr;   // once, even should showing it fail and exit again
        std::fflush(stdout);       // the line is out before the box waits for the player
        show(last_printed.c_str());
    }
    last_printed.clear();
    pc_backend->shutdown();
    if (con_wrote_colours()) {
        static const char reset[] = "\x1b[0m";
        pc_out_write(reset, sizeof reset - 1);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    con_reset();
    if (exit_hook) exit_hook(status);
    // A hook must not return; if one does, the process ends all the same.
    std::exit(status);
}

void pc_set_quit_handler(void (*handler)()) { quit_handler = handler; }

void pc_quit_requested() {
    pc_backend->quit_requested();
    if (quit_handler) quit_handler();
    pc_exit(0);
}

// ---- Fresh program ----
void pc_core_reset() {
    pc_timing_reset();
    pc_files_reset();
    con_reset();
    dos_srand_reset();
    pc_backend->reset();
    quit_handler = nullptr;
    last_printed.clear();
}
