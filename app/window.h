// The game window: an SDL window with an OpenGL 3.3 core context and the
// renderer, owned together (RAII). Also serves hidden, for screenshots.
#pragma once

#include "app/context.h"
#include "engine/core/input.h"
#include "engine/render/gl_renderer.h"

#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Hands the window's events of one frame to the engine's input phase.
struct EventQueue : ss::InputSource {
    std::vector<ss::InputEvent> events;
    void poll(uint64_t, ss::InputState& s) override {
        ss::begin_input_frame(s);
        for (const auto& x : events) ss::apply_input_event(s, x);
        events.clear();
    }
};

class GameWindow {
public:
    // Opens a window of `width` x `height` pixels and the renderer (textures
    // from `renderer.texture_dir`); throws std::runtime_error.
    GameWindow(int width, int height, bool hidden, ss::RendererDef renderer = {});
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Turns the SDL events of this frame into input events (mouse and the
    // first finger make one primary pointer, in drawable pixels, y up; arrow
    // keys and WASD become swipes of the pointer over two frames); false once
    // the window is closed.
    bool pump(std::vector<ss::InputEvent>& out);
    // False: arrows and WASD are passed on as keys (the level editor moves its cursor with them).
    bool keys_as_swipes = true;
    // True between the app going to the background and coming back (phones):
    // no GL call may be made then.
    bool in_background() const { return background_; }
    // Called when the app goes to the background (true) or comes back (false).
    std::function<void(bool)> on_background;
    ss::DrawStats draw(ss::Engine& e);
    // Draws as a window of width x height would (into the bottom left of this one).
    ss::DrawStats draw(ss::Engine& e, int width, int height);
    void present();
    // Writes the framebuffer as a PNG file; false with a message on failure.
    bool save_png(const std::string& path, std::string& error);
    void size(int& w, int& h) const;  // drawable pixels
    const ss::GlRenderer& renderer() const { return *renderer_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<ss::GlRenderer> renderer_;
    long long primary_finger_ = -1;
    std::deque<std::vector<ss::InputEvent>> later_;  // events held back, one list per coming frame
    bool background_ = false;
};

// The renderer's settings for the project's assets.
ss::RendererDef renderer_def(const Context& ctx);

// The camera the frame is drawn from: the camera rig's resolved pose, else
// the object named "Main Camera", else a view from above and behind.
ss::CameraPose frame_camera(ss::Engine& e);

}  // namespace app
