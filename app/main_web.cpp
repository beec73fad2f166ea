// The game in a web page (scripts/build-web): the same runtime, window and
// scenes as the desktop game; the browser drives the loop, one frame per
// call of its frame callback, and nothing here blocks or sleeps.
//
// The page (web/index.html) gives the canvas the viewport; each frame the
// window follows the viewport's CSS size (SDL makes the drawing buffer that
// size times the device pixel ratio), and the UI gets the safe-area insets
// in drawable pixels. The store sits in /save (IDBFS) and asks the page to
// copy it to IndexedDB after every commit. slidestack_query() answers the
// page's (and the browser test's) questions about the running game.
#include "app/edit_web.h"
#include "app/runtime.h"
#include "app/window.h"
#include "engine/audio/device.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/web/page.h"
#include "engine/web/save_sync.h"
#include "game/play/player_control.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct WebGame {
    app::Context ctx;
    std::unique_ptr<app::GameWindow> window;
    std::unique_ptr<app::Runtime> runtime;
    app::EventQueue queue;
    double last_ms = 0.0;
    uint64_t frames = 0;
    size_t pointer_events = 0;  // pointer events handed to the engine (touch and mouse)
    size_t pointer_presses = 0; // of which presses
    ss::web::PageView view;
};

constexpr int kWebShadowSize = 1024;
// The scene is drawn with at most this many pixels (a phone's CSS pixels,
// about 390 x 844, at ratio 1) and brought up to the screen's; the UI is
// drawn at the screen's own pixels. Phones' screens have three times the
// pixels per side, nine times the pixels to shade.
constexpr int kWebPixelBudget = 340000;

// Lives for the page's lifetime: the browser calls frame() until the tab goes.
WebGame* web_game = nullptr;

// Keeps the window at the page's viewport and the UI's insets at the page's safe area.
void follow_page(WebGame& g) {
    const ss::web::PageView v = ss::web::read_page_view();
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int ww = 0, wh = 0;
    if (w) SDL_GetWindowSize(w, &ww, &wh);
    if (w && v.width > 0 && v.height > 0 && (v.width != ww || v.height != wh || v.pixel_ratio != g.view.pixel_ratio))
        SDL_SetWindowSize(w, v.width, v.height);
    g.view = v;
    if (auto* ui = g.runtime->engine.service<ss::ui::UiSystem>()) {
        const float r = v.pixel_ratio;
        ui->set_safe_area({v.inset_left * r, v.inset_right * r, v.inset_top * r, v.inset_bottom * r});
    }
}

void frame() {
    WebGame& g = *web_game;
    try {
        const double start = emscripten_get_now();
        follow_page(g);
        ss::Engine& e = g.runtime->engine;
        g.window->pump(g.queue.events);
        for (const ss::InputEvent& ev : g.queue.events)
            if (ev.kind != ss::InputEvent::Kind::KeyDown && ev.kind != ss::InputEvent::Kind::KeyUp) {
                ++g.pointer_events;
                g.pointer_presses += ev.kind == ss::InputEvent::Kind::PointerDown;
            }
        // The first frame counts as one fixed step; a tab that was in the
        // background resumes without a burst of catch-up (the engine caps it).
        const float dt = g.last_ms > 0.0 ? float((start - g.last_ms) / 1000.0) : 0.02f;
        g.last_ms = start;
        e.frame(dt);
        g.window->draw(e);
        g.window->present();
        ++g.frames;
        ss::web::report_frame(emscripten_get_now() - start);
    } catch (const std::exception& ex) {
        spdlog::error("web: the frame failed: {}", ex.what());
        ss::web::show_error(std::string("The game stopped: ") + ex.what());
        emscripten_cancel_main_loop();
    }
}

// A frame of the level editor (index.html?edit or a share link): the
// window follows the viewport as in the game.
void editor_frame() {
    WebGame& g = *web_game;
    try {
        const double start = emscripten_get_now();
        const ss::web::PageView v = ss::web::read_page_view();
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        int ww = 0, wh = 0;
        if (w) SDL_GetWindowSize(w, &ww, &wh);
        if (w && v.width > 0 && v.height > 0 && (v.width != ww || v.height != wh)) SDL_SetWindowSize(w, v.width, v.height);
        g.view = v;
        const float dt = g.last_ms > 0.0 ? float(std::min((start - g.last_ms) / 1000.0, 0.1)) : 0.02f;
        g.last_ms = start;
        app::web_editor_frame(dt);
        ++g.frames;
        ss::web::report_frame(emscripten_get_now() - start);
    } catch (const std::exception& ex) {
        spdlog::error("web: the editor's frame failed: {}", ex.what());
        ss::web::show_error(std::string("The editor stopped: ") + ex.what());
        emscripten_cancel_main_loop();
    }
}

}  // namespace

