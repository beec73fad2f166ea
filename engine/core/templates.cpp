// Engine: copying templates and live objects, with references remapped.
#include "engine/core/engine.h"

#include <stdexcept>
#include <unordered_map>

namespace ss {

// ---- templates ----------------------------------------------------------------

namespace {

// Index in the high half, generation in the low half: index 5 with generation 2 gives 0x500000002.
// A reused index with a new generation is thus a different key.
uint64_t key_of(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }

// Source handle -> its copy, for one copy of a tree: open addressing in two
// flat arrays, so a copy of n objects costs no allocation per entry. A live
// handle's key is never 0 (generation 0 is the empty handle).
class HandleMap {
public:
    // The capacity is a power of two, at least 16 and at least twice n, so the mask can wrap an
    // index and half the slots stay empty. For n = 20 it goes 16, 32, 64, with bits = 6 and shift_
    // = 58.
    explicit HandleMap(size_t n) {
        size_t cap = 16;
        int bits = 4;
        for (; cap < n * 2; cap <<= 1) ++bits;
        keys_.assign(cap, 0);
        values_.resize(cap);
        mask_ = cap - 1;
        shift_ = 64 - bits;
    }
    // The table never grows, so no more than the n keys given to the constructor may go in.
    void emplace(uint64_t key, Handle value) {
        size_t i = slot(key);
        keys_[i] = key;
        values_[i] = value;
    }
    const Handle* find(uint64_t key) const {
        const size_t i = slot(key);
        return keys_[i] == key ? &values_[i] : nullptr;
    }

private:
    // Stops at the key or at the first empty slot, which is where emplace writes and find reports
    // a miss. The search ends only because an empty slot is always left.
    size_t slot(uint64_t key) const {
        size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> shift_);  // the product's top bits
        while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
        return i;
    }
    std::vector<uint64_t> keys_;
    std::vector<Handle> values_;
    size_t mask_ = 0;
    int shift_ = 60;
};

// Rewrites in place the references in one field value, going down into lists and records. A handle
// absent from the map points outside the copied tree and keeps its target.
void remap_value(const FieldType& t, void* p, const HandleMap& objs, const HandleMap& comps) {
    auto swap_in = [](Handle& h, const HandleMap& m) {
        if (h.empty()) return;
        if (const Handle* copy = m.find(key_of(h))) h = *copy;
    };
    switch (t.kind) {
    case FieldKind::Object: swap_in(*reinterpret_cast<Handle*>(p), objs); break;   // ObjectRef holds one Handle
    case FieldKind::Template: swap_in(static_cast<TemplateRef*>(p)->root, objs); break;
    case FieldKind::Component: swap_in(*reinterpret_cast<Handle*>(p), comps); break;  // Ref<T> holds one Handle
    case FieldKind::List: {
        const size_t n = t.list.size(p);
        for (size_t i = 0; i < n; ++i) remap_value(*t.element, t.list.element(p, i), objs, comps);
        break;
    }
    case FieldKind::Struct:
        for (const FieldInfo& f : *t.members) remap_value(*f.type, f.address(p), objs, comps);
        break;
    default: break;
    }
}

// Decides from the type alone, so a long list of floats is skipped without visiting its elements.
bool has_references(const FieldType& t) {
    switch (t.kind) {
    case FieldKind::Object: case FieldKind::Template: case FieldKind::Component: return true;
    case FieldKind::List: return has_references(*t.element);
    case FieldKind::Struct:
        for (const FieldInfo& f : *t.members) if (has_references(*f.type)) return true;
        return false;
    default: return false;
    }
}

}  // namespace

