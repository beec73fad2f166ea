/*
 * Forwards each save request to the page's script, when one is installed.
 */
#include "engine/web/save_sync.h"

#include <emscripten.h>

namespace ss::web {

void request_save_sync() {
    EM_ASM({ if (Module.slidestackSaves) Module.slidestackSaves.sync("commit"); });
}

}  // namespace ss::web