// The running game for the page's tests and console, as one JSON object:
// frames drawn, pointer events and presses received, drawable size, the UI's safe area,
// the scene, the player (outcome "won" / "lost" / "playing", whether it
// stands still, where it is) and the saved progress (every store entry).
extern "C" EMSCRIPTEN_KEEPALIVE const char* slidestack_query() {
    static std::string out;
    nlohmann::json j;
    if (web_game && !web_game->runtime && web_game->window && web_game->frames > 0) {
        j["ready"] = true;  // the level editor
        j["frames"] = web_game->frames;
        j["editor"] = app::web_editor_query();
    } else if (!web_game || !web_game->runtime) {
        j["ready"] = false;
    } else {
        ss::Engine& e = web_game->runtime->engine;
        j["ready"] = true;
        j["frames"] = web_game->frames;
        j["pointer_events"] = web_game->pointer_events;
        j["pointer_presses"] = web_game->pointer_presses;
        int w = 0, h = 0;
        web_game->window->size(w, h);
        j["drawable"] = {w, h};
        j["pixel_ratio"] = web_game->view.pixel_ratio;
        j["safe_area"] = {web_game->view.inset_left, web_game->view.inset_right, web_game->view.inset_top, web_game->view.inset_bottom};
        j["scene"] = e.active_scene().name;
        j["objects"] = e.object_count();
        const ss::InputState& in = e.input();
        j["pointer"] = {in.pointer.x, in.pointer.y};
        if (auto* ui = e.service<ss::ui::UiSystem>()) {
            const ss::ui::SafeArea& a = ui->safe_area();
            j["ui_safe_area"] = {a.left, a.right, a.top, a.bottom};
        }
        if (auto p = e.find_component<game::PlayerControl>(); p.alive()) {
            auto rb = p->get<ss::RigidBody>();
            const bool moving = p->is_Moving || p->is_Moving_auto || p->hole_active || p->is_moving_to_hole ||
                                (rb.alive() && rb->velocity() != ss::vec3(0.0f));
            const ss::vec3 at = p->object().position();
            j["player"] = {{"outcome", p->is_win ? "won" : p->is_lose ? "lost" : "playing"},
                           {"standing", !moving},
                           {"position", {at.x, at.y, at.z}}};
        }
        nlohmann::json saves = nlohmann::json::object();
        if (auto* store = e.service<ss::Store>()) {
            j["persistent"] = store->persistent();
            for (const ss::StoreEntry& s : store->entries())
                saves[s.key] = s.type == ss::StoreType::Int ? nlohmann::json(s.i) : nlohmann::json(s.f);
        }
        j["saves"] = saves;
    }
    out = j.dump();
    return out.c_str();
}

// For the browser test and the console: stores `value` under `key` as an
// int entry, as a settings screen's switch would (1 when stored).
extern "C" EMSCRIPTEN_KEEPALIVE int slidestack_store_set_int(const char* key, int value) {
    if (!web_game || !web_game->runtime) return 0;
    auto* store = web_game->runtime->engine.service<ss::Store>();
    return store && store->set_int(key, value) ? 1 : 0;
}

// The page was hidden (1: another tab, the phone's home screen, a lock) or
// shown again (0), called by web/pre.js. As when the desktop game goes to
// the background: hidden folds the store's journal into its file (the page
// then copies it to IndexedDB) and pauses the audio device; shown resumes it.
// The browser stops calling frame() on its own while the page is hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void slidestack_page_hidden(int hidden) {
    if (!web_game || !web_game->runtime) return;
    ss::Engine& e = web_game->runtime->engine;
    if (auto* store = e.service<ss::Store>(); store && hidden) store->checkpoint();
    if (auto* audio = e.service<ss::AudioDevice>()) hidden ? audio->suspend() : audio->resume();
}

