// `slidestack edit [FILE]`: the level editor in the window (docs/editor.md).
// FILE is opened when it exists and is where Save writes (default:
// my_level.level in the current folder). Play runs the level in the real
// game (the level scene, its components and rules, on a fresh in-memory
// store) until it is won or lost, Back is pressed or Escape; then the editor
// comes back with the board as it was. The editor logs what it does
// (the layout of its cells and buttons at the start, every verdict, saves,
// play-tests), which the window test follows.
// --frames N stops after N frames, --screenshot F.png writes the last frame.
// Exit 0 when the window closes, 1 when it cannot open, 2 on a bad option.
#include "app/play_session.h"
#include "app/runtime.h"
#include "app/window.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/editor/editor_screen.h"
#include "game/levels/level_compiler.h"
#include "game/play/player_control.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace app {

namespace fs = std::filesystem;

namespace {

struct EditOptions {
    std::string file;
    int frames = 0;
    std::string screenshot;
};

// Seconds between a play-test's end (won or lost) and the editor's return:
// long enough to see the win or the loss.
constexpr float kResultSeconds = 2.5f;

// Plays `text` in the window; returns how it ended: "won", "lost", "back",
// "left" (the game went to another scene) or "closed" (the window closed).
std::string play_test(Context& ctx, GameWindow& window, const std::string& text) {
    const fs::path path = fs::temp_directory_path() / ("slidestack-playtest-" + std::to_string(SDL_GetTicks64()) + ".level");
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string outcome = "closed";
    {
        auto rt = make_runtime(ctx, {0.0f, false, true});
        ss::Engine& e = rt->engine;
        auto loader = level_scene_loader(ctx, path.string());
        e.set_scene_loader(loader.get());
        EventQueue queue;
        e.set_input_source(&queue);
        e.load_scene_now("Levels");
        if (!e.scene_error().empty()) {
            spdlog::error("editor: the play-test cannot start: {}", e.scene_error());
            outcome = "failed";
        } else {
            spdlog::info("editor: play-test started");
            window.keys_as_swipes = true;
            bool back = false;
            ss::ObjectRef button = game::editor::add_play_test_back_button(e, back);
            float ended_for = -1.0f;
            Uint64 last = SDL_GetPerformanceCounter();
            while (window.pump(queue.events)) {
                const Uint64 now = SDL_GetPerformanceCounter();
                const float dt = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
                last = now;
                for (const ss::InputEvent& ev : queue.events)
                    if (ev.kind == ss::InputEvent::Kind::KeyDown && ev.key == "escape") back = true;
                e.frame(dt);
                if (!button.alive()) button = game::editor::add_play_test_back_button(e, back);  // a restart reloads the scene
                if (back) {
                    outcome = "back";
                    break;
                }
                if (e.active_scene().name != "Levels") {
                    outcome = "left";
                    break;
                }
                if (auto p = e.find_component<game::PlayerControl>(); p.alive() && (p->is_win || p->is_lose)) {
                    if (ended_for < 0.0f) {
                        ended_for = 0.0f;
                        spdlog::info("editor: play-test {}", p->is_win ? "won" : "lost");
                    }
                    ended_for += dt;
                    if (ended_for >= kResultSeconds) {
                        outcome = p->is_win ? "won" : "lost";
                        break;
                    }
                }
                window.draw(e);
                window.present();
            }
        }
        e.set_input_source(nullptr);
        rt.reset();  // before the loader it points at
    }
    std::error_code ec;
    fs::remove(path, ec);
    window.keys_as_swipes = false;
    spdlog::info("editor: play-test ended: {}", outcome);
    return outcome;
}

// The .level files next to the edited file, then the shipped ones.
std::vector<std::string> level_files(const Context& ctx, const std::string& file) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const fs::path& dir : {fs::absolute(file).parent_path(), fs::path(ctx.assets) / "levels"}) {
        std::vector<std::string> here;
        for (const auto& f : fs::directory_iterator(dir, ec))
            if (f.path().extension() == ".level") here.push_back(f.path().lexically_normal().string());
        std::sort(here.begin(), here.end());
        out.insert(out.end(), here.begin(), here.end());
    }
    return out;
}

void log_layout(game::editor::EditorScreen& screen, GameWindow& window) {
    int dw = 0, dh = 0;
    window.size(dw, dh);
    // Window pixels from the top left, as a pointer tool (xdotool) takes them.
    auto top_left = [&](ss::vec2 p) { return std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(float(dh) - p.y))); };
    const auto& lv = screen.editor().level();
    spdlog::info("editor: board {}x{}, cell 0,0 at {}, cell size {:.1f}", lv.width, lv.height, top_left(screen.cell_centre({0, 0})),
                 screen.cell_pixels());
    for (const char* name : {"Undo", "Redo", "Size", "Open", "Save", "Show", "Play", "Info", "Share"})
        if (ss::ObjectRef b = screen.button(name); !b.empty())
            spdlog::info("editor: button '{}' at {}", name, top_left(b.engine().service<ss::ui::UiSystem>()->screen_centre(b)));
    for (const game::editor::PaletteEntry& p : game::editor::palette())
        if (ss::ObjectRef b = screen.button(std::string("palette ") + p.ch); !b.empty())
            spdlog::info("editor: button 'palette {}' at {}", p.ch, top_left(b.engine().service<ss::ui::UiSystem>()->screen_centre(b)));
}

