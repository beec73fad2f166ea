#include "game/progress/progress.h"

#include <string>

namespace game::progress {

bool first_run_init(ss::Store& s) {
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
    s.remove("firsttime");
    for (const char* key : {"pourcentage", "level", "skin0", "map0", "activSkin", "showskin", "showskin1", "activmap",
                            "activmaterial", "activmaterialdiban"})
        s.set_int(key, 0);
    for (int n = 1; n <= 11; ++n) s.set_int("skin" + std::to_string(n), 0);
    for (int n = 1; n <= 5; ++n) s.set_int("map" + std::to_string(n), 0);
    group.commit();
}

ss::StoreType read_type(std::string_view key) { return key == "scorecoin" ? ss::StoreType::Float : ss::StoreType::Int; }

}  // namespace game::progress
