// Precompiled for the executable's commands: the common headers and CLI11.
#pragma once

#include "cmake/pch.h"

#include <CLI/CLI.hpp>
