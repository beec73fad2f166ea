#include "game/levels/level_compiler.h"

#include "game/levels/level_look.h"

#include "engine/anim/anim_controller.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/finish_run.h"
#include "game/play/ice.h"
#include "game/play/moments.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"
#include "game/play/stack_look.h"
#include "game/play/swipe_control.h"
#include "game/progress/swipe_score.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace game::level {

namespace {

using ss::ObjectRef;
using ss::vec3;

int ensure_layer(ss::Engine& e, const char* name) {
    if (int i = e.layer_index(name); i >= 0) return i;
    for (int i = 8; i < 32; ++i)
        if (e.layer_name(i).empty()) {
            e.set_layer_name(i, name);
            return i;
        }
    throw std::runtime_error(std::string("no free layer left for the level layer '") + name + "'");
}

class Builder {
public:
    Builder(ss::Engine& e, const LevelFile& lv) : e_(e), lv_(lv), layers_(level_layers(e)), dress_(e, lv.theme) {}

    ss::TemplateRef build() {
        root_ = e_.create_template("Level " + lv_.name);
        board_ = child("Board", root_);
        floor_ = child("Floor", board_);
        walls_ = child("Walls", board_);
        pieces_ = child("Pieces", board_);
        parts_group_ = child("Parts", root_);
        road_ = child("Road", root_);
        road_floor_ = child("Floor", road_);
        road_volumes_ = child("Area", road_);

        int max_part = 0;
        for (const CellInfo& c : lv_.cells)
            if (c.kind == Cell::Cube) max_part = std::max<int>(max_part, c.param);
        for (int k = 0; k <= max_part; ++k) parts_.push_back(child("Part" + std::to_string(k), parts_group_));

        root_.add<ss::Environment>()->theme = lv_.theme;
        root_.add<LevelPar>()->par = lv_.par;  // the win panel shows the swipes used beside it  // the sky and fog of the level's theme
        runs();
        for (const auto& [hole, transfer] : lv_.holes) {
            ObjectRef t = child("transfer", pieces_);
            t.set_local_position(cell_centre(lv_, transfer.col, transfer.row));
            dress_.transfer(t);
            transfers_.push_back({hole, t});
        }
        for (int row = 0; row < lv_.height; ++row)
            for (int col = 0; col < lv_.width; ++col) piece(col, row);
        finish_objects();
        player();
        return e_.as_template(root_);
    }

private:
    ObjectRef child(std::string name, ObjectRef parent) { return e_.create_object(std::move(name), parent); }

    std::string material(const char* what) const { return lv_.theme + "/" + what; }

    void mesh(ObjectRef o, const char* mesh_name, const char* mat, bool enabled = true) {
        auto m = o.add<ss::MeshRenderer>();
        m->mesh = mesh_name;
        m->materials = {ss::MaterialRef{material(mat)}};
        m->enabled = enabled;
    }

    // A box collider with the given world size and world centre; the object
    // hangs under unscaled, unrotated groups at the origin.
    void box(ObjectRef o, vec3 world_size, vec3 world_centre, bool trigger) {
        const vec3 s = o.local_scale();
        auto b = o.add<ss::BoxCollider>();
        b->size = world_size / s;
        b->center = (world_centre - o.local_position()) / s;
        b->is_trigger = trigger;
    }

    ObjectRef placed(std::string name, ObjectRef parent, vec3 pos, vec3 scale = vec3(1.0f)) {
        ObjectRef o = child(std::move(name), parent);
        o.set_local_position(pos);
        o.set_local_scale(scale);
        return o;
    }

    // ---- merged runs: floor strips, walls, the finish area ---------------------

    static bool has_floor(Cell k) {
        switch (k) {
        case Cell::Floor: case Cell::Start: case Cell::Cube: case Cell::Stop: case Cell::Turn: case Cell::Auto:
        case Cell::Transfer: case Cell::Ice: case Cell::Clear:
            return true;
        default:
            return false;
        }
    }
    static bool is_finish(Cell k) {
        return k == Cell::Road || k == Cell::RoadStart || k == Cell::Coin || k == Cell::LastGap || k == Cell::Box ||
               k == Cell::Dance;
    }
    static bool has_road_floor(Cell k) { return is_finish(k) && k != Cell::LastGap; }

