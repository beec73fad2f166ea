// Logging: spdlog with plain one-line messages ("[level] text").
#pragma once

#include <spdlog/spdlog.h>

namespace ss {
// Sets the plain line pattern and the level ("debug", "info", "warn", "error", "off").
void init_log(const char* level = "info");
}  // namespace ss
