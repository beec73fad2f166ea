// make_pictures DOCS_IMAGES CARD_IMAGES: draws the documentation pictures
// and the map shop's card pictures with the game itself (run under a virtual
// X server: scripts/make-pictures).
//
//   DOCS_IMAGES/themes.png   one level in the six map themes, named
//   DOCS_IMAGES/pieces.png   the legend: every piece of a level on its own
//                            small board, with its name
//   CARD_IMAGES/map_cardN.png  the level of the map shop's cards in theme N,
//                            as the card's preview shows it
// Every picture is a game session of a level (the real runtime on a memory
// store, the map theme selected as the shop leaves it), drawn by the game's
// renderer; names are the game's own labels, drawn by its UI.
#include "app/play_session.h"
#include "app/window.h"
#include "engine/core/log.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/levels/play_driver.h"
#include "game/shop/map_themes.h"

#include <stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Image(int width, int height, uint32_t fill) : w(width), h(height), rgba(size_t(w) * size_t(h) * 4) {
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (int k = 0; k < 4; ++k) rgba[i + size_t(k)] = uint8_t(fill >> (24 - 8 * k));
    }
    void blit(const Image& src, int x0, int y0) {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                const int tx = x0 + x, ty = y0 + y;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                std::copy_n(&src.rgba[(size_t(y) * size_t(src.w) + size_t(x)) * 4], 4,
                            &rgba[(size_t(ty) * size_t(w) + size_t(tx)) * 4]);
            }
    }
    bool save(const fs::path& file) const {
        return stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4) != 0;
    }
};

struct Shot {
    std::string level;        // a level file's text
    std::string swipes;       // played first
    int map = 0;
    std::string caption;      // drawn along the bottom ("" none)
    bool game_ui = false;     // keep the game's own screens
};

// Plays a shot in a fresh session and draws it at width x height.
Image draw(app::Context& ctx, app::GameWindow& window, const fs::path& scratch, const Shot& s, int width, int height) {
    const fs::path file = scratch / "shot.level";
    std::ofstream(file) << s.level;
    app::PlaySessionDef def;
    def.level_file = file.string();
    def.fps = 50.0f;
    def.map = s.map;
    app::PlaySession session(ctx, def);
    ss::Engine& e = session.engine();
    std::string bad;
    if (!s.swipes.empty()) session.driver().play(*game::parse_swipes(s.swipes, bad));
    if (!s.game_ui)
        for (auto& c : e.find_components<ss::ui::Canvas>()) c->object().set_active(false);
    if (!s.caption.empty()) {
        ss::ObjectRef canvas = e.create_object("Caption");
        auto cv = canvas.add<ss::ui::Canvas>();
        cv->sort_order = 100;
        cv->reference = ss::vec2(float(width), float(height));
        ss::ObjectRef strip = e.create_object("Strip", canvas);
        auto r = strip.add<ss::ui::RectTransform>();
        r->anchor_min = ss::vec2(0.0f, 0.0f);
        r->anchor_max = ss::vec2(1.0f, 0.0f);
        r->pivot = ss::vec2(0.5f, 0.0f);
        r->size = ss::vec2(0.0f, 64.0f);
        strip.add<ss::ui::Image>()->colour = ss::Colour(1.0f, 1.0f, 1.0f, 0.92f);
        auto l = strip.add<ss::ui::Label>();
        l->text = s.caption;
        l->font_size = 30.0f;
        l->colour = ss::Colour(0.24f, 0.25f, 0.36f, 1.0f);
        l->shadow = false;
        l->shrink_to_fit = true;
    }
    // The camera settles on the board and the badge on its place.
    for (int i = 0; i < 40; ++i) {
        e.frame(0.02f);
        if (i % 10 == 9) window.draw(e, width, height);
    }
    window.draw(e, width, height);
    Image out(width, height, 0xffffffff);
    out.rgba = ss::GlRenderer::read_pixels(width, height);
    return out;
}