    template <class Pred, class Make>
    void each_run(Pred pred, Make make) {
        for (int row = 0; row < lv_.height; ++row) {
            int col = 0;
            while (col < lv_.width) {
                if (!pred(lv_.at(col, row).kind)) { ++col; continue; }
                int end = col;
                while (end < lv_.width && pred(lv_.at(end, row).kind)) ++end;
                const vec3 a = cell_centre(lv_, col, row), b = cell_centre(lv_, end - 1, row);
                make((a + b) * 0.5f, float(end - col) * kCell);
                col = end;
            }
        }
    }

    void runs() {
        each_run(has_floor, [&](vec3 c, float len) {
            ObjectRef o = placed("floor", floor_, vec3(c.x, -0.5f, c.z), vec3(len, 1.0f, kCell));
            mesh(o, "cube", "floor");
        });
        each_run([](Cell k) { return k == Cell::Wall; }, [&](vec3 c, float len) {
            ObjectRef o = placed("wall", walls_, vec3(c.x, 1.5f, c.z), vec3(len, 3.0f, kCell));
            o.set_tag("wall");
            o.set_layer(layers_.ground);
            mesh(o, "cube", "wall");
            box(o, vec3(len, 3.0f, kCell), vec3(c.x, 1.5f, c.z), false);
        });
        each_run(has_road_floor, [&](vec3 c, float len) {
            ObjectRef o = placed("road", road_floor_, vec3(c.x, -0.5f, c.z), vec3(len, 1.0f, kCell));
            mesh(o, "cube", "road");
        });
        // The finish area is what the second slide ray looks for: solid, on
        // the finish layer, at ray height over every cell of the road.
        each_run(is_finish, [&](vec3 c, float len) {
            ObjectRef o = placed("area", road_volumes_, vec3(c.x, 1.5f, c.z));
            o.set_tag("finish");
            o.set_layer(layers_.finish);
            box(o, vec3(len, 3.0f, kCell), vec3(c.x, 1.5f, c.z), false);
        });
    }

    // ---- single pieces -----------------------------------------------------------

    ObjectRef solid(const char* name, std::string_view tag, vec3 c) {
        ObjectRef o = placed(name, pieces_, vec3(c.x, 1.5f, c.z));
        o.set_tag(std::string(tag));
        o.set_layer(layers_.ground);
        box(o, vec3(kCell, 3.0f, kCell), vec3(c.x, 1.5f, c.z), false);
        return o;
    }

    // A flat pass-through piece whose own mesh is a slab on the floor.
    ObjectRef slab(const char* name, ObjectRef parent, std::string_view tag, vec3 c, float y, vec3 scale, vec3 trigger_size) {
        ObjectRef o = placed(name, parent, vec3(c.x, y, c.z), scale);
        o.set_tag(std::string(tag));
        o.set_layer(layers_.pieces);
        box(o, trigger_size, vec3(c.x, trigger_size.y * 0.5f, c.z), true);
        return o;
    }

