/*
 * Copies SDL's preference path into a string and frees SDL's buffer.
 */
#include "engine/platform/paths.h"

#include <SDL.h>

namespace ss {

std::string default_save_dir() {
    char* p = SDL_GetPrefPath("slidestack", "slidestack");
    if (!p) return {};
    std::string out = p;
    SDL_free(p);
    return out;
}

}  // namespace ss
