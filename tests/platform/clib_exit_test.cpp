// The C library of our PC (rand, itoa, ltoa) and the way out (pc_exit, its
// hook, the quit handler).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "support/harness.h"

namespace {

// The first numbers of a fresh run, worked out once by hand from the
// generator (seed 1, times 22695477 plus 1, bits 16..30): every run of the
// game meets exactly these.
TEST(Rand, TheFirstTwentyNumbersOfEveryRun) {
    hl_reset();
    // Each number comes from the state left by the one before it, so a single wrong step spoils
    // the rest of the row. The loop therefore stops at the first mismatch and names its position.
    const int want[20] = {346,  130,  10982, 1090, 11656, 7117, 17595, 6415,  22948, 31126,
                          9004, 14558, 3571, 22879, 18492, 1360, 5412,  26721, 22463, 25047};
    for (int i = 0; i < 20; i++) ASSERT_EQ(dos_rand(), want[i]) << "number " << i + 1;
}

TEST(Rand, KnownStartAndResetToSeed1) {
    hl_reset();
    // seed 1 -> 22695478 = 0x015A4036: bits 16..30 give 0x15A.
    EXPECT_EQ(dos_rand(), 346);
    // Bits 16..30 are 15 bits, so no draw may be negative or pass DOS_RAND_MAX. The thousand draws
    // also carry the state away from the start, so the 346 after the reset must come from the
    // reset itself.
    for (int i = 0; i < 1000; i++) {
        int r = dos_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, DOS_RAND_MAX);
    }
    dos_srand_reset();
    EXPECT_EQ(dos_rand(), 346);
}

// value is a long so that one table type serves both converters; the itoa test casts it down to
// int. An empty text stands for a radix the converter refuses.
struct ConvCase { long value; int radix; const char* text; };

// Only radix 10 gives a minus sign. In the others a negative number is written as its unsigned
// 32-bit pattern: -1 in radix 16 is ffffffff, and -2 in radix 2 is 31 ones and a 0. Radix 1 and 37
// lie just outside the accepted range and must leave an empty string.
TEST(Itoa, ValuesAndRadices) {
    const ConvCase cases[] = {
        {0, 10, "0"},          {7, 10, "7"},           {-1, 10, "-1"},
        {32767, 10, "32767"},  {-32768, 10, "-32768"}, {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},       {5, 2, "101"},          {35, 36, "z"},
        {1295, 36, "zz"},      {-1, 16, "ffffffff"},   {-2, 2, "11111111111111111111111111111110"},
        {12, 1, ""},           {12, 37, ""},
    };
    for (const ConvCase& c : cases) {
        // The buffer starts with text in it, so a refused radix passes only if itoa writes the
        // terminator itself. The longest result here is 32 binary digits plus the terminator.
        char buf[40] = "garbage";
        EXPECT_EQ(itoa(static_cast<int>(c.value), buf, c.radix), buf);
        EXPECT_STREQ(buf, c.text) << c.value << " radix " << c.radix;
    }
}

TEST(Ltoa, ValuesAndRadices) {
    // The LONG_MIN text needs a 64-bit long.
    const ConvCase cases[] = {
        {0, 10, "0"}, {123456789, 10, "123456789"}, {-123456789, 10, "-123456789"},
        {2147483647L, 10, "2147483647"}, {LONG_MIN, 10, "-9223372036854775808"},
        {255, 16, "ff"}, {-1, 10, "-1"}, {10, 0, ""},
    };
    for (const ConvCase& c : cases) {
        char buf[72] = "garbage";
        EXPECT_EQ(ltoa(c.value, buf, c.radix), buf);
        EXPECT_STREQ(buf, c.text) << c.value << " radix " << c.radix;
    }
}

// ---- The way out ----

TEST(Exit, TheHookGetsTheStatusAfterTheOutputWasFlushed) {
    hl_reset();
    RunResult r = run_catching([] {
        dos_printf("Error: %s\n", "x");
        pc_exit(255);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "Error: x\n");
}

TEST(Exit, WithoutAHookTheProcessEndsWithTheStatus) {
    // EXPECT_EXIT runs its block in a child process, because here pc_exit really ends the program
    // and would take the test run with it.
    EXPECT_EXIT(
        {
            hl_reset();
            dos_printf("bye\n");
            pc_exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            hl_reset();
            pc_set_exit_hook([](int) {});  // a hook that returns does not keep the process alive
            pc_exit(9);
        },
        ::testing::ExitedWithCode(9), "");
}

// Quit handlers are plain function pointers, so their lambdas can't capture a local; the count has
// to live outside the test.
int handler_calls = 0;

TEST(Exit, QuitRequestRunsTheHandlerOrExitsWithZero) {
    struct Case { const char* what; void (*handler)(); int status; int calls; };
    const Case cases[] = {
        {"no handler", nullptr, 0, 0},
        {"a handler that leaves by itself", [] { handler_calls++; pc_exit(5); }, 5, 1},
        {"a handler that returns", [] { handler_calls++; }, 0, 1},
    };
    for (const Case& c : cases) {
        hl_reset();
        handler_calls = 0;
        // The handler is set after hl_reset, which drops any handler, as the end of this test
        // shows.
        pc_set_quit_handler(c.handler);
        RunResult r = run_catching([] { pc_quit_requested(); });
        EXPECT_TRUE(r.exited) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(handler_calls, c.calls) << c.what;
    }
    hl_reset();
    // The last case left handler_calls at 1, so the handler writes 100, a value that can only come
    // from it having run.
    pc_set_quit_handler([] { handler_calls = 100; });
    hl_reset();  // a fresh program has no handler
    RunResult r = run_catching([] { pc_quit_requested(); });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(handler_calls, 100);
}

}  // namespace
