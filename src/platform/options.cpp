/*
 * Defines the global start-up options; the initializer and the reset must list identical defaults.
 */
#include "platform/options.h"

PcOptions pc_options = {0, 0, 0, 1, 1, {-1, -1, -1, -1, -1, -1, -1, -1}, nullptr, nullptr, nullptr, nullptr, 0};

void pc_options_reset()
{
    pc_options = PcOptions{0, 0, 0, 1, 1, {-1, -1, -1, -1, -1, -1, -1, -1}, nullptr, nullptr, nullptr, nullptr, 0};
}
