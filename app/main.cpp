// slidestack: the game, its headless runner and its tools (app/app_main.cpp).
#include "engine/core/heap.h"

namespace app { int main(int argc, char** argv); }

int main(int argc, char** argv) {
    ss::reserve_heap_in_large_pages();  // a large level's objects fault in 2 MB at a time
    return app::main(argc, argv);
}
