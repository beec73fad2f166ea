/*
 * Sets spdlog's global pattern and level; unknown level names disable logging.
 */
#include "engine/core/log.h"

namespace ss {
void init_log(const char* level) {
    spdlog::set_pattern("[%l] %v");
    spdlog::set_level(spdlog::level::from_str(level));
}
}  // namespace ss