    void piece(int col, int row) {
        const CellInfo& cell = lv_.at(col, row);
        const vec3 c = cell_centre(lv_, col, row);
        const vec3 gap_scale(kCell, kCubeHeight, kCell);
        const vec3 gap_trigger(4.0f, 2.0f, 4.0f);
        switch (cell.kind) {
        case Cell::Stop: {
            dress_.stop(solid("stop", tags::stop, c));
            break;
        }
        case Cell::Turn: {
            ObjectRef o = placed("turn", pieces_, vec3(c.x, 0.05f, c.z), vec3(5.0f, 0.1f, 5.0f));
            o.set_tag(std::string(tags::change_dir));
            o.set_layer(layers_.ground);
            mesh(o, "cube", "turn");
            box(o, vec3(kCell, 3.0f, kCell), vec3(c.x, 1.5f, c.z), false);
            o.add<Change_direction>()->type = direction_type(cell.param);
            // The rail shows the turn: a curve joining the two sides, or an arrow for a straight.
            static const float rail_yaw[8] = {0.0f, -90.0f, 90.0f, 180.0f, 0.0f, 180.0f, 90.0f, -90.0f};
            ObjectRef rail = placed("rail", o, vec3(0.0f, 0.9f, 0.0f), vec3(0.9f, 0.6f, 0.9f));
            rail.set_local_rotation(ss::quat_about_y(rail_yaw[cell.param & 7]));
            mesh(rail, cell.param < 4 ? "turn" : "arrow", "arrow");
            break;
        }
        case Cell::Auto: {
            ObjectRef o = solid("auto", tags::auto_move, c);
            mesh(o, "cube", "auto");
            o.add<type_collider>()->type = type_of_collider(cell.param);
            // The own cube hides on the first frame; the wedge shows the push direction.
            static const float yaw[4] = {0.0f, 180.0f, 90.0f, -90.0f};
            dress_.bumper(o, yaw[cell.param & 3]);
            break;
        }
        case Cell::Hole: {
            ObjectRef o = solid("hole", tags::hole, c);
            mesh(o, "cube", "hole");
            ObjectRef transfer;
            for (const auto& [h, t] : transfers_)
                if (h == GridPos{col, row}) transfer = t;
            o.add<Hole>()->pos_transfert = transfer;
            dress_.hole(o);
            break;
        }
        case Cell::Gap: {
            ObjectRef o = slab("gap", pieces_, tags::fill, c, -kCubeHeight * 0.5f, gap_scale, gap_trigger);
            mesh(o, "cube", "fill");
            o.add<Fill_bridge>();
            dress_.empty_gap(pieces_, c);
            break;
        }
        case Cell::Cube: {
            ObjectRef o = slab("cube", parts_[size_t(cell.param)], tags::ice, c, kCubeHeight * 0.5f,
                               vec3(2.6f, kCubeHeight, 2.6f), vec3(3.0f, 2.0f, 3.0f));
            mesh(o, "cube", "cube");
            break;
        }
        case Cell::Ice: {
            if (ice_group_.empty()) {
                ice_group_ = child("Ice", board_);
                ice_group_.add<Clear_Ice>();
                child("Effect", ice_group_);  // child 0; the pieces are child 1
                ice_pieces_ = child("Pieces", ice_group_);
            }
            // A block of ice stands in the slide's way like a wall until a
            // clearing cube carried past it melts it: its trigger fills the
            // cell, its solid child is what the slide ray meets.
            ObjectRef o = placed("icepiece", ice_pieces_, vec3(c.x, 1.5f, c.z), vec3(5.6f, 3.0f, 5.6f));
            mesh(o, "cube", "ice");
            o.set_layer(layers_.pieces);
            box(o, vec3(kCell, 3.0f, kCell), vec3(c.x, 1.5f, c.z), true);
            dress_.ice(o);
            auto rb = o.add<ss::RigidBody>();
            rb->is_kinematic = true;
            o.add<ice>();
            ObjectRef block = placed("block", o, vec3(0.0f), vec3(1.0f) / o.local_scale());
            block.set_layer(layers_.ground);
            block.add<ss::BoxCollider>()->size = vec3(kCell, 3.0f, kCell);
            ice_list_.push_back(o);
            break;
        }
        case Cell::Clear: {
            // A clearing cube: a cube of part 0 that carries the clearing
            // object (tagged with its number) in a sphere reaching half a
            // cell past its own. Lying on the floor it touches nothing; on
            // the stack it moves with the character and melts the ice beside
            // every cell passed, until a gap takes it.
            ObjectRef o = slab("cube", parts_[0], tags::ice, c, kCubeHeight * 0.5f, vec3(2.6f, kCubeHeight, 2.6f),
                               vec3(3.0f, 2.0f, 3.0f));
            mesh(o, "cube", "clear");
            ObjectRef charm = placed("clearing", o, vec3(0.0f), vec3(1.0f) / o.local_scale());
            charm.set_tag(std::to_string(int(cell.param)));
            charm.set_layer(layers_.pieces);
            auto sph = charm.add<ss::SphereCollider>();
            sph->radius = kClearReach;
            sph->is_trigger = true;
            dress_.clearing(o);
            break;
        }
        case Cell::RoadStart: {
            ObjectRef o = slab("bomwin", road_, tags::bomwin, c, 0.01f, vec3(kCell, 0.02f, 1.0f), vec3(kCell, 2.0f, 2.0f));
            mesh(o, "cube", "roadstart");
            road_start_ = c;
            break;
        }
        case Cell::Coin: {
            const CoinDef& def = lv_.coins[size_t(cell.param)];
            ObjectRef o = slab("score", road_, tags::score, c, 0.01f, vec3(kCell, 0.02f, 1.0f), vec3(kCell, 2.0f, 2.0f));
            mesh(o, "cube", "score");
            auto m = o.add<roadwin>();
            m->xCoin = def.factor;
            // s1, s2 light up on contact; s3, s4 are the unlit signs.
            ObjectRef s[4];
            for (int k = 0; k < 4; ++k) {
                s[k] = placed("s" + std::to_string(k + 1), o, vec3(k % 2 ? 0.3f : -0.3f, 20.0f, 0.0f), vec3(0.2f, 30.0f, 1.0f));
                mesh(s[k], "cube", k < 2 ? "sign_on" : "sign_off");
                if (k < 2) s[k].set_active(false);
            }
            m->s1 = s[0];
            m->s2 = s[1];
            m->s3 = s[2];
            m->s4 = s[3];
            dress_.coin_label(road_, c, def.factor);
            break;
        }
        case Cell::LastGap: {
            ObjectRef o = slab("lastgap", road_, tags::fillwin, c, -kCubeHeight * 0.5f, gap_scale, gap_trigger);
            mesh(o, "cube", "fill");
            o.add<Fill_bridge>();
            dress_.empty_gap(road_, c);
            break;
        }
        case Cell::Box: {
            ObjectRef o = slab("boxend", road_, tags::iceend, c, kCubeHeight * 0.5f, vec3(4.0f, kCubeHeight, 4.0f), gap_trigger);
            mesh(o, "cube", "boxend");
            o.add<Fill_bridge>();
            box_closed_ = placed("box_closed", road_, vec3(c.x, 1.5f, c.z + 1.0f), vec3(4.0f, 3.0f, 2.0f));
            mesh(box_closed_, "cube", "box");
            dress_.box(box_closed_);
            box_closed_.add<boxclose>();
            box_open_ = placed("box_open", road_, vec3(c.x, 0.5f, c.z + 1.0f), vec3(4.0f, 1.0f, 2.0f));
            mesh(box_open_, "cube", "box_open");
            box_open_.set_active(false);
            box_at_ = c;
            break;
        }
        case Cell::Dance: {
            ObjectRef o = placed("dance", road_, vec3(c.x, 1.0f, c.z));
            o.set_layer(layers_.dance);
            box(o, vec3(4.0f, 2.0f, 4.0f), vec3(c.x, 1.0f, c.z), true);
            dress_.dance(o);
            dance_at_ = c;
            break;
        }
        default:
            break;
        }
    }

