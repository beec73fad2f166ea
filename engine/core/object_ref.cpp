// Component and ObjectRef: hierarchy, transforms and searches on one object.
#include "engine/core/engine.h"

#include <algorithm>

namespace ss {

// ---- Component and ObjectRef --------------------------------------------------

Engine& Component::engine() const {
    if (!engine_) throw MissingReference("component is not attached to an object");
    return *engine_;
}

const char* Component::class_name() const { return class_ ? class_->name.c_str() : "Component"; }

// active_h is the object's state within its hierarchy, so a component can be enabled and still be
// inactive here. The null test on owner_data_ must precede the read through it.
bool Component::is_active_and_enabled() const { return alive_ && enabled && owner_data_ && owner_data_->active_h; }

// The handle's world id picks the engine first, so a handle that outlives its engine reads as dead
// instead of throwing.
bool ObjectRef::alive() const {
    Engine* e = detail::find_engine(h_.world);
    return e && e->find_object_data(h_) != nullptr;
}

Engine& ObjectRef::engine() const {
    Engine* e = detail::find_engine(h_.world);
    if (!e) throw MissingReference(h_.empty() ? "empty object reference" : "object's engine is gone");
    return *e;
}

// Accessors and setters resolve through here on every call, which is why a stale reference throws
// at the point of use. Two things can fail: the engine lookup, then the slot lookup inside that
// engine.
ObjectData& ObjectRef::data() const { return engine().data_or_throw(h_); }

const std::string& ObjectRef::name() const { return data().name; }
void ObjectRef::set_name(std::string n) const { data().name = std::move(n); }
const std::string& ObjectRef::tag() const { return data().tag; }
void ObjectRef::set_tag(std::string t) const { data().tag = std::move(t); }
int ObjectRef::layer() const { return data().layer; }
void ObjectRef::set_layer(int layer) const {
    // Checked before the handle is resolved, so a bad layer throws out_of_range even on a
    // destroyed object.
    if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
    ObjectData& d = data();
    // The engine is told only when the layer really changes; setting the same value again costs
    // nothing more.
    if (d.layer != layer) engine().note_moved(d);
    d.layer = layer;
}
bool ObjectRef::active_self() const { return data().active_self; }
bool ObjectRef::active_in_hierarchy() const { return data().active_h; }
void ObjectRef::set_active(bool on) const { engine().set_active(data(), on); }

mat4 ObjectRef::world_matrix() const {
    const ObjectData& d = data();
    // Scale acts first, then rotation, then translation: with scale 2 and position (5, 0, 0),
    // local point (1, 0, 0) lands at (7, 0, 0). Ancestors multiply on the left, one recursion per
    // level.
    mat4 local = glm::translate(mat4(1.0f), d.lpos) * glm::mat4_cast(d.lrot) * glm::scale(mat4(1.0f), d.lscale);
    if (d.parent.empty()) return local;
    return ObjectRef(d.parent).world_matrix() * local;
}

vec3 ObjectRef::position() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return d.lpos;
    // The object's own rotation and scale do not move its origin, so the parent's matrix is
    // enough. The w of 1 lets the parent's translation apply.
    return vec3(ObjectRef(d.parent).world_matrix() * vec4(d.lpos, 1.0f));
}

void ObjectRef::set_position(vec3 p) const {
    ObjectData& d = data();
    engine().note_moved(d);
    if (d.parent.empty()) { d.lpos = p; return; }
    // Brings the world point into the parent's space: under a parent at (10, 0, 0) with scale 2,
    // world (14, 0, 0) is stored as (2, 0, 0). This needs an invertible parent matrix, so no zero
    // scale among the ancestors.
    d.lpos = vec3(glm::inverse(ObjectRef(d.parent).world_matrix()) * vec4(p, 1.0f));
}

vec3 ObjectRef::local_position() const { return data().lpos; }
void ObjectRef::set_local_position(vec3 p) const {
    ObjectData& d = data();
    engine().note_moved(d);
    d.lpos = p;
}

quat ObjectRef::rotation() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return d.lrot;
    return ObjectRef(d.parent).rotation() * d.lrot;
}

void ObjectRef::set_rotation(quat q) const {
    ObjectData& d = data();
    engine().note_moved(d);
    if (d.parent.empty()) { d.lrot = glm::normalize(q); return; }
    // Solves parent * local = q for local: with the parent at yaw 90, a world yaw of 120 is stored
    // as 30. Normalising keeps rounding errors from building up over repeated updates.
    d.lrot = glm::normalize(glm::inverse(ObjectRef(d.parent).rotation()) * q);
}

