// `slidestack save`: reads and edits the saved progress.
//
//   slidestack save [--save-dir DIR] show                 every entry: key type value, sorted by key
//   slidestack save get KEY [--int|--float]               the value as the game reads it
//   slidestack save set KEY VALUE [--int|--float]         int unless VALUE has a '.'
//   slidestack save delete KEY
//   slidestack save reset                                 the full reset's writes (no scene)
//   slidestack save init                                  the first-run initialisation
//
// Arguments are checked before the store is opened: a bad one (unknown
// command, a value that is not a number or does not fit 32 bits) prints a
// message and exits with 2, and nothing is written. A write that does not
// reach the file exits with 1. Log lines go to stderr, so stdout holds only
// the answer.
#include "app/context.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/store/store.h"
#include "game/progress/progress.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace app {

namespace {

struct SaveArgs {
    std::string key;
    std::string value;
    bool as_int = false;
    bool as_float = false;
    std::string unknown;  // a word after `save` that names no command
};

struct Parsed {
    ss::StoreType type = ss::StoreType::Int;
    int32_t i = 0;
    float f = 0.0f;
};

int fail(int code, const std::string& message) {
    std::cerr << "slidestack save: " << message << "\n";
    return code;
}

std::string format_float(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// Reads VALUE as the type asked for (or guessed from a '.'); an error text when it is no such number.
std::optional<std::string> parse_value(const SaveArgs& a, Parsed& out) {
    std::string_view v = a.value;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    const bool is_float = a.as_float || (!a.as_int && a.value.find('.') != std::string::npos);
    const char* end = v.data() + v.size();
    if (is_float) {
        float f = 0.0f;
        auto [ptr, ec] = std::from_chars(v.data(), end, f);
        if (v.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return "'" + a.value + "' is not a number";
        if (ec == std::errc::result_out_of_range || !std::isfinite(f))
            return "'" + a.value + "' is outside the range of a 32-bit float";
        out = {ss::StoreType::Float, 0, f};
        return std::nullopt;
    }
    long long n = 0;
    auto [ptr, ec] = std::from_chars(v.data(), end, n);
    if (v.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return "'" + a.value + "' is not a whole number" + (a.as_int ? "" : " (use --float for a float)");
    if (ec == std::errc::result_out_of_range || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<int32_t>::max())
        return "'" + a.value + "' is outside the 32-bit integer range (-2147483648 to 2147483647)";
    out = {ss::StoreType::Int, int32_t(n), 0.0f};
    return std::nullopt;
}

std::unique_ptr<ss::Store> open_store(const Context& ctx) {
    const std::string dir = ctx.save_dir.empty() ? ss::default_save_dir() : ctx.save_dir;
    return std::make_unique<ss::Store>(ss::StoreDef{dir});
}

// For commands that write: the store, or nothing (with the message) when it cannot keep a write.
std::unique_ptr<ss::Store> open_for_writing(const Context& ctx, int& code) {
    auto s = open_store(ctx);
    if (!s->persistent()) {
        code = fail(1, "cannot write the saved progress (" + s->open_problem() + "); nothing was written");
        return nullptr;
    }
    return s;
}

void route_log_to_stderr(const Context& ctx) {
    static bool done = false;
    if (!done) {
        spdlog::set_default_logger(spdlog::stderr_color_mt("save"));
        done = true;
    }
    ss::init_log(ctx.log_level.c_str());
}

int run_show(const Context& ctx) {
    auto s = open_store(ctx);
    for (const ss::StoreEntry& e : s->entries()) {
        std::cout << e.key << ' ' << ss::store_type_name(e.type) << ' '
                  << (e.type == ss::StoreType::Int ? std::to_string(e.i) : format_float(e.f)) << '\n';
    }
    return 0;
}

int run_get(const Context& ctx, const SaveArgs& a) {
    if (a.key.empty()) return fail(2, "KEY must not be empty");
    auto s = open_store(ctx);
    const ss::StoreType t = a.as_int     ? ss::StoreType::Int
                            : a.as_float ? ss::StoreType::Float
                                         : game::progress::read_type(a.key);
    if (t == ss::StoreType::Int) std::cout << s->get_int(a.key) << '\n';
    else std::cout << format_float(s->get_float(a.key)) << '\n';
    return 0;
}

int run_set(const Context& ctx, const SaveArgs& a) {
    if (a.key.empty()) return fail(2, "KEY must not be empty");
    Parsed p;
    if (auto err = parse_value(a, p)) return fail(2, *err + "; nothing was written");
    int code = 0;
    auto s = open_for_writing(ctx, code);
    if (!s) return code;
    const bool ok = p.type == ss::StoreType::Int ? s->set_int(a.key, p.i) : s->set_float(a.key, p.f);
    return ok ? 0 : fail(1, "the value of '" + a.key + "' did not reach " + s->path());
}

int run_delete(const Context& ctx, const SaveArgs& a) {
    if (a.key.empty()) return fail(2, "KEY must not be empty");
    int code = 0;
    auto s = open_for_writing(ctx, code);
    if (!s) return code;
    if (!s->has(a.key)) return fail(1, "no entry '" + a.key + "'; nothing was deleted");
    return s->remove(a.key) ? 0 : fail(1, "deleting '" + a.key + "' did not reach " + s->path());
}

int run_reset(const Context& ctx) {
    int code = 0;
    auto s = open_for_writing(ctx, code);
    if (!s) return code;
    const uint64_t failures = s->write_failures();
    game::progress::full_reset_writes(*s);
    if (s->write_failures() != failures) return fail(1, "the reset did not reach " + s->path());
    std::cout << "reset: progress back to its defaults\n";
    return 0;
}

int run_init(const Context& ctx) {
    int code = 0;
    auto s = open_for_writing(ctx, code);
    if (!s) return code;
    const uint64_t failures = s->write_failures();
    if (!game::progress::first_run_init(*s)) {
        std::cout << "init: already done (\"firsttime\" exists); nothing written\n";
        return 0;
    }
    if (s->write_failures() != failures) return fail(1, "the initialisation did not reach " + s->path());
    std::cout << "init: first-run values written\n";
    return 0;
}

}  // namespace

void add_command_save(CLI::App& app, Context& ctx) {
    CLI::App* save = app.add_subcommand("save", "read and edit the saved progress");
    save->add_option("--save-dir", ctx.save_dir, "where the saved progress lives");
    // Checked in the callback below, so that an unknown command is named.
    auto args = std::make_shared<SaveArgs>();
    save->require_subcommand(0, 1);
    save->add_option("COMMAND", args->unknown, "show, get, set, delete, reset or init");
    save->callback([&ctx, save, args] {
        if (!save->get_subcommands().empty()) return;
        ctx.exit_code = fail(2, (args->unknown.empty() ? std::string("a command is needed")
                                                       : "unknown command '" + args->unknown + "'") +
                                    " (show, get, set, delete, reset, init; see slidestack save --help)");
    });

    auto type_flags = [&](CLI::App* cmd) {
        CLI::Option* i = cmd->add_flag("--int", args->as_int, "as an integer");
        CLI::Option* f = cmd->add_flag("--float", args->as_float, "as a float");
        i->excludes(f);
    };
    auto run = [&ctx](auto fn) {
        return [&ctx, fn] {
            route_log_to_stderr(ctx);
            try {
                ctx.exit_code = fn();
            } catch (const std::exception& e) {
                ctx.exit_code = fail(1, e.what());
            }
        };
    };

    save->add_subcommand("show", "every entry, one line each: key type value, sorted by key")
        ->callback(run([&ctx] { return run_show(ctx); }));

    CLI::App* get = save->add_subcommand("get", "print the value of KEY as the game reads it");
    get->add_option("KEY", args->key, "the key (case-sensitive)")->required();
    type_flags(get);
    get->callback(run([&ctx, args] { return run_get(ctx, *args); }));

    CLI::App* set = save->add_subcommand("set", "store VALUE under KEY (an int, or a float if VALUE has a '.')");
    set->add_option("KEY", args->key, "the key (case-sensitive)")->required();
    set->add_option("VALUE", args->value, "the value")->required();
    type_flags(set);
    set->callback(run([&ctx, args] { return run_set(ctx, *args); }));

    CLI::App* del = save->add_subcommand("delete", "delete the entry KEY");
    del->add_option("KEY", args->key, "the key (case-sensitive)")->required();
    del->callback(run([&ctx, args] { return run_delete(ctx, *args); }));

    save->add_subcommand("reset", "the full reset's writes (every progress default), without a scene")
        ->callback(run([&ctx] { return run_reset(ctx); }));
    save->add_subcommand("init", "the first-run initialisation (nothing when already done)")
        ->callback(run([&ctx] { return run_init(ctx); }));
}

}  // namespace app
