#include "engine/web/touch_release.h"

#include <emscripten.h>

namespace ss::web {

bool take_touch_release(long long id, float& x, float& y) {
    double out[2] = {};
    // Finger ids are small integers in every browser; a double holds them exactly.
    const int found = EM_ASM_INT({
        const ups = Module.slidestackTouchUps;
        if (!ups) return 0;
        for (let i = 0; i < ups.length; i++) {
            if (ups[i][0] !== $0) continue;
            HEAPF64[($1 >> 3) + 0] = ups[i][1];
            HEAPF64[($1 >> 3) + 1] = ups[i][2];
            ups.splice(i, 1);
            return 1;
        }
        return 0;
    }, double(id), out);
    if (!found) return false;
    x = float(out[0]);
    y = float(out[1]);
    return true;
}

void clear_touch_releases() {
    // Each entry lives through three frames' events at most ([3] counts
    // them): one that belongs to an SDL event the window has not met yet is
    // still there when it comes.
    EM_ASM({
        const ups = Module.slidestackTouchUps;
        if (!ups) return;
        for (let i = ups.length - 1; i >= 0; i--)
            if ((ups[i][3] = (ups[i][3] || 0) + 1) >= 3) ups.splice(i, 1);
    });
}

}  // namespace ss::web
