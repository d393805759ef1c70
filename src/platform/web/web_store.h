// The player's files in the browser (the score table and the replays, kept
// in the page's storage that every tab of the site shares) and replays in
// the page: the game's side. The page's side is web_store.js.
#pragma once

// Before the game: the storage lock for the score table, and either the
// replay the page was asked to show or the recording of this run.
void web_store_start();

// Hooks of the backend's waits: requests of the page (keep the replay of
// this run now), and the end of the run (its replay stored).
void web_store_poll();
void web_store_at_exit();

// While a replay plays, the game's time is the page's time run at the
// player's speed (standing still while paused, eight times as fast while
// Right is held). web_replay_clock_us maps the page's clock to the game's;
// web_replay_page_ms the game's time of a wake-up to the page's clock.
long long web_replay_clock_us(long long page_us);
double web_replay_page_ms(long long game_us);
