/*
 * Switches off the meshes of three marker types when they first run, and enters the marker types
 * in the registry under string names, with the fields that can be set by name. The markers hold no
 * play logic here; PlayerControl fetches them and acts on their values.
 */
#include "game/play/pieces.h"

#include "engine/render/render_data.h"

namespace game {

void type_collider::on_first_frame() { get<ss::MeshRenderer>()->enabled = false; }

void Change_direction::on_first_frame() { mr = get<ss::MeshRenderer>(); }

void Hole::on_first_frame() { get<ss::MeshRenderer>()->enabled = false; }

// PlayerControl's contact rules enable this same renderer again when the gap is filled.
void Fill_bridge::on_first_frame() { get<ss::MeshRenderer>()->enabled = false; }

void register_pieces(ss::Registry& r) {
    r.add<type_collider>("type_collider").field("type", &type_collider::type);
    r.add<Change_direction>("Change_direction")
        .field("type", &Change_direction::type)
        .field("anim", &Change_direction::anim);
    r.add<Hole>("Hole").field("pos_transfert", &Hole::pos_transfert);
    r.add<Fill_bridge>("Fill_bridge").field("is_fill", &Fill_bridge::is_fill);
    r.add<ReturnDistance>("ReturnDistance").field("distance", &ReturnDistance::distance);
    r.add<roadwin>("roadwin")
        .field("s1", &roadwin::s1)
        .field("s2", &roadwin::s2)
        .field("s3", &roadwin::s3)
        .field("s4", &roadwin::s4)
        .field("xCoin", &roadwin::xCoin);
    r.add<boxclose>("boxclose");
    r.add<WinManager>("WinManager")
        .field("boxclock", &WinManager::boxclock)
        .field("boxopen", &WinManager::boxopen);
}

}  // namespace game
