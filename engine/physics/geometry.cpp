#include "engine/physics/geometry.h"
