// GameManager: the managing object of the level scene.
//
// Created with every load of the level scene (never kept across loads), it
// publishes itself as GameManager::instance, places the template of the
// stored level and clears the level's coin score ("scorecoin"). On its first
// frame it asks the advertising service for a bottom smart banner; every
// frame it answers the debug keys A (full reset), N (next level) and M
// (previous level). It carries the lists the level layout supplies (level,
// skin and map templates, material lists, cameras) and every accessor of the
// saved progress; each accessor goes straight to the store service
// (engine().service<ss::Store>()), nothing is cached here.
//
// Level placement: a stored level L inside LevelsContenu places template L.
// So that the game goes on after the last level, L at or past the end places
// template L mod length, and a negative L places template 0; the stored
// index itself is never changed here (labels show L + 1).
//
// First run: onstartfirsttime is the first-run initialisation (skipped while
// "firsttime" exists, so it runs again after a reset). The game's start-up
// initialises only a store that has never held anything (app/runtime.cpp,
// through game::progress::init_at_start), so a reset followed by play keeps
// that play across the next start; a layout may also bind onstartfirsttime
// to a control.
//
// Without a store service every accessor throws MissingReference, which the
// engine's boundary logs and which ends only the calling hook.
#pragma once

#include "engine/core/engine.h"

#include <vector>

namespace ss {
class Store;
class VirtualCamera;
class StateDrivenCamera;
}  // namespace ss

namespace game {

class GameManager : public ss::Component {
public:
    static inline ss::Ref<GameManager> instance;

    std::vector<ss::TemplateRef> LevelsContenu;  // one template per level, by level index
    std::vector<ss::TemplateRef> PlayersList;    // character skin templates, by skin number
    std::vector<ss::TemplateRef> MapList;        // map model templates for the map preview
    std::vector<ss::TemplateRef> ListSkin;       // skin preview templates for the menu
    std::vector<ss::MaterialRef> diban;          // materials for the ground pieces
    std::vector<ss::MaterialRef> dinimal;        // materials for the ice-coloured pieces
    ss::ObjectRef effectPipe;
    ss::ObjectRef smokeEffect;
    ss::Ref<ss::VirtualCamera> firtCamera;       // first gameplay camera
    ss::Ref<ss::VirtualCamera> SecCamera;        // second gameplay camera
    ss::Ref<ss::StateDrivenCamera> camera;       // the rig triggered at the finish
    ss::ObjectRef gamoject;
    bool check = false;                          // true after onstartfirsttime ran its writes
    int32_t level_par = 0;                       // par of the placed level (its LevelPar), 0 if unknown
    int32_t last_swipes = 0;                     // swipes of the last finish (0 before one)

    // A finish in `used` swipes: kept in last_swipes, and the stored level's
    // best ("best" + level, swipe_score.h) lowered to it.
    void finish_swipes(int used);

    void on_create() override;       // instance = this; instantiateLevel()
    void on_first_frame() override;  // banner request, debug lines
    void on_frame() override;        // debug keys A, N, M

    // Places the stored level's template (see above) and writes float "scorecoin" = 0.
    void instantiateLevel();
    // Loads the scene whose index is stored under "Level", or scene 1 without one.
    void LevelToLoad();

    // --- progress accessors: one store key each ---------------------------
    int getLevel();                        // int "level"
    void setLevel(int nbr);
    int getcoin();                         // int "coin"
    void setcoin(int nbr);
    float getscorecoin();                  // float "scorecoin"
    void setscorecoin(float scorecoin);
    int getcountActive();                  // int "count"
    void setcountActive(int nbr);
    int getcountActivemap();               // int "countmap"
    void setcountActivemap(int nbr);
    int getMenuActive();                   // int "menu"
    void setMenuActive(int nbr);
    int getpourcentage();                  // int "pourcentage"
    void setpourcentage(int pourcentage);
    int getskin(int numSkin);              // int "skin" + numSkin
    void setskin(int numSkin, int active);
    int getmap(int numSkinmap);            // int "map" + numSkinmap
    void setmap(int numSkinmap, int actives);
    int getactivSkin();                    // int "activSkin"
    void setactivSkin(int activSkin);
    int getshowskin(int showskin);         // int "showskin" + showskin
    void setshowskin(int showskin);        // writes 1; the argument selects the key
    int getshowskin1(int showskin1);       // int "showskin1" + showskin1
    void setshowskin1(int showskin1);      // writes 1
    int getactivSkinmenu();                // int "activSkinmenu"
    void setactivSkinmenu(int activSkin);
    int getactivmap();                     // int "activmap"
    void setactivmap(int activmap);
    int getMaterial();                     // int "activmaterial"
    void setMaterial(int material);
    int getMaterialdiban();                // int "activmaterialdiban"
    void setMaterialdiban(int materialdiban);

    // First-run initialisation; sets `check` when it ran (not when "firsttime" existed).
    void onstartfirsttime();
    // Full reset of the progress, then a reload of the running scene.
    void resetall();

private:
    ss::Store& store() const;
    void reload_scene();

    ss::ObjectRef player;
    ss::ObjectRef helmetln;
    ss::vec3 Origin_player_Position{0.0f};
    ss::vec3 origin_player_Scale{0.0f};
    bool isMute = false;
};

// The engine's progress store service; throws MissingReference when none is
// set (the one lookup every progress reader and writer goes through).
ss::Store& progress_store(ss::Engine& e);

// The LevelsContenu entry placed for stored level `level` among `count`
// templates: level itself when inside, level mod count past the end, 0 when
// negative; -1 when there are no templates.
int level_template_index(int level, size_t count);

}  // namespace game