quat ObjectRef::local_rotation() const { return data().lrot; }
void ObjectRef::set_local_rotation(quat q) const {
    ObjectData& d = data();
    engine().note_moved(d);
    d.lrot = glm::normalize(q);
}
// The angles are derived from the quaternion, not stored, so a yaw set to 270 reads back as -90.
vec3 ObjectRef::euler_angles() const { return euler_from_quat(rotation()); }
void ObjectRef::set_euler_angles(vec3 deg) const { set_rotation(quat_from_euler(deg)); }
vec3 ObjectRef::local_euler_angles() const { return euler_from_quat(local_rotation()); }
void ObjectRef::set_local_euler_angles(vec3 deg) const { set_local_rotation(quat_from_euler(deg)); }
vec3 ObjectRef::local_scale() const { return data().lscale; }
void ObjectRef::set_local_scale(vec3 s) const {
    ObjectData& d = data();
    engine().note_moved(d);
    d.lscale = s;
}

vec3 ObjectRef::lossy_scale() const {
    const ObjectData& d = data();
    if (d.parent.empty()) return d.lscale;
    // Multiplies axis by axis and ignores rotations between the levels, so under a rotated child
    // of a non-uniformly scaled parent it can differ from the scaling in world_matrix().
    return ObjectRef(d.parent).lossy_scale() * d.lscale;
}

vec3 ObjectRef::forward() const { return rotation() * vec3(0, 0, 1); }
vec3 ObjectRef::right() const { return rotation() * vec3(1, 0, 0); }
vec3 ObjectRef::up() const { return rotation() * vec3(0, 1, 0); }

void ObjectRef::translate(vec3 delta, Space space) const {
    // A Self delta is rotated but not scaled, so its length is in world units. Going through
    // set_position also keeps the move notification.
    set_position(position() + (space == Space::Self ? rotation() * delta : delta));
}

ObjectRef ObjectRef::parent() const { return ObjectRef(data().parent); }

void ObjectRef::set_parent(ObjectRef parent, bool keep_world) const {
    Engine& e = engine();
    // An empty parent means detaching to the top level, while a stale one throws rather than
    // silently detaching. The parent is looked up in this object's engine.
    ObjectData* p = parent.empty() ? nullptr : &e.data_or_throw(parent.handle());
    e.set_parent(data(), p, keep_world);
}

int ObjectRef::child_count() const { return int(data().children.size()); }

ObjectRef ObjectRef::child(int index) const {
    const ObjectData& d = data();
    if (index < 0 || size_t(index) >= d.children.size())
        throw MissingReference("child " + std::to_string(index) + " of '" + d.name + "' (it has " +
                               std::to_string(d.children.size()) + ")");
    return ObjectRef(d.children[size_t(index)]);
}

ObjectRef ObjectRef::find_child(std::string_view path) const {
    auto slash = path.find('/');
    // Without a slash, substr takes the whole path, so this is the last segment. Only direct
    // children are compared at each level.
    std::string_view first = path.substr(0, slash);
    for (Handle h : data().children) {
        ObjectRef c(h);
        if (c.name() != first) continue;
        if (slash == std::string_view::npos) return c;
        ObjectRef deeper = c.find_child(path.substr(slash + 1));
        // Siblings may share a name: for "a/b", if the first "a" has no "b", the search goes on to
        // the next "a".
        if (!deeper.empty()) return deeper;
    }
    return {};
}

ObjectRef ObjectRef::root() const {
    // Each step resolves the handle afresh; an object without a parent is its own root.
    ObjectRef r = *this;
    while (!r.data().parent.empty()) r = ObjectRef(r.data().parent);
    return r;
}

Component* ObjectRef::add(const ComponentClass& cls) const { return engine().add_component(*this, cls); }

std::vector<Component*> ObjectRef::components() const {
    std::vector<Component*> out;
    // Dead components can still be in the list and are skipped. The raw pointers are borrowed, so
    // keep a Ref instead when holding one for longer.
    for (auto& c : data().components) if (c->alive()) out.push_back(c.get());
    return out;
}

void ObjectRef::destroy(float delay) const { engine().destroy(*this, delay); }

}  // namespace ss
