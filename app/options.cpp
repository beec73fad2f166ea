/*
 * Checks option values and reorders the command line ahead of CLI11's parsing. The validators
 * follow CLI11's convention: an empty string accepts the value, other text is the error to show.
 * arrange_arguments first splits a trailing "=" from its option, then moves program-wide options
 * and their values to the front, so they may also stand after a subcommand.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

namespace app {

const CLI::Validator kNotEmptyPath(
    [](std::string& v) -> std::string { return v.empty() ? "the folder is empty; give a path" : ""; }, "PATH");

const CLI::Validator kNotEmptyName(
    [](std::string& v) -> std::string { return v.empty() ? "the name is empty" : ""; }, "NAME");

const CLI::Validator kSeconds(
    [](std::string& v) -> std::string {
        double x = 0.0;
        // Tested as a float, since 1e-60 is above 0 as a double but becomes 0 as a float.
        if (!CLI::detail::lexical_cast(v, x) || !std::isfinite(float(x)) || float(x) <= 0.0f)
            return "expected a number of seconds above 0, not '" + v + "'";
        return "";
    },
    "SECONDS");

const CLI::Validator kFinite(
    [](std::string& v) -> std::string {
        double x = 0.0;
        if (!CLI::detail::lexical_cast(v, x) || !std::isfinite(x)) return "expected a finite number, not '" + v + "'";
        return "";
    },
    "NUMBER");

const CLI::Validator kWholeU64(
    [](std::string& v) -> std::string {
        uint64_t x = 0;
        const char* end = v.data() + v.size();
        const auto [p, ec] = std::from_chars(v.data(), end, x);
        // from_chars stops at the first character it cannot use, so p != end refuses "12x"; a
        // number past the top of the range sets ec.
        if (v.empty() || v[0] == '-' || v[0] == '+' || ec != std::errc() || p != end)
            return "expected a whole number from 0 to 18446744073709551615, not '" + v + "'";
        return "";
    },
    "UINT");

std::vector<std::string> arrange_arguments(int argc, const char* const* argv) {
    // The program-wide options and how many values each takes.
    static const std::map<std::string, int, std::less<>> kGlobal = {
        {"--headless", 0}, {"--save-dir", 1}, {"--assets", 1}, {"--log", 1}, {"--seed", 1}, {"--dt", 1},
        {"--ads", 1}, {"--ads-interval", 1}, {"--ads-after-levels", 1}, {"--safe-area", 4}};
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {  // the rest is taken as it stands
            for (; i < argc; ++i) words.emplace_back(argv[i]);
            break;
        }
        // "--save-dir=" becomes "--save-dir" and an empty word, so the empty value still reaches
        // the parser.
        if (a.size() > 3 && a.rfind("--", 0) == 0 && a.back() == '=' && a.find('=') == a.size() - 1) {
            a.pop_back();
            words.push_back(a);
            words.emplace_back();
            continue;
        }
        words.push_back(std::move(a));
    }
    std::vector<std::string> front, rest;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--") {
            rest.insert(rest.end(), words.begin() + long(i), words.end());
            break;
        }
        const std::string& w = words[i];
        const auto eq = w.find('=');
        // A word without a leading "--" is looked up as "", which is not in the table, so it goes
        // to rest.
        const auto it = kGlobal.find(std::string_view(w).substr(0, w.rfind("--", 0) == 0 ? eq : 0));
        if (it == kGlobal.end()) {
            rest.push_back(w);
            continue;
        }
        front.push_back(w);
        if (eq != std::string::npos) continue;  // "--name=value"
        // Takes the next words as values whatever they look like: "edit --seed 7 x" becomes
        // "--seed 7 edit x".
        for (int k = 0; k < it->second && i + 1 < words.size(); ++k) front.push_back(words[++i]);
    }
    front.insert(front.end(), rest.begin(), rest.end());
    return front;
}

}  // namespace app