// For benchmarks: runs `n` frames back to back (1/60 s each), each drawn and
// waited for (a one-pixel read makes the GPU finish it), and answers the
// median milliseconds of one such frame; -1 before the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE double slidestack_time_frames(int n) {
    if (!web_game || !web_game->runtime || n <= 0) return -1.0;
    ss::Engine& e = web_game->runtime->engine;
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const double start = emscripten_get_now();
        e.frame(1.0f / 60.0f);
        web_game->window->draw(e);
        unsigned char px[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        ms.push_back(emscripten_get_now() - start);
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

namespace {
double median_of(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}
}  // namespace

// For the browser test and benchmarks: runs `n` frames back to back as
// slidestack_time_frames does, and answers JSON with the medians of the
// whole frame, the game's work (update) and the drawing (draw calls and
// the GPU finishing them), and the pixels the scene was drawn with (fewer
// than the drawable's under the renderer's pixel budget).
extern "C" EMSCRIPTEN_KEEPALIVE const char* slidestack_frame_timing(int n) {
    static std::string out;
    nlohmann::json j;
    if (!web_game || !web_game->runtime || n <= 0) {
        out = j.dump();
        return out.c_str();
    }
    ss::Engine& e = web_game->runtime->engine;
    std::vector<double> total, work, draw;
    int64_t pixels = 0;
    int w = 0, h = 0;
    web_game->window->size(w, h);
    for (int i = 0; i < n; ++i) {
        const double start = emscripten_get_now();
        e.frame(1.0f / 60.0f);
        const double updated = emscripten_get_now();
        const ss::DrawStats stats = web_game->window->draw(e);
        unsigned char px[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        const double end = emscripten_get_now();
        total.push_back(end - start);
        work.push_back(updated - start);
        draw.push_back(end - updated);
        pixels = stats.scene_pixels;
    }
    j["frames"] = n;
    j["frame_ms"] = median_of(total);
    j["work_ms"] = median_of(work);
    j["draw_ms"] = median_of(draw);
    j["drawn_pixels"] = pixels;
    j["drawable"] = {w, h};
    out = j.dump();
    return out.c_str();
}

int main() {
    try {
        web_game = new WebGame;
        web_game->ctx.assets = "/assets";
        web_game->ctx.save_dir = ss::web::kSaveDir;
        ss::init_log(web_game->ctx.log_level.c_str());
        web_game->view = ss::web::read_page_view();
        const int w = web_game->view.width > 0 ? web_game->view.width : 390, h = web_game->view.height > 0 ? web_game->view.height : 844;
        // Shadows: a 1024-texel map, and the scene's pixels capped, unless the
        // address asks otherwise (phones and software GL draw the desktop's
        // 2048 map and a full-resolution scene slowly).
        ss::RendererDef look = app::renderer_def(web_game->ctx);
        const ss::web::PageOptions options = ss::web::read_page_options();
        look.shadow_size = options.shadow_size >= 0 ? options.shadow_size : kWebShadowSize;
        look.pixel_budget = options.pixel_budget >= 0 ? options.pixel_budget : kWebPixelBudget;
        web_game->window = std::make_unique<app::GameWindow>(w, h, false, look);
        if (app::web_wants_editor()) {
            app::start_web_editor(web_game->ctx, *web_game->window);
            emscripten_set_main_loop(editor_frame, 0, 0);
            return 0;
        }
        web_game->runtime = app::make_runtime(web_game->ctx, {0.0f, false});
        ss::Engine& e = web_game->runtime->engine;
        if (auto* store = e.service<ss::Store>()) {
            // After each commit the journal is folded into the file, so the
            // journal stays a few pages long (the copy to IndexedDB takes
            // whole files), then the folder is copied.
            store->on_commit([store] {
                store->checkpoint();
                ss::web::request_save_sync();
            });
            store->checkpoint();
            ss::web::request_save_sync();  // the first-run initialisation, if it just ran
        }
        if (e.scene_list().empty()) throw std::runtime_error("the scene list is empty");
        e.load_scene_now(e.scene_list().front().name);
        if (!e.scene_error().empty()) throw std::runtime_error(e.scene_error());
        e.set_input_source(&web_game->queue);
    } catch (const std::exception& ex) {
        spdlog::error("web: cannot start the game: {}", ex.what());
        ss::web::show_error(std::string("The game cannot start: ") + ex.what());
        return 1;
    }
    // 0 fps: the browser's frame callback; main returns and the loop goes on.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
