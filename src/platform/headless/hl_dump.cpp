// State dumps of the headless runner: the program's own dump function at the
// current BIOS tick.
#include <string>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/pc_core.h"

namespace {
HlDumpFn g_dump = nullptr;
}  // namespace

void hl_set_dump(HlDumpFn dump) { g_dump = dump; }

std::string hl_dump_json() {
    int32_t tick = pc_ticks_at(be_now_us());
    if (g_dump) return g_dump(tick);
    return "{\n  \"tick\": " + std::to_string(tick) + "\n}\n";
}