// Works in passes: collect the source nodes, make all copies while filling both maps, remap
// references, set active flags, then run creation hooks. Remapping has to wait for the last copy
// because a field may point to a node made later. With unwrap_roots set, the source's children
// become scene roots instead.
ObjectRef Engine::copy_tree(Handle source, ObjectData* parent, const vec3* pos, const quat* rot,
                           std::vector<ObjectRef>* unwrap_roots) {
    ObjectData* src_root = find_object_data(source);
    if (!src_root) throw MissingReference(source.empty() ? "empty template reference" : "template object was destroyed");

    // Collect the source tree depth-first with each node's parent position.
    struct Node { ObjectData* src; int parent; };
    std::vector<Node> nodes;
    nodes.push_back({src_root, -1});
    // The loop also walks the nodes it appends, so a parent always precedes its children. A with
    // children B and C, and D under B, gives A, B, C, D with parents -1, 0, 0, 1.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (Handle ch : nodes[i].src->children)
            if (ObjectData* c = find_object_data(ch)) nodes.push_back({c, int(i)});

    size_t component_count = 0;
    for (const Node& n : nodes) component_count += n.src->components.size();
    HandleMap objs(nodes.size()), comps(component_count);
    std::vector<ObjectData*> made(nodes.size());
    std::vector<Component*> new_comps;
    const bool proto = parent && parent->prototype;
    // The source may sit under a parent of its own; a copy without a parent needs the world pose,
    // as its local one would be relative to nothing.
    const vec3 root_world_pos = ObjectRef(source).position();
    const quat root_world_rot = ObjectRef(source).rotation();

    for (size_t i = 0; i < nodes.size(); ++i) {
        const ObjectData& s = *nodes[i].src;
        // made[0] stays null and the container gets no map entry, so references to it still point
        // at the original.
        if (unwrap_roots && i == 0) continue;  // the container itself is not copied
        auto d = std::make_unique<ObjectData>();
        d->name = s.name;
        d->tag = s.tag;
        d->layer = s.layer;
        d->active_self = s.active_self;
        d->prototype = proto;
        d->lpos = s.lpos;
        d->lrot = s.lrot;
        d->lscale = s.lscale;
        d->children.reserve(s.children.size());
        d->components.reserve(s.components.size());
        ObjectData* raw = d.get();
        Handle h = new_object_slot(std::move(d));
        made[i] = raw;
        objs.emplace(key_of(s.self), h);
        if (unwrap_roots && nodes[i].parent == 0) {
            unwrap_roots->emplace_back(h);  // a new scene root
        } else if (nodes[i].parent >= 0) {
            ObjectData* p = made[size_t(nodes[i].parent)];
            raw->parent = p->self;
            p->children.push_back(h);
        }
        for (const auto& sc : s.components) {
            if (!sc->alive_) continue;
            std::unique_ptr<Component> c = sc->class_->clone(*sc);
            Component* cr = c.get();
            attach(*raw, std::move(c), *sc->class_);
            comps.emplace(key_of(sc->self_), cr->self_);
            new_comps.push_back(cr);
        }
    }

    if (unwrap_roots) {
        for (Component* c : new_comps)
            for (const FieldInfo& f : c->class_->fields)
                if (has_references(*f.type)) remap_value(*f.type, f.address(c), objs, comps);
        // Starts at 1 because made[0] is null; nodes directly under the container count as having
        // an active parent.
        for (size_t i = 1; i < made.size(); ++i) {
            const bool pa = nodes[i].parent > 0 ? made[size_t(nodes[i].parent)]->active_h : true;
            made[i]->active_h = pa && made[i]->active_self;
        }
        for (Component* c : new_comps)
            if (c->alive_ && c->owner_data_->active_h && !c->created_) run_create(*c);
        return {};
    }
    ObjectData& root = *made[0];
    if (parent) {
        root.parent = parent->self;
        parent->children.push_back(root.self);
    } else {
        root.lpos = pos ? *pos : root_world_pos;
        root.lrot = rot ? *rot : root_world_rot;
    }
    // World placement comes after the link to the parent, whose transform it depends on. Without
    // pos or rot the copy keeps the source's local values under the new parent.
    if (pos && parent) ObjectRef(root.self).set_position(*pos);
    if (rot && parent) ObjectRef(root.self).set_rotation(*rot);

    for (Component* c : new_comps)
        for (const FieldInfo& f : c->class_->fields)
            if (has_references(*f.type)) remap_value(*f.type, f.address(c), objs, comps);

    // Activation flags, then creation hooks in tree order.
    const bool parent_active = parent ? parent->active_h : true;
    // Parents come first in made, so each active_h read here is already final. One inactive node
    // switches off everything below it.
    for (size_t i = 0; i < made.size(); ++i) {
        const bool pa = nodes[i].parent >= 0 ? made[size_t(nodes[i].parent)]->active_h : parent_active;
        made[i]->active_h = pa && made[i]->active_self;
    }
    // Copies made under a template parent are templates themselves and run no hooks. The tests are
    // repeated for each component because an earlier hook may have destroyed, deactivated or
    // already created a later one.
    if (!proto)
        for (Component* c : new_comps)
            if (c->alive_ && c->owner_data_->active_h && !c->created_) run_create(*c);
    return ObjectRef(root.self);
}

// Turns the template itself into a scene object without copying, so its handles stay the same. It
// works once per template: prototype is then false and a second call throws.
ObjectRef Engine::place_template(TemplateRef t) {
    ObjectData* root = find_object_data(t.root);
    if (!root || !root->prototype || !root->parent.empty())
        throw std::invalid_argument("place_template: not the root of a template");
    // Tree order, as a copy would create the components.
    std::vector<ObjectData*> nodes{root};
    for (size_t i = 0; i < nodes.size(); ++i)
        for (Handle ch : nodes[i]->children)
            if (ObjectData* c = find_object_data(ch)) nodes.push_back(c);
    for (ObjectData* d : nodes) {
        ObjectData* p = find_object_data(d->parent);
        d->prototype = false;
        d->active_h = (p ? p->active_h : true) && d->active_self;
    }
    // The scene's lists take the components in, as newly made ones.
    std::vector<Component*> comps;
    for (ObjectData* d : nodes)
        for (auto& c : d->components)
            if (c->alive_) {
                // Fresh order numbers, given in tree order, put these components after those
                // already in the scene.
                c->order_ = next_order_++;
                enlist(c.get());
                unstarted_.push_back(c.get());
                comps.push_back(c.get());
            }
    // Hooks run from a separate list once all nodes are switched over, as a hook may add or remove
    // components.
    for (Component* c : comps)
        if (c->alive_ && c->owner_data_->active_h && !c->created_) run_create(*c);
    return ObjectRef(root->self);
}

ObjectRef Engine::instantiate(TemplateRef source) { return copy_tree(source.root, nullptr, nullptr, nullptr); }

// The new roots come back in the container's child order; copy_tree's own result is empty in this
// mode and is ignored.
std::vector<ObjectRef> Engine::instantiate_children(TemplateRef container) {
    std::vector<ObjectRef> roots;
    copy_tree(container.root, nullptr, nullptr, nullptr, &roots);
    return roots;
}

ObjectRef Engine::instantiate(TemplateRef source, vec3 position, quat rotation) {
    return copy_tree(source.root, nullptr, &position, &rotation);
}

ObjectRef Engine::instantiate(TemplateRef source, ObjectRef parent) {
    // An empty parent means a scene root, while a parent that no longer exists is an error raised
    // before anything is copied.
    ObjectData* p = parent.empty() ? nullptr : &data_or_throw(parent.handle());
    return copy_tree(source.root, p, nullptr, nullptr);
}

}  // namespace ss