    void finish_objects() {
        // The dance target: the stage, else the box, else the road's start, else the start.
        vec3 t = dance_at_ ? *dance_at_ : box_at_ ? *box_at_ : road_start_ ? *road_start_
                                                                 : cell_centre(lv_, lv_.start.col, lv_.start.row);
        targett_ = placed("DanceTarget", root_, vec3(t.x, kPlayerY, t.z));
        targett_.add<ss::AnimController>()->add_trigger("no_active").add_trigger("active");
        const vec3 fw = box_at_ ? *box_at_ : t;
        for (int k = 0; k < 2; ++k) {
            ObjectRef f = placed(k ? "fireworks_right" : "fireworks_left", road_, vec3(fw.x + (k ? 4.0f : -4.0f), 2.0f, fw.z));
            fireworks_[k] = f.add<ss::ParticleEffect>();
        }
        // The steered run hides "firstice" when it begins.
        const vec3 start = cell_centre(lv_, lv_.start.col, lv_.start.row);
        const vec3 first = road_start_ ? *road_start_ : start;
        placed("firstice", road_, vec3(first.x, 0.0f, first.z));
        // The trail follows the player over the floor.
        ObjectRef trail = placed("Trail", root_, vec3(start.x, kPlayerY, start.z));
        trail.add<groundtrail>();
        mesh(placed("mark", trail, vec3(0.0f, 0.01f - kPlayerY, 0.0f), vec3(2.4f, 0.02f, 2.4f)), "cylinder", "shadow");
        // The end of the road records how high its marker stands above it.
        if (road_start_) {
            ObjectRef end = placed("End", road_, vec3(fw.x, 0.0f, fw.z));
            ObjectRef ret = placed("Return", road_, vec3(fw.x, 3.0f, fw.z));
            ret.add<ReturnDistance>();
            end.add<EndDistance>()->return_object = ret;
        }
        if (!box_closed_.empty()) {
            auto w = road_.add<WinManager>();
            w->boxclock = box_closed_;
            w->boxopen = box_open_;
        }
    }

