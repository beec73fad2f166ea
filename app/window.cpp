// The windowed game loop. Drawing comes with the renderer; until then the
// window shows the clear colour and runs the same frames as the headless loop.
#include "app/runtime.h"

#include <SDL.h>

#include <iostream>

namespace app {

int run_window(Context& ctx, const std::string& scene_name) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << "slidestack: cannot start SDL video: " << SDL_GetError() << "\n";
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("slidestack", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                       SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!win) {
        std::cerr << "slidestack: cannot open a window: " << SDL_GetError() << "\n";
        SDL_Quit();
        return 1;
    }
    int code = 0;
    {
        auto rt = make_runtime(ctx, {0.0f, false});
        ss::Engine& e = rt->engine;
        std::string scene = scene_name.empty() && !e.scene_list().empty() ? e.scene_list().front().name : scene_name;
        e.load_scene_now(scene);
        ss::InputState& in = e.input();
        Uint64 last = SDL_GetPerformanceCounter();
        bool running = true;
        while (running) {
            // Events are gathered before the frame; the engine's own input
            // phase then sees them (no input source is set for the window).
            std::vector<ss::InputEvent> events;
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
                int w = 0, h = 0;
                SDL_GetWindowSize(win, &w, &h);
                switch (ev.type) {
                case SDL_QUIT: running = false; break;
                case SDL_MOUSEBUTTONDOWN:
                    if (ev.button.button == SDL_BUTTON_LEFT) events.push_back({ss::InputEvent::Kind::PointerDown, {float(ev.button.x), float(h - ev.button.y)}, {}});
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.button == SDL_BUTTON_LEFT) events.push_back({ss::InputEvent::Kind::PointerUp, {float(ev.button.x), float(h - ev.button.y)}, {}});
                    break;
                case SDL_MOUSEMOTION: events.push_back({ss::InputEvent::Kind::PointerMove, {float(ev.motion.x), float(h - ev.motion.y)}, {}}); break;
                case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION: {
                    const ss::vec2 p{ev.tfinger.x * float(w), (1.0f - ev.tfinger.y) * float(h)};
                    auto k = ev.type == SDL_FINGERDOWN ? ss::InputEvent::Kind::PointerDown
                           : ev.type == SDL_FINGERUP ? ss::InputEvent::Kind::PointerUp : ss::InputEvent::Kind::PointerMove;
                    events.push_back({k, p, {}});
                    break;
                }
                case SDL_KEYDOWN: case SDL_KEYUP: {
                    std::string key = SDL_GetKeyName(ev.key.keysym.sym);
                    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
                    events.push_back({ev.type == SDL_KEYDOWN ? ss::InputEvent::Kind::KeyDown : ss::InputEvent::Kind::KeyUp, {}, key});
                    break;
                }
                default: break;
                }
            }
            struct Queue : ss::InputSource {
                std::vector<ss::InputEvent>* ev;
                void poll(uint64_t, ss::InputState& s) override {
                    ss::begin_input_frame(s);
                    for (auto& x : *ev) ss::apply_input_event(s, x);
                }
            } queue;
            queue.ev = &events;
            e.set_input_source(&queue);
            const Uint64 now = SDL_GetPerformanceCounter();
            const float dt = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
            last = now;
            e.frame(dt);
            e.set_input_source(nullptr);
            (void)in;
            SDL_Delay(1);
        }
    }
    SDL_DestroyWindow(win);
    SDL_Quit();
    return code;
}

}  // namespace app
