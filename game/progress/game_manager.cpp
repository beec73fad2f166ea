/*
 * Starts a level and gives the game access to its saved progress. On creation the manager
 * publishes itself, reads the level number from the store and places the matching template from
 * LevelsContenu. The accessors go straight to the store on every call and keep no copy, so a
 * written value is what the next read asks for. Writing a level number doesn't change the level in
 * play: the debug keys and the reset write first and then reload the scene.
 */
#include "game/progress/game_manager.h"

#include "game/progress/swipe_score.h"

#include "engine/platform/ads.h"
#include "engine/store/store.h"
#include "game/progress/progress.h"

#include <limits>
#include <string>

namespace game {

namespace {

// Level steps of the debug keys saturate instead of overflowing.
int step(int v, int by) {
    // The sum is taken in the wider type: 2147483647 + 1 becomes 2147483648 there and is cut back
    // to 2147483647, where int arithmetic would overflow.
    const long long r = static_cast<long long>(v) + by;
    if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::string indexed(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

// Levels past the end of the list start over: with 10 templates, level 9 gives 9, level 10 gives 0
// and level 23 gives 3. A negative level takes the first template, and -1 means there is none to
// place, so callers must test for it before indexing.
int level_template_index(int level, size_t count) {
    if (count == 0) return -1;
    if (level < 0) return 0;
    return static_cast<int>(static_cast<unsigned long long>(level) % count);
}

// The store is required: a missing service throws here, so callers get a reference and need no
// null test.
ss::Store& progress_store(ss::Engine& e) {
    ss::Store* s = e.service<ss::Store>();
    if (!s) throw ss::MissingReference("no progress store service is set");
    return *s;
}

ss::Store& GameManager::store() const { return progress_store(engine()); }

void GameManager::reload_scene() { engine().load_scene(engine().active_scene().index); }

// ---- hooks ------------------------------------------------------------------------

void GameManager::on_create() {
    // Set before the level is placed, so code that runs during the placing can already reach the
    // manager through it.
    instance = this;
    instantiateLevel();
}

void GameManager::on_first_frame() {
    // Unlike the store, advertising is optional: without the service the level still starts.
    if (ss::Ads* ads = engine().service<ss::Ads>())
        ads->show_banner({ss::BannerPosition::Bottom, ss::BannerKind::SmartBanner});
    else
        spdlog::debug("GameManager: no advertising service, no banner");
    spdlog::debug("GameManager: active skin {}", getactivSkin());
    spdlog::debug("GameManager: active map {}", getactivmap());
    spdlog::debug("GameManager: origin player scale ({}, {}, {})", origin_player_Scale.x, origin_player_Scale.y,
                  origin_player_Scale.z);
}

void GameManager::on_frame() {
    const ss::InputState& in = engine().input();
    if (in.key_pressed("a")) resetall();
    if (in.key_pressed("n")) {
        setLevel(step(getLevel(), +1));
        // The size is cast to a signed type because a negative level compared with an unsigned
        // size would count as huge. With 5 templates, going from 3 to 4 reloads; going from 4 to 5
        // stores 5 but leaves the scene as it is.
        if (getLevel() < static_cast<long long>(LevelsContenu.size())) reload_scene();
        else return;
    }
    if (in.key_pressed("m")) {
        setLevel(step(getLevel(), -1));
        // Stepping down from 0 stores -1, which passes this test; the reload then places template
        // 0.
        if (getLevel() < static_cast<long long>(LevelsContenu.size())) reload_scene();
    }
}

// ---- level start ---------------------------------------------------------------------

void GameManager::instantiateLevel() {
    const int level = getLevel();
    const int index = level_template_index(level, LevelsContenu.size());
    if (index >= 0) {
        ss::ObjectRef placed = engine().instantiate(ss::at(LevelsContenu, index));
        // A template without a LevelPar leaves level_par at the value it had.
        if (auto p = placed.get<LevelPar>(); p.alive()) level_par = p->par;
    }
    // The score coins start from zero with each placed level; the "coin" total is not touched.
    store().set_float("scorecoin", 0.0f);
    spdlog::debug("GameManager: {} level templates", LevelsContenu.size());
    spdlog::debug("GameManager: level {} (template {})", level, index);
}

// The level is read from the store at this moment, so call this before setLevel moves on, or the
// swipes are recorded under the next level.
void GameManager::finish_swipes(int used) {
    last_swipes = used;
    record_swipes(store(), getLevel(), used);
}

void GameManager::LevelToLoad() {
    // "Level" holds a scene index, whereas the "level" key read by getLevel holds a level number.
    // With no stored index, scene 1 is loaded.
    ss::Store& s = store();
    if (s.has("Level")) engine().load_scene(s.get_int("Level"));
    else engine().load_scene(1);
}

// ---- accessors -----------------------------------------------------------------------

int GameManager::getLevel() { return store().get_int("level"); }
// No range check: negative numbers and numbers past the list are stored as given, and
// level_template_index maps them to a template at the next level start.
void GameManager::setLevel(int nbr) { store().set_int("level", nbr); }
int GameManager::getcoin() { return store().get_int("coin"); }
void GameManager::setcoin(int nbr) { store().set_int("coin", nbr); }
float GameManager::getscorecoin() { return store().get_float("scorecoin"); }
void GameManager::setscorecoin(float scorecoin) { store().set_float("scorecoin", scorecoin); }
int GameManager::getcountActive() { return store().get_int("count"); }
void GameManager::setcountActive(int nbr) { store().set_int("count", nbr); }
int GameManager::getcountActivemap() { return store().get_int("countmap"); }
void GameManager::setcountActivemap(int nbr) { store().set_int("countmap", nbr); }
int GameManager::getMenuActive() { return store().get_int("menu"); }
void GameManager::setMenuActive(int nbr) { store().set_int("menu", nbr); }
int GameManager::getpourcentage() { return store().get_int("pourcentage"); }
void GameManager::setpourcentage(int pourcentage) { store().set_int("pourcentage", pourcentage); }
// One key per index: getskin(2) reads "skin2".
int GameManager::getskin(int numSkin) { return store().get_int(indexed("skin", numSkin)); }
void GameManager::setskin(int numSkin, int active) { store().set_int(indexed("skin", numSkin), active); }
int GameManager::getmap(int numSkinmap) { return store().get_int(indexed("map", numSkinmap)); }
void GameManager::setmap(int numSkinmap, int actives) { store().set_int(indexed("map", numSkinmap), actives); }
int GameManager::getactivSkin() { return store().get_int("activSkin"); }
void GameManager::setactivSkin(int activSkin) { store().set_int("activSkin", activSkin); }
int GameManager::getshowskin(int showskin) { return store().get_int(indexed("showskin", showskin)); }
// The argument picks the key, not the value: setshowskin(4) writes 1 under "showskin4".
void GameManager::setshowskin(int showskin) { store().set_int(indexed("showskin", showskin), 1); }
int GameManager::getshowskin1(int showskin1) { return store().get_int(indexed("showskin1", showskin1)); }
void GameManager::setshowskin1(int showskin1) { store().set_int(indexed("showskin1", showskin1), 1); }
// Kept under its own key, so changing it leaves activSkin as it was.
int GameManager::getactivSkinmenu() { return store().get_int("activSkinmenu"); }
void GameManager::setactivSkinmenu(int activSkin) { store().set_int("activSkinmenu", activSkin); }
int GameManager::getactivmap() { return store().get_int("activmap"); }
void GameManager::setactivmap(int activmap) { store().set_int("activmap", activmap); }
int GameManager::getMaterial() { return store().get_int("activmaterial"); }
void GameManager::setMaterial(int material) { store().set_int("activmaterial", material); }
int GameManager::getMaterialdiban() { return store().get_int("activmaterialdiban"); }
void GameManager::setMaterialdiban(int materialdiban) { store().set_int("activmaterialdiban", materialdiban); }

void GameManager::onstartfirsttime() {
    // check is only ever raised here; a call whose init returns false leaves it unchanged.
    if (progress::first_run_init(store())) check = true;
}

void GameManager::resetall() {
    // The reset is written before the reload so that the level start reads the new values.
    progress::full_reset_writes(store());
    reload_scene();
}

}  // namespace game