std::string read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small board around one piece: walls, the character in a corner.
std::string piece_board(const std::string& header, const std::vector<std::string>& rows) {
    std::string s = "name: Legend\npar: 1\n" + header + "---\n";
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_pictures DOCS_IMAGES CARD_IMAGES\n";
        return 2;
    }
    const fs::path docs = argv[1], cards = argv[2];
    app::Context ctx;
    ctx.log_level = "error";
    ss::init_log("error");
    const fs::path scratch = fs::temp_directory_path() / ("slidestack-pictures-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    app::GameWindow window(1080, 1080, true, app::renderer_def(ctx));
    bool ok = true;
    auto save = [&](const Image& im, const fs::path& p) {
        if (im.save(p)) std::cout << "wrote " << p.string() << "\n";
        else { std::cerr << "cannot write " << p.string() << "\n"; ok = false; }
    };

    // One level in the six themes.
    const std::string level = read(fs::path(ctx.assets) / "levels" / "25_dance_floor.level");
    {
        const int tw = 360, th = 640;
        Image sheet(tw * 3, th * 2, 0xffffffff);
        for (int m = 0; m < game::shop::kMapThemeCount; ++m) {
            Shot s{level, "", m, std::string(game::shop::map_themes()[size_t(m)].name), false};
            sheet.blit(draw(ctx, window, scratch, s, tw, th), (m % 3) * tw, (m / 3) * th);
        }
        save(sheet, docs / "themes.png");
    }

    // The legend of the pieces.
    {
        const std::string road = "coin: a 3\n";
        const std::vector<Shot> legend = {
            {piece_board("", {"#####", "#@..#", "#.0.#", "#...#", "#####"}), "", 0, "cube: stacks under you", false},
            {piece_board("", {"#####", "#@..#", "#.X.#", "#...#", "#####"}), "", 0, "stop tile", false},
            {piece_board("", {"#####", "#@..#", "#.J.#", "#...#", "#####"}), "", 0, "corner turn", false},
            {piece_board("", {"#####", "#@..#", "#.N.#", "#...#", "#####"}), "", 0, "straight turn", false},
            {piece_board("", {"#####", "#@..#", "#.>.#", "#...#", "#####"}), "", 0, "bumper: pushes on", false},
            {piece_board("", {"#####", "#@..#", "#O.T#", "#...#", "#####"}), "", 0, "hole and its way out", false},
            {piece_board("", {"#####", "#@..#", "#.I.#", "#...#", "#####"}), "", 0, "ice block", false},
            {piece_board("clear: $ 1\n", {"#####", "#@..#", "#.$.#", "#...#", "#####"}), "", 0, "clearing cube: melts ice", false},
            {piece_board("", {"#####", "#@..#", "#.=.#", "#...#", "#####"}), "", 0, "empty gap: takes a cube", false},
            {piece_board("", {"######", "#@0=.#", "#....#", "######"}), "R", 0, "filled gap", false},
            {piece_board(road, {" #B# ", " #-# ", " #a# ", " #!# ", "##:##", "#.@.#", "#####"}), "", 0,
             "road: x3 coins, last gap, box", false},
            {piece_board(road, {" #D# ", " #-# ", " #a# ", " #!# ", "##:##", "#.@.#", "#####"}), "", 0, "dance stage",
             false},
        };
        const int tw = 300, th = 340, cols = 4;
        const int rows = int(legend.size() + cols - 1) / cols;
        Image sheet(tw * cols, th * rows, 0xffffffff);
        for (size_t i = 0; i < legend.size(); ++i)
            sheet.blit(draw(ctx, window, scratch, legend[i], tw, th), int(i % cols) * tw, int(i / cols) * th);
        save(sheet, docs / "pieces.png");
    }

    // The map shop's cards: the first levels' board in each theme.
    {
        const std::string card_level = read(fs::path(ctx.assets) / "levels" / "03_mind_the_gap.level");
        for (int m = 0; m < game::shop::kMapThemeCount; ++m)
            save(draw(ctx, window, scratch, {card_level, "", m, "", false}, 480, 316), cards / ("map_card" + std::to_string(m) + ".png"));
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