int run_edit(Context& ctx, const EditOptions& o) {
    ss::init_log(ctx.log_level.c_str());
    const std::string file = o.file.empty() ? "my_level.level" : o.file;
    game::editor::EditLevel start = game::editor::blank_level();
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
        start = game::editor::from_text(game::level::read_text_file(file));
        spdlog::info("editor: opened {}", file);
    }
    try {
        GameWindow window(540, 960, false, renderer_def(ctx));
        window.keys_as_swipes = false;
        auto e = make_tool_engine(ctx);
        ss::ui::UiDef def;
        def.image_dir = (fs::path(ctx.assets) / "images").string();
        auto ui = std::make_unique<ss::ui::UiSystem>(*e, def);
        if (ctx.safe_area.size() == 4) ui->set_safe_area({ctx.safe_area[0], ctx.safe_area[2], ctx.safe_area[1], ctx.safe_area[3]});
        int w = 0, h = 0;
        window.size(w, h);
        ui->set_screen(w, h);
        EventQueue queue;
        e->set_input_source(&queue);
        game::editor::EditorScreen screen(*e, start);
        std::string play_text;
        screen.on_play = [&](const std::string& text) { play_text = text; };
        screen.on_save = [&](const std::string& text) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out) {
                spdlog::error("editor: cannot write {}", file);
                screen.say("Cannot write " + file);
                return;
            }
            spdlog::info("editor: saved {} ({} bytes)", file, text.size());
            screen.say("Saved " + fs::path(file).filename().string());
        };
        screen.on_open = [&] {
            std::vector<std::string> files = level_files(ctx, file), names;
            for (const std::string& f : files) names.push_back(fs::relative(f, fs::absolute(file).parent_path(), ec).string());
            screen.show_choices("Open a level", names, [&, files, names](const std::string& pick) {
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == pick) {
                        screen.open(game::editor::from_text(game::level::read_text_file(files[i])));
                        spdlog::info("editor: opened {}", files[i]);
                        screen.say("Opened " + fs::path(files[i]).filename().string());
                    }
            });
        };
        screen.on_share = [&](const std::string& fragment) {
            std::cout << "#" << fragment << std::endl;
            spdlog::info("editor: share link #{}", fragment);
            screen.say("Link printed to the terminal (" + std::to_string(fragment.size()) + " characters)");
        };
        bool laid_out = false;
        Uint64 last = SDL_GetPerformanceCounter();
        for (int n = 0; (o.frames <= 0 || n < o.frames) && window.pump(queue.events); ++n) {
            const Uint64 now = SDL_GetPerformanceCounter();
            const float dt = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
            last = now;
            e->frame(dt);
            screen.update(dt);
            if (window.in_background()) {
                SDL_Delay(50);
                continue;
            }
            window.draw(*e);
            if (!laid_out) {
                log_layout(screen, window);
                laid_out = true;
            }
            if (!o.screenshot.empty() && o.frames > 0 && n == o.frames - 1) {
                std::string err;
                if (!window.save_png(o.screenshot, err)) spdlog::error("editor: {}", err);
            }
            window.present();
            if (!play_text.empty()) {
                const std::string text = std::move(play_text);
                play_text.clear();
                const std::string how = play_test(ctx, window, text);
                screen.say(how == "won" ? "Play-test won" : how == "lost" ? "Play-test lost" : "Back from the play-test");
                queue.events.clear();
                last = SDL_GetPerformanceCounter();
                if (how == "closed") break;
            }
        }
        e->set_input_source(nullptr);
        return 0;
    } catch (const std::exception& ex) {
        std::cerr << "slidestack edit: " << ex.what() << "\n";
        return 1;
    }
}

}  // namespace

void add_command_edit(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<EditOptions>();
    CLI::App* sub = app.add_subcommand("edit", "the level editor, in a window");
    sub->add_option("file", o->file, "level file to open and save (default: my_level.level)");
    sub->add_option("--frames", o->frames, "stop after this many frames (0: run until closed)")->check(CLI::NonNegativeNumber);
    sub->add_option("--screenshot", o->screenshot, "write the last frame as a PNG (with --frames)");
    sub->callback([&ctx, o] { ctx.exit_code = run_edit(ctx, *o); });
}

}  // namespace app
