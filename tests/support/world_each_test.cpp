// Puts the world back before every test, so that no test sees what the one
// before it (in any order, any repeat) left behind, and frees what the last
// one left before the leak check at the exit. Linked into every test
// program as an object of its own (tests/CMakeLists.txt), so it is there
// whether or not a test uses the other helpers.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/keymap.h"
#include "state/state.h"

namespace {

class WorldResetEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        pc_faults_clear();
        keymap_reset();
        world_reset();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { world_free(); }
};

const bool g_world_reset_each_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorldResetEachTest);
    return true;
}();

}  // namespace
