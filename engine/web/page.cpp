/*
 * Talks to the browser page through inline JavaScript: it reads the page's size, insets and
 * address options, and hands frame times and errors back. The page's hooks on Module are optional;
 * without them the window's size and zero insets are used, and reports are dropped.
 */
#include "engine/web/page.h"

#include <emscripten.h>

namespace ss::web {

PageView read_page_view() {
    PageView v;
    double out[7] = {};
    // Shifting by 3 turns the byte address of out into an index of 8-byte doubles: 4096 becomes
    // 512.
    EM_ASM({
        const o = $0 >> 3;
        const page = Module.slidestackPage ? Module.slidestackPage() : null;
        HEAPF64[o + 0] = page ? page.width : window.innerWidth;
        HEAPF64[o + 1] = page ? page.height : window.innerHeight;
        HEAPF64[o + 2] = window.devicePixelRatio || 1;
        HEAPF64[o + 3] = page ? page.left : 0;
        HEAPF64[o + 4] = page ? page.right : 0;
        HEAPF64[o + 5] = page ? page.top : 0;
        HEAPF64[o + 6] = page ? page.bottom : 0;
    }, out);
    v.width = int(out[0]);
    v.height = int(out[1]);
    v.pixel_ratio = out[2] > 0.0 ? float(out[2]) : 1.0f;
    v.inset_left = float(out[3]);
    v.inset_right = float(out[4]);
    v.inset_top = float(out[5]);
    v.inset_bottom = float(out[6]);
    return v;
}

PageOptions read_page_options() {
    PageOptions o;
    // -1 means absent, not a number or negative, while 0 stays a real value; 9000 is cut to 8192.
    o.shadow_size = EM_ASM_INT({
        const v = new URLSearchParams(window.location.search).get('shadow');
        const n = v === null ? NaN : parseInt(v, 10);
        return isNaN(n) || n < 0 ? -1 : Math.min(n, 8192);
    });
    o.pixel_budget = EM_ASM_INT({
        const v = new URLSearchParams(window.location.search).get('pixels');
        const n = v === null ? NaN : parseInt(v, 10);
        return isNaN(n) || n < 0 ? -1 : Math.min(n, 100000000);
    });
    return o;
}

void report_frame(double work_ms) {
    EM_ASM({ if (Module.slidestackFrame) Module.slidestackFrame($0); }, work_ms);
}

void show_error(const std::string& message) {
    EM_ASM({ if (Module.slidestackError) Module.slidestackError(UTF8ToString($0)); }, message.c_str());
}

}  // namespace ss::web
