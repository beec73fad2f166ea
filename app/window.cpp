// The windowed game loop and the window it draws into.
#include "app/window.h"

#include "app/runtime.h"
#include "engine/audio/device.h"
#include "engine/store/store.h"

#include <stb_image_write.h>

#if defined(__EMSCRIPTEN__)
#include "engine/web/touch_release.h"
#endif

#include <filesystem>
#include <iostream>

namespace app {

GameWindow::GameWindow(int width, int height, bool hidden, ss::RendererDef renderer) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
#if defined(__EMSCRIPTEN__)
    // The web build: WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    // Under a pixel budget the scene has its own depth buffer and the screen
    // takes only colour: no depth or stencil buffer for the browser to clear
    // at the screen's full size every frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, renderer.pixel_budget > 0 ? 0 : 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    window_ = SDL_CreateWindow("slidestack", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + err);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string err = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot create an OpenGL 3.3 context: " + err);
    }
    SDL_GL_SetSwapInterval(1);
    renderer_ = std::make_unique<ss::GlRenderer>(renderer);
}

GameWindow::~GameWindow() {
    renderer_.reset();  // GL objects go while the context is current
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void GameWindow::size(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

namespace {
// The swipe a key stands for (arrows and WASD), as a unit direction; zero for other keys.
ss::vec2 swipe_of_key(const std::string& key) {
    if (key == "left" || key == "a") return {-1.0f, 0.0f};
    if (key == "right" || key == "d") return {1.0f, 0.0f};
    if (key == "up" || key == "w") return {0.0f, 1.0f};
    if (key == "down" || key == "s") return {0.0f, -1.0f};
    return {0.0f, 0.0f};
}
}  // namespace

bool GameWindow::pump(std::vector<ss::InputEvent>& out) {
    using K = ss::InputEvent::Kind;
    bool open = true;
    // Window coordinates (points) to drawable pixels, for high-DPI screens.
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const float sx = w > 0 ? float(dw) / float(w) : 1.0f, sy = h > 0 ? float(dh) / float(h) : 1.0f;
    auto pointer = [&](float x, float y) { return ss::vec2{x * sx, float(dh) - y * sy}; };
    // The rest of a key swipe comes in later frames, as a drag's movement would.
    if (!later_.empty()) {
        out.insert(out.end(), later_.front().begin(), later_.front().end());
        later_.pop_front();
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT: open = false; break;
        case SDL_APP_WILLENTERBACKGROUND:
            background_ = true;
            if (on_background) on_background(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            background_ = false;
            if (on_background) on_background(false);
            break;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT)
                out.push_back({ev.type == SDL_MOUSEBUTTONDOWN ? K::PointerDown : K::PointerUp,
                               pointer(float(ev.button.x), float(ev.button.y)), {}});
            break;
        case SDL_MOUSEMOTION: out.push_back({K::PointerMove, pointer(float(ev.motion.x), float(ev.motion.y)), {}}); break;
        case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION: {
            // Only the first finger down is the primary pointer.
            const long long id = static_cast<long long>(ev.tfinger.fingerId);
            if (ev.type == SDL_FINGERDOWN && primary_finger_ < 0) primary_finger_ = id;
            if (id != primary_finger_) break;
            float fx = ev.tfinger.x, fy = ev.tfinger.y;
#if defined(__EMSCRIPTEN__)
            // A release where the touchend event says, not at the last move.
            if (ev.type == SDL_FINGERUP) ss::web::take_touch_release(id, fx, fy);
#endif
            const ss::vec2 p{fx * float(dw), (1.0f - fy) * float(dh)};
            out.push_back({ev.type == SDL_FINGERDOWN ? K::PointerDown : ev.type == SDL_FINGERUP ? K::PointerUp : K::PointerMove, p, {}});
            if (ev.type == SDL_FINGERUP) primary_finger_ = -1;
            break;
        }
        case SDL_KEYDOWN: case SDL_KEYUP: {
            if (ev.key.repeat) break;
            std::string key = SDL_GetKeyName(ev.key.keysym.sym);
            for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
            // Arrows and WASD are swipes: a press at the screen's centre, a
            // move of half the screen's width the next frame, the release the
            // frame after (the swipe detector sees the move before the release).
            // They are not passed on as keys (A would also be the debug key
            // that resets all progress).
            if (const ss::vec2 d = keys_as_swipes ? swipe_of_key(key) : ss::vec2(0.0f); d != ss::vec2(0.0f)) {
                if (ev.type == SDL_KEYDOWN) {
                    const ss::vec2 from{float(dw) * 0.5f, float(dh) * 0.5f};
                    const ss::vec2 to = from + d * (float(std::min(dw, dh)) * 0.5f);
                    out.push_back({K::PointerDown, from, {}, true});
                    if (later_.size() < 2) later_.resize(2);
                    later_[0].push_back({K::PointerMove, to, {}});
                    later_[1].push_back({K::PointerUp, to, {}});
                }
                break;
            }
            out.push_back({ev.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp, {}, key});
            break;
        }
        default: break;
        }
    }
#if defined(__EMSCRIPTEN__)
    ss::web::clear_touch_releases();
#endif
    return open;
}

ss::DrawStats GameWindow::draw(ss::Engine& e) {
    int w = 0, h = 0;
    size(w, h);
    return renderer_->draw(e, frame_camera(e), w, h);
}

ss::DrawStats GameWindow::draw(ss::Engine& e, int width, int height) {
    return renderer_->draw(e, frame_camera(e), width, height);
}

void GameWindow::present() { SDL_GL_SwapWindow(window_); }

bool GameWindow::save_png(const std::string& path, std::string& error) {
    int w = 0, h = 0;
    size(w, h);
    const std::vector<uint8_t> px = ss::GlRenderer::read_pixels(w, h);
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

ss::RendererDef renderer_def(const Context& ctx) {
    ss::RendererDef def;
    def.texture_dir = (std::filesystem::path(ctx.assets) / "textures").string();
    return def;
}

ss::CameraPose frame_camera(ss::Engine& e) {
    if (auto* brain = e.service<ss::CameraBrain>(); brain && brain->has_pose()) return brain->pose();
    ss::CameraPose pose;
    if (ss::ObjectRef cam = e.find("Main Camera"); !cam.empty()) {
        pose.position = cam.position();
        pose.rotation = cam.rotation();
        return pose;
    }
    pose.position = {0, 40, -30};
    pose.rotation = ss::quat_from_euler({50, 0, 0});
    return pose;
}


int run_window(Context& ctx, const std::string& scene_name, int frames) {
    try {
        GameWindow window(540, 960, false, renderer_def(ctx));
        auto rt = make_runtime(ctx, {0.0f, false});
        ss::Engine& e = rt->engine;
        const std::string scene = scene_name.empty() && !e.scene_list().empty() ? e.scene_list().front().name : scene_name;
        e.load_scene_now(scene);
        EventQueue queue;
        e.set_input_source(&queue);
        // Every store write is already committed; going to the background also
        // folds the journal into the file, pauses the audio device (the game's
        // own sound switch is separate) and stops drawing.
        window.on_background = [&e](bool away) {
            if (auto* store = e.service<ss::Store>(); store && away) store->checkpoint();
            if (auto* audio = e.service<ss::AudioDevice>()) away ? audio->suspend() : audio->resume();
        };
        // frames > 0 bounds the run, as in the headless runner; 0 runs until closed.
        Uint64 last = SDL_GetPerformanceCounter();
        for (int n = 0; (frames <= 0 || n < frames) && window.pump(queue.events); ++n) {
            const Uint64 now = SDL_GetPerformanceCounter();
            const float dt = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
            last = now;
            e.frame(dt);
            if (window.in_background()) { SDL_Delay(50); continue; }
            window.draw(e);
            window.present();
        }
        e.set_input_source(nullptr);
        return 0;
    } catch (const std::exception& ex) {
        std::cerr << "slidestack: " << ex.what() << "\n";
        return 1;
    }
}

}  // namespace app
