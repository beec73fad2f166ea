#include "engine/physics/geometry.h"
#include <gtest/gtest.h>
