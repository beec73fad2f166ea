// Headers that nearly every translation unit of the project parses: compiled
// once per target (see cmake/Modules.cmake) to keep builds quick.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
