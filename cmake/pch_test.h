// Precompiled for test binaries: the project's common headers and GoogleTest.
#pragma once

#include "cmake/pch.h"

#include <gtest/gtest.h>
