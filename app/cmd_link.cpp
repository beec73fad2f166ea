// `slidestack link FILE`: prints the share link's fragment for a level file
// (level=…, what follows '#' in the web game's address).
// `slidestack link --open FRAGMENT --out FILE`: writes the level a fragment
// (or a whole address) holds back to FILE, byte for byte.
// Exit 0 on success; 2 on a bad fragment (damaged, cut short, over the
// limits, not a valid level), a file that cannot be read or written, or a
// level file that is not valid.
#include "app/context.h"
#include "game/editor/level_link.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"

#include <fstream>
#include <iostream>
#include <memory>

namespace app {

namespace {

struct LinkOptions {
    std::string file;
    std::string open;
    std::string out;
};

int run_link(const LinkOptions& o) {
    if (!o.open.empty()) {
        if (o.out.empty()) {
            std::cerr << "slidestack link: --open needs --out FILE\n";
            return 2;
        }
        const game::editor::LinkResult r = game::editor::decode_link(o.open);
        if (!r.ok()) {
            std::cerr << "slidestack link: cannot open the link: " << r.error << "\n";
            return 2;
        }
        std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
        out.write(r.text.data(), std::streamsize(r.text.size()));
        out.close();
        if (!out) {
            std::cerr << "slidestack link: cannot write " << o.out << "\n";
            return 2;
        }
        return 0;
    }
    if (o.file.empty()) {
        std::cerr << "slidestack link: give a level file, or --open FRAGMENT --out FILE\n";
        return 2;
    }
    std::string text;
    try {
        text = game::level::read_text_file(o.file);
    } catch (const std::exception& e) {
        std::cerr << "slidestack link: " << e.what() << "\n";
        return 2;
    }
    const game::level::ParseResult parsed = game::level::parse_level(text);
    if (!parsed.ok()) {
        for (const auto& d : parsed.errors) std::cerr << game::level::format_diagnostic(o.file, d) << "\n";
        std::cerr << "slidestack link: " << o.file << " is not a valid level; fix it first (slidestack check)\n";
        return 2;
    }
    const std::string f = game::editor::encode_link(text);
    if (f.empty()) {
        std::cerr << "slidestack link: " << o.file << " is " << text.size() << " bytes; a shared level is at most "
                  << game::editor::kMaxLinkText << "\n";
        return 2;
    }
    std::cout << f << "\n";
    return 0;
}

}  // namespace

void add_command_link(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<LinkOptions>();
    CLI::App* sub = app.add_subcommand("link", "print a level's share link fragment, or write a link's level back to a file");
    sub->add_option("file", o->file, "level file (.level) to make a link for");
    sub->add_option("--open", o->open, "a link's fragment (level=...) or the whole address");
    sub->add_option("--out", o->out, "where --open writes the level");
    sub->callback([&ctx, o] { ctx.exit_code = run_reported("link", 2, [&] { return run_link(*o); }); });
}

}  // namespace app
