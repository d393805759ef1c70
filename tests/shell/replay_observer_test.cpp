// The shell's replay observer (shell/replay_source.h): it tells the
// replays the rank of a kept score and passes every event on to the
// observer that was set before it, once, however often it is registered.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "shell/replay_source.h"
#include "state/observer.h"

namespace {

std::vector<std::pair<int16_t, int32_t>> g_seen;

void before(int16_t event, int32_t value) { g_seen.push_back({event, value}); }

TEST(ReplayObserver, PassesEveryEventOnToTheObserverBeforeIt) {
    g_seen.clear();
    game_observe(before);
    game_replay_register();
    game_replay_register();   // a second start of a run: still one link
    EXPECT_EQ(game_observer(), &game_replay_observer);
    game_event(GAME_EVENT_SCORE_KEPT, 3);   // no replay is being recorded: the platform keeps nothing
    game_event(GAME_EVENT_SCREEN, SCREEN_HIGH_SCORES);
    EXPECT_EQ(g_seen, (std::vector<std::pair<int16_t, int32_t>>{{GAME_EVENT_SCORE_KEPT, 3},
                                                                {GAME_EVENT_SCREEN, SCREEN_HIGH_SCORES}}));
    game_observe(nullptr);
    game_replay_next = nullptr;
}

}  // namespace
