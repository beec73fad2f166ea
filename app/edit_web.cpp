// The level editor in the web page: see edit_web.h.
#include "app/edit_web.h"

#include "app/play_session.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "engine/web/page.h"
#include "engine/web/save_sync.h"
#include "game/editor/editor_screen.h"
#include "game/editor/level_link.h"
#include "game/levels/level_compiler.h"
#include "game/play/player_control.h"

#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace app {

namespace fs = std::filesystem;

namespace {

// How long the game keeps running after a win or a loss before the editor returns, so the player
// sees the outcome.
constexpr float kResultSeconds = 2.5f;

// One run of the level in a game of its own. The engine inside rt is given plain pointers to
// loader and queue, so both must outlive it.
struct PlayTest {
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<ss::SceneLoader> loader;
    EventQueue queue;
    ss::ObjectRef back_button;
    bool back = false;
    // Seconds since the outcome was first seen; negative while the level is undecided.
    float ended_for = -1.0f;
    std::string result;  // "won", "lost" once it has ended
};

struct WebEditor {
    Context* ctx = nullptr;
    GameWindow* window = nullptr;
    std::unique_ptr<ss::Engine> engine;
    std::unique_ptr<ss::ui::UiSystem> ui;
    std::unique_ptr<game::editor::EditorScreen> screen;
    EventQueue queue;
    std::unique_ptr<PlayTest> play;
    // Level text waiting to be played. on_play fills it and web_editor_frame takes it once its
    // frame is done; empty means nothing is waiting.
    std::string play_text;
    std::string fragment;      // the last share link's fragment
    std::string last_play;     // how the last play-test ended
    // Counts play-tests that did start; a failed start leaves it as it was.
    int play_tests = 0;
};

// Null until start_web_editor runs. It is not freed here, because the screen's callbacks keep a
// reference to it.
WebEditor* editor = nullptr;

std::string js_string(const char* script) {
    // Emscripten returns a buffer that its next call reuses, so the text is copied into a
    // std::string at once.
    const char* s = emscripten_run_script_string(script);
    return s ? s : "";
}

fs::path my_levels_dir() { return fs::path(ss::web::kSaveDir) / "levels"; }

// A file name for a level's name: letters and digits, the rest '_'.
std::string file_name_for(const std::string& name) {
    // "My Level 2" gives "my_level_2.level". Names that differ only in case or punctuation share a
    // file, and the later save replaces the earlier one.
    std::string out;
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
    if (out.empty()) out = "level";
    // The cut comes before the extension is added, so a long name still ends in ".level", which
    // the listings filter on.
    return out.substr(0, 60) + ".level";
}

// Builds the whole play-test in a local and hands it to w.play only once the scene has loaded. If
// loading fails, w.play stays null and the editor carries on with a message.
void start_play(WebEditor& w, const std::string& text) {
    const fs::path path = fs::path("/tmp") / "playtest.level";
    fs::create_directories(path.parent_path());
    {
        // The inner block closes the stream, so the text is fully written before the scene loader
        // is given the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    auto p = std::make_unique<PlayTest>();
    // Frames last as long as dt says, the game is not headless, and the store is in memory, so
    // playing a level leaves saved progress alone.
    p->rt = make_runtime(*w.ctx, {0.0f, false, true});
    ss::Engine& e = p->rt->engine;
    p->loader = level_scene_loader(*w.ctx, path.string());
    e.set_scene_loader(p->loader.get());
    e.set_input_source(&p->queue);
    e.load_scene_now("Levels");
    if (!e.scene_error().empty()) {
        spdlog::error("editor: the play-test cannot start: {}", e.scene_error());
        e.set_input_source(nullptr);
        w.screen->say("The play-test cannot start");
        return;
    }
    p->back_button = game::editor::add_play_test_back_button(e, p->back);
    w.play = std::move(p);
    ++w.play_tests;
    spdlog::info("editor: play-test started");
}

void end_play(WebEditor& w, const std::string& how) {
    w.play->rt->engine.set_input_source(nullptr);
    // The engine goes first, while the loader and the queue it points to still exist; resetting
    // w.play alone would destroy the members in reverse order, rt last.
    w.play->rt.reset();
    w.play.reset();
    w.last_play = how;
    spdlog::info("editor: play-test ended: {}", how);
    w.screen->say(how == "won" ? "Play-test won" : how == "lost" ? "Play-test lost" : "Back from the play-test");
    // play_frame pumps into the play-test's own queue, so events left here date from before the
    // test and are dropped rather than replayed.
    w.queue.events.clear();
}

// Input, simulation, the checks for an ending, then drawing. end_play destroys what p and e refer
// to, so each call to it must return at once; that last frame draws nothing.
void play_frame(WebEditor& w, float dt) {
    PlayTest& p = *w.play;
    ss::Engine& e = p.rt->engine;
    w.window->pump(p.queue.events);
    for (const ss::InputEvent& ev : p.queue.events)
        if (ev.kind == ss::InputEvent::Kind::KeyDown && ev.key == "escape") p.back = true;
    e.frame(dt);
    // If the frame has left the button dead, a new one is added, so the way back stays on screen.
    if (!p.back_button.alive()) p.back_button = game::editor::add_play_test_back_button(e, p.back);
    if (p.back) return end_play(w, "back");
    // Moving to another scene ends the test, so the rest of the game is not played from the
    // editor.
    if (e.active_scene().name != "Levels") return end_play(w, "left");
    if (auto pc = e.find_component<game::PlayerControl>(); pc.alive() && (pc->is_win || pc->is_lose)) {
        // The first frame with an outcome fixes the result, and a later change of the flags does
        // not alter it. At 0.02 s a frame the editor returns after about 125 frames.
        if (p.ended_for < 0.0f) {
            p.ended_for = 0.0f;
            p.result = pc->is_win ? "won" : "lost";
            spdlog::info("editor: play-test {}", p.result);
        }
        p.ended_for += dt;
        if (p.ended_for >= kResultSeconds) return end_play(w, p.result);
    }
    w.window->draw(e);
    w.window->present();
}

}  // namespace

// Both are substring tests, so "edit" may stand anywhere in the query.
bool web_wants_editor() {
    const std::string search = js_string("location.search"), hash = js_string("location.hash");
    return search.find("edit") != std::string::npos || hash.find(std::string(game::editor::kLinkPrefix)) != std::string::npos;
}

// Engine, UI and screen are built in this order because each needs the one before. Only the
// addresses of ctx and window are kept, so both must outlive the editor.
void start_web_editor(Context& ctx, GameWindow& window) {
    editor = new WebEditor;
    WebEditor& w = *editor;
    w.ctx = &ctx;
    w.window = &window;
    w.window->keys_as_swipes = false;
    w.engine = make_tool_engine(ctx);
    ss::ui::UiDef def;
    def.image_dir = (fs::path(ctx.assets) / "images").string();
    w.ui = std::make_unique<ss::ui::UiSystem>(*w.engine, def);
    int dw = 0, dh = 0;
    window.size(dw, dh);
    w.ui->set_screen(dw, dh);
    w.engine->set_input_source(&w.queue);

    game::editor::EditLevel start = game::editor::blank_level();
    // The link is decoded before the screen exists, so its outcome waits here until there is a
    // screen to show it.
    std::string opened, refused;
    const std::string hash = js_string("location.hash");
    if (hash.find(std::string(game::editor::kLinkPrefix)) != std::string::npos) {
        const game::editor::LinkResult r = game::editor::decode_link(hash);
        if (r.ok()) {
            start = game::editor::from_text(r.text);
            opened = start.name;
        } else {
            refused = r.error;
        }
    }
    w.screen = std::make_unique<game::editor::EditorScreen>(*w.engine, start);
    game::editor::EditorScreen& s = *w.screen;
    if (!opened.empty()) {
        spdlog::info("editor: opened the shared level \"{}\"", opened);
        s.say("Shared level: " + opened + ". Press Play to try it", 8.0f);
    }
    if (!refused.empty()) {
        spdlog::warn("editor: the link cannot be opened: {}", refused);
        // The huge duration, against 8 for a shared level, keeps the reason readable.
        s.say("This link cannot be opened: " + refused, 1e9f);
    }
    // Only notes the text: a second game is not started in the middle of the editor's own frame.
    s.on_play = [&w](const std::string& text) { w.play_text = text; };
    s.on_save = [&w](const std::string& text) {
        std::error_code ec;
        // With an error code this does not throw; a folder that cannot be made shows up below as a
        // failed write.
        fs::create_directories(my_levels_dir(), ec);
        const fs::path path = my_levels_dir() / file_name_for(w.screen->editor().level().name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the test, so an error while flushing the last bytes is caught too.
        out.close();
        if (!out) {
            w.screen->say("Cannot save the level");
            return;
        }
        // Asked for only after a good write; the copy to IndexedDB is what survives a reload.
        ss::web::request_save_sync();
        spdlog::info("editor: saved {} ({} bytes)", path.string(), text.size());
        w.screen->say("Saved to My levels: " + path.filename().string());
    };
    s.on_open = [&w] {
        std::vector<std::string> names;
        std::error_code ec;
        // If the folder does not exist yet, the error code form yields no entries instead of
        // throwing, and the list is empty.
        for (const auto& f : fs::directory_iterator(my_levels_dir(), ec))
            if (f.path().extension() == ".level") names.push_back(f.path().filename().string());
        std::sort(names.begin(), names.end());
        w.screen->show_choices("My levels", names, [&w](const std::string& pick) {
            w.screen->open(game::editor::from_text(game::level::read_text_file((my_levels_dir() / pick).string())));
            w.screen->say("Opened " + pick);
        });
    };
    s.on_share = [&w](const std::string& f) {
        w.fragment = f;
        // The address now holds the link; the page offers it to the clipboard too.
        const std::string script = "history.replaceState(null, '', location.pathname + '#" + f +
                                   "'); if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(function(){});";
        emscripten_run_script(script.c_str());
        spdlog::info("editor: share link #{}", f);
        w.screen->say("The link is in the address bar (" + std::to_string(f.size()) + " characters)");
    };
    spdlog::info("editor: ready");
}

void web_editor_frame(float dt) {
    WebEditor& w = *editor;
    // While a play-test runs it takes the whole frame, and the editor's engine stands still.
    if (w.play) return play_frame(w, dt);
    w.window->pump(w.queue.events);
    w.engine->frame(dt);
    w.screen->update(dt);
    w.window->draw(*w.engine);
    w.window->present();
    if (!w.play_text.empty()) {
        const std::string text = std::move(w.play_text);
        // Cleared before the start, so a play-test that fails to start is not tried again on the
        // next frame.
        w.play_text.clear();
        start_play(w, text);
    }
}

nlohmann::json web_editor_query() {
    nlohmann::json j;
    if (!editor || !editor->screen) {
        j["active"] = false;
        return j;
    }
    WebEditor& w = *editor;
    game::editor::EditorScreen& s = *w.screen;
    const auto& lv = s.editor().level();
    j["active"] = true;
    j["revision"] = s.editor().revision();
    j["verdict"] = s.verdict() ? s.verdict()->summary() : "";
    j["verdict_current"] = s.verdict_current();
    j["name"] = lv.name;
    nlohmann::json rows = nlohmann::json::array();
    // Cells are stored row after row: with a width of 5, row 2 is characters 10 to 14.
    for (int r = 0; r < lv.height; ++r) rows.push_back(lv.cells.substr(size_t(r) * size_t(lv.width), size_t(lv.width)));
    j["rows"] = rows;
    j["message"] = s.message();
    j["fragment"] = w.fragment;
    j["playing"] = bool(w.play);
    j["play_result"] = w.play ? w.play->result : "";
    j["last_play"] = w.last_play;
    j["play_tests"] = w.play_tests;
    if (w.play) {
        if (auto p = w.play->rt->engine.find_component<game::PlayerControl>(); p.alive()) {
            auto rb = p->get<ss::RigidBody>();
            // One flag or any velocity counts as moving; a player without a live body is judged by
            // the flags alone.
            const bool moving = p->is_Moving || p->is_Moving_auto || p->hole_active || p->is_moving_to_hole ||
                                (rb.alive() && rb->velocity() != ss::vec3(0.0f));
            const ss::vec3 at = p->object().position();
            j["player"] = {{"outcome", p->is_win ? "won" : p->is_lose ? "lost" : "playing"},
                           {"standing", !moving},
                           {"position", {at.x, at.y, at.z}}};
        }
    }
    // CSS pixels from the top left, as touch events take them.
    const ss::web::PageView v = ss::web::read_page_view();
    int dw = 0, dh = 0;
    w.window->size(dw, dh);
    // A ratio of 0 would divide by zero below, so it counts as 1.
    const float r = v.pixel_ratio > 0.0f ? v.pixel_ratio : 1.0f;
    // UI points are drawable pixels with y upwards. With a drawable height of 1688 and ratio 2,
    // (300, 1288) becomes (150, 200).
    auto css = [&](ss::vec2 p) { return nlohmann::json::array({p.x / r, (float(dh) - p.y) / r}); };
    j["cell00"] = css(s.cell_centre({0, 0}));
    j["cell_size"] = s.cell_pixels() / r;
    nlohmann::json buttons = nlohmann::json::object();
    for (const char* name : {"Undo", "Redo", "Size", "Open", "Save", "Show", "Play", "Info", "Share"})
        if (ss::ObjectRef b = s.button(name); !b.empty()) buttons[name] = css(w.ui->screen_centre(b));
    for (const game::editor::PaletteEntry& p : game::editor::palette())
        if (ss::ObjectRef b = s.button(std::string("palette ") + p.ch); !b.empty())
            buttons[std::string("palette ") + p.ch] = css(w.ui->screen_centre(b));
    j["buttons"] = buttons;
    std::vector<std::string> mine;
    std::error_code ec;
    // Read from the folder at each query, so the answer shows what was really written.
    for (const auto& f : fs::directory_iterator(my_levels_dir(), ec))
        if (f.path().extension() == ".level") mine.push_back(f.path().filename().string());
    std::sort(mine.begin(), mine.end());
    j["my_levels"] = mine;
    return j;
}

}  // namespace app
