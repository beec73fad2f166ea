/*
 * Writes the progress defaults into the store and decides which type a key has. Start-up goes
 * through init_at_start to first_run_init, which acts only while "firsttime" is absent; the reset
 * removes that key again. The key tests touch no store and look at the text of the key alone.
 */
#include "game/progress/progress.h"

#include <string>

namespace game::progress {

bool first_run_init(ss::Store& s) {
    // Only the presence of the key counts: the value written below is 0, so reading it could not
    // tell a first run from a later one.
    if (s.has("firsttime")) return false;
    auto group = s.transaction();
    s.set_int("count", 1);
    for (const char* key : {"coin", "scorecoin", "level", "firsttime", "pourcentage", "activSkin", "showskin",
                            "showskin1", "activmap", "activmaterial", "activmaterialdiban", "skin0", "map0"})
        s.set_int(key, 0);
    for (int n = 1; n <= 8; ++n) s.set_int("skin" + std::to_string(n), 0);
    for (int n = 1; n <= 8; ++n) s.set_int("map" + std::to_string(n), 0);
    group.commit();
    return true;
}

void full_reset_writes(ss::Store& s) {
    auto group = s.transaction();
    s.set_int("count", 1);
    s.set_int("coin", 0);
    s.set_int("scorecoin", 0);
    // Lets first_run_init run again when called directly; init_at_start still declines, since the
    // other keys keep the store non-empty.
    s.remove("firsttime");
    for (const char* key : {"pourcentage", "level", "skin0", "map0", "activSkin", "showskin", "showskin1", "activmap",
                            "activmaterial", "activmaterialdiban"})
        s.set_int(key, 0);
    for (int n = 1; n <= 11; ++n) s.set_int("skin" + std::to_string(n), 0);
    for (int n = 1; n <= 5; ++n) s.set_int("map" + std::to_string(n), 0);
    group.commit();
}

bool init_at_start(ss::Store& s) {
    if (s.size() != 0) return false;
    return first_run_init(s);
}

ss::StoreType read_type(std::string_view key) { return key == "scorecoin" ? ss::StoreType::Float : ss::StoreType::Int; }

namespace {

// "N" as the accessors write an index: decimal, no leading zeros, maybe negative.
bool is_index(std::string_view n) {
    if (!n.empty() && n.front() == '-') {
        n.remove_prefix(1);
        // std::to_string never yields "-0", so no accessor can have written such a key.
        if (n == "0") return false;
    }
    // Ten digits are enough for 2147483647, the sign being already stripped. Only the shape is
    // checked: "7" passes, "07" and "" do not.
    if (n.empty() || n.size() > 10 || (n.size() > 1 && n.front() == '0')) return false;
    for (char c : n)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<ss::StoreType> key_type(std::string_view key) {
    if (key == "scorecoin") return ss::StoreType::Float;
    static constexpr std::string_view plain[] = {
        "level", "coin", "count", "countmap", "menu", "pourcentage", "activSkin", "activSkinmenu", "activmap",
        "activmaterial", "activmaterialdiban", "showskin", "firsttime", "Level", "MUTED", "Vibrate"};
    for (std::string_view k : plain)
        if (key == k) return ss::StoreType::Int;
    // The indexed families: skin N, map N, the two bought-markers and each level's best swipes.
    static constexpr std::string_view prefixes[] = {"skin", "map", "showskin", "showskin1", "best"};
    // "showskin12" fits both "showskin" + 12 and "showskin1" + 2; either way the answer is Int, so
    // the order of the prefixes does not matter.
    for (std::string_view p : prefixes)
        if (key.size() > p.size() && key.substr(0, p.size()) == p && is_index(key.substr(p.size())))
            return ss::StoreType::Int;
    return std::nullopt;
}

}  // namespace game::progress
