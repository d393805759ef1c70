// The one world record, constant-initialised from the start values written
// in its definition (world.h).
#include "state/world.h"

const char dir_letters[5] = "HPKM";

constinit World world{};
