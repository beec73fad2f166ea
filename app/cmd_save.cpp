// `slidestack save`: reads and edits the saved progress.
//
//   slidestack save [--save-dir DIR] show                 every entry: key type value, sorted by key
//   slidestack save get KEY [--int|--float]               the value as the game reads it
//   slidestack save set KEY VALUE [--int|--float]         in the type the game reads KEY with
//   slidestack save delete KEY
//   slidestack save reset                                 the full reset's writes (no scene)
//   slidestack save init                                  the first-run initialisation
//
// `set` stores a key of the game's progress table ("level", "coin",
// "scorecoin", "skin3" ...) in that key's own type: "5" under "scorecoin" is
// the float 5, "3.5" under "level" is refused. For any other key --int or
// --float picks the type, and without either VALUE is an int unless it has
// a '.'. Keys with control characters (a newline, a tab ...) are refused;
// `show` prints such keys (left by other tools) escaped as \n, \t, \xHH and
// a backslash as \\, so each entry stays on one line.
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
#include <cstdlib>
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

// A key as `show` prints it: control bytes and the backslash escaped.
std::string escaped_key(std::string_view key) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7f) out.append("\\x").append(1, hex[c >> 4]).append(1, hex[c & 15]);
        else out += ch;
    }
    return out;
}

// An error text when KEY cannot be written: empty, or holding a control byte.
std::optional<std::string> bad_key(const std::string& key) {
    if (key.empty()) return "KEY must not be empty";
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c < 0x20 || c == 0x7f)
            return "the key '" + escaped_key(key) + "' holds a control character at byte " + std::to_string(i + 1) +
                   "; keys are printable text";
    }
    return std::nullopt;
}

// A float read from text, with underflow allowed: a valid number too small
// for a float rounds to 0 (or the nearest subnormal), as any float
// conversion does. Error text when it is no number or too large.
std::optional<std::string> parse_float(const std::string& text, std::string_view v, float& out) {
    const char* end = v.data() + v.size();
    auto [ptr, ec] = std::from_chars(v.data(), end, out);
    if (v.empty() || ptr != end || ec == std::errc::invalid_argument) return "'" + text + "' is not a number";
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: ask a double, then strtod for
        // the extremes beyond a double too (0 for underflow, HUGE_VAL for overflow).
        double d = 0.0;
        if (std::from_chars(v.data(), end, d).ec != std::errc()) d = std::strtod(std::string(v).c_str(), nullptr);
        if (!(std::fabs(d) < 1.0)) return "'" + text + "' is outside the range of a 32-bit float";
        out = static_cast<float>(d);  // tiny: rounds to 0 or a subnormal
    }
    if (!std::isfinite(out)) return "'" + text + "' is not a finite number";
    return std::nullopt;
}

// Reads VALUE as `type`; an error text when it is no such number.
std::optional<std::string> parse_value(const SaveArgs& a, ss::StoreType type, Parsed& out) {
    std::string_view v = a.value;
    // One optional sign: "+5" is 5, "+-5" is no number.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '+' || v.front() == '-')) v = {};
    }
    if (type == ss::StoreType::Float) {
        float f = 0.0f;
        if (auto err = parse_float(a.value, v, f)) return err;
        out = {ss::StoreType::Float, 0, f};
        return std::nullopt;
    }
    const char* end = v.data() + v.size();
    long long n = 0;
    auto [ptr, ec] = std::from_chars(v.data(), end, n);
    if (v.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        std::string why = "'" + a.value + "' is not a whole number";
        if (game::progress::key_type(a.key)) why += " ('" + a.key + "' holds an integer)";
        else if (!a.as_int) why += " (use --float for a float)";
        return why;
    }
    if (ec == std::errc::result_out_of_range || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<int32_t>::max())
        return "'" + a.value + "' is outside the 32-bit integer range (-2147483648 to 2147483647)";
    out = {ss::StoreType::Int, int32_t(n), 0.0f};
    return std::nullopt;
}

// The type `set` writes: the key's own for a key of the progress table, else
// the flag, else a float when VALUE has a '.'. An error text when a flag
// contradicts the table.
std::optional<std::string> value_type(const SaveArgs& a, ss::StoreType& type) {
    if (auto own = game::progress::key_type(a.key)) {
        type = *own;
        if ((a.as_int && *own != ss::StoreType::Int) || (a.as_float && *own != ss::StoreType::Float))
            return "'" + a.key + "' is a progress key the game reads as " +
                   (*own == ss::StoreType::Int ? "an integer" : "a float") + "; " +
                   (a.as_int ? "--int" : "--float") + " does not apply to it";
        return std::nullopt;
    }
    type = a.as_float ? ss::StoreType::Float
           : a.as_int ? ss::StoreType::Int
           : a.value.find('.') != std::string::npos ? ss::StoreType::Float
                                                     : ss::StoreType::Int;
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
        std::cout << escaped_key(e.key) << ' ' << ss::store_type_name(e.type) << ' '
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
    if (auto err = bad_key(a.key)) return fail(2, *err + "; nothing was written");
    ss::StoreType type = ss::StoreType::Int;
    if (auto err = value_type(a, type)) return fail(2, *err + "; nothing was written");
    Parsed p;
    if (auto err = parse_value(a, type, p)) return fail(2, *err + "; nothing was written");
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

    CLI::App* set = save->add_subcommand("set", "store VALUE under KEY, in the type the game reads KEY with (--int/--float: other keys)");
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