    // The default character from primitives, facing +z; assets/layouts/character.json is the same figure as a template for skins.
    void character(ObjectRef model) {
        mesh(placed("Body", model, vec3(0.0f, 0.0f, 0.0f), vec3(1.9f, 1.0f, 1.9f)), "capsule", "character");
        mesh(placed("Belly", model, vec3(0.0f, -0.05f, 0.5f), vec3(1.25f, 1.3f, 0.9f)), "sphere", "character_belly");
        mesh(placed("Head", model, vec3(0.0f, 1.35f, 0.0f), vec3(1.7f)), "sphere", "character");
        for (float side : {-1.0f, 1.0f}) {
            mesh(placed(side < 0 ? "EyeL" : "EyeR", model, vec3(0.36f * side, 1.5f, 0.72f), vec3(0.3f, 0.4f, 0.25f)), "sphere", "eye");
            mesh(placed(side < 0 ? "ShineL" : "ShineR", model, vec3(0.32f * side, 1.6f, 0.82f), vec3(0.1f)), "sphere", "eye_shine");
        }
    }

    void player() {
        const vec3 s = cell_centre(lv_, lv_.start.col, lv_.start.row);
        ObjectRef p = placed("Player", root_, vec3(s.x, kPlayerY, s.z));
        p.set_tag(std::string(tags::player));
        p.set_layer(layers_.player);
        mesh(p, "cube", "player", false);  // its bounds set the height of the slide ray
        auto rb = p.add<ss::RigidBody>();
        rb->is_kinematic = true;
        rb->use_gravity = false;
        auto trig = p.add<ss::SphereCollider>();
        trig->radius = 1.5f;
        trig->is_trigger = true;
        p.add<StackBadge>();
        p.add<FinishCelebration>();
        p.add<LossTumble>();
        auto swipe = p.add<SwipeControl>();
        auto pc = p.add<PlayerControl>();
        // The steered run is there but stays idle: SwipeControl.winlevel is
        // false, so the run-off and the road's last gaps end the level.
        p.add<winlevelcontrol>()->speed = lv_.finish_speed;

        // The stack: the container starts at local height 0 under a base at
        // the height of a resting cube's centre. With n cubes it stands at
        // 0.25 n and cube k (from 1) at -0.25 k under it, so the newest cube
        // rests on the floor and the character stands on top of the stack.
        ObjectRef base = placed("Stack", p, vec3(0.0f, kCubeHeight * 0.5f - kPlayerY, 0.0f));
        ObjectRef container = placed("Container", base, vec3(0.0f));
        container.set_tag(std::string(tags::container));
        // The figure is drawn at twice its modelled size (about two thirds of a
        // cell wide); its feet stay on the placement, so only the look changes.
        ObjectRef placement = placed("Placement", container, vec3(0.0f, -kCubeHeight * 0.5f, 0.0f), vec3(kCharacterScale));
        ObjectRef model = placed("Model", placement, vec3(0.0f, 1.0f, 0.0f));
        model.set_tag(std::string(tags::mainplayer));
        character(model);
        model.add<ss::AnimController>()->add_bool("active").add_bool("run").add_bool("win").add_bool("dance");
        mesh(placed("Top", container, vec3(0.0f, -kCubeHeight * 0.5f + 0.01f, 0.0f), vec3(2.0f, 0.02f, 2.0f)), "cylinder",
             "shadow");

        pc->swipe_script = swipe;
        pc->character_model = model;
        pc->chracter_placement = placement;
        pc->container_cubes = container;
        pc->speed = lv_.speed;
        pc->speed_win = lv_.finish_speed;
        pc->speed_left_right = 30.0f;
        pc->min_distance = 0.05f;
        pc->layer_ground.bits = 1u << layers_.ground;
        pc->layer_ground_auto.bits = 1u << layers_.ground;
        pc->layer_win.bits = 1u << layers_.finish;
        pc->layer_dance.bits = 1u << layers_.dance;
        pc->targett = targett_;
        pc->boxclock = box_closed_;
        pc->boxopen = box_open_;
        pc->particsystem = fireworks_[0];
        pc->particsystem1 = fireworks_[1];
        pc->part = parts_;
        pc->changeIce = parts_;
        // The map theme recolours the floors and the road (and then restyles the whole board).
        pc->changeGround = {floor_, road_floor_};
        pc->ice = ice_list_;
        pc->ice_list = ice_list_;
        pc->pareent1 = board_;
    }

    ss::Engine& e_;
    const LevelFile& lv_;
    LevelLayers layers_;
    look::Dresser dress_;
    ObjectRef root_, board_, floor_, walls_, pieces_, parts_group_, road_, road_floor_, road_volumes_;
    ObjectRef ice_group_, ice_pieces_, targett_, box_closed_, box_open_;
    std::vector<ObjectRef> parts_, ice_list_;
    std::vector<std::pair<GridPos, ObjectRef>> transfers_;
    std::optional<vec3> road_start_, box_at_, dance_at_;
    ss::Ref<ss::ParticleEffect> fireworks_[2];
};

std::string error_text(const std::string& file, const ParseResult& r) {
    std::string s;
    for (const Diagnostic& d : r.errors) {
        if (!s.empty()) s += "\n";
        s += format_diagnostic(file, d);
    }
    return s;
}

}  // namespace

LevelLayers level_layers(ss::Engine& e) {
    LevelLayers l;
    l.ground = ensure_layer(e, kLayerGround);
    l.finish = ensure_layer(e, kLayerFinish);
    l.dance = ensure_layer(e, kLayerDance);
    l.pieces = ensure_layer(e, kLayerPieces);
    l.player = ensure_layer(e, kLayerPlayer);
    return l;
}

ss::vec3 cell_centre(const LevelFile& lv, int col, int row) {
    return ss::vec3(kCell * float(col), 0.0f, kCell * float(lv.height - 1 - row));
}

ss::TemplateRef compile_level(ss::Engine& e, const LevelFile& lv) {
    if (lv.width <= 0 || lv.height <= 0 || lv.cells.size() != size_t(lv.width) * size_t(lv.height) ||
        !lv.inside(lv.start.col, lv.start.row) || lv.at(lv.start.col, lv.start.row).kind != Cell::Start)
        throw std::invalid_argument("compile_level: the level has not been validated (no grid or no start)");
    return Builder(e, lv).build();
}

LevelFileError::LevelFileError(std::string f, ParseResult r)
    : std::runtime_error(error_text(f, r)), file(std::move(f)), result(std::move(r)) {}

std::string read_text_file(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path + ": cannot read the file");
    std::string text = ss.str();
    // A UTF-8 byte order mark (some editors write one) is not part of the text.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

ss::TemplateRef load_level_file(ss::Engine& e, const std::string& path) {
    ParseResult r = parse_level(read_text_file(path));
    if (!r.ok()) throw LevelFileError(path, std::move(r));
    return compile_level(e, r.level);
}

void register_level_source(ss::Engine& e) {
    ss::layout::register_template_source(e, ".level", [](ss::Engine& eng, const std::string& path) {
        return load_level_file(eng, path);
    });
}

}  // namespace game::level
