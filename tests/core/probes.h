// Small components that record what the engine does to them.
#pragma once

#include "engine/core/engine.h"

#include <string>
#include <vector>

namespace probe {

using Journal = std::vector<std::string>;
inline Journal* journal = nullptr;  // the running test's journal
inline void note(std::string s) { if (journal) journal->push_back(std::move(s)); }

// Notes every hook as "<label>.<hook>".
class Recorder : public ss::Component {
public:
    std::string label = "r";
    void on_create() override { note(label + ".create"); }
    void on_first_frame() override { note(label + ".first"); }
    void on_frame() override { note(label + ".frame"); }
    void on_fixed_step() override { note(label + ".fixed"); }
    void on_trigger_enter(ss::ObjectRef other) override { note(label + ".trigger:" + other.name()); }
    void on_destroy() override { note(label + ".destroy"); }
};

// A component with one reference of every kind, for copies and layouts.
class Linker : public ss::Component {
public:
    ss::ObjectRef target;
    ss::Ref<Recorder> recorder;
    ss::TemplateRef tmpl;
    std::vector<ss::ObjectRef> list;
    int32_t count = 0;
    float speed = 0.0f;
    bool flag = false;
    std::string text;
    ss::vec3 offset{0.0f};
    ss::quat turn = ss::kIdentity;
    ss::Colour colour{1.0f};
    ss::LayerMask mask;
    ss::MaterialRef material;
    int32_t pressed = -1;
    void press() { pressed = 0; }
    void press_n(int n) { pressed = n; }
};

// Throws a missing reference from the chosen hook.
class Faulty : public ss::Component {
public:
    ss::ObjectRef nothing;
    void on_frame() override { note("faulty.before"); (void)nothing.name(); note("faulty.after"); }
};

inline void register_probes(ss::Registry& r) {
    r.add<Recorder>("Recorder").field("label", &Recorder::label);
    r.add<Linker>("Linker")
        .field("target", &Linker::target)
        .field("recorder", &Linker::recorder)
        .field("tmpl", &Linker::tmpl)
        .field("list", &Linker::list)
        .field("count", &Linker::count)
        .field("speed", &Linker::speed)
        .field("flag", &Linker::flag)
        .field("text", &Linker::text)
        .field("offset", &Linker::offset)
        .field("turn", &Linker::turn)
        .field("colour", &Linker::colour)
        .field("mask", &Linker::mask)
        .field("material", &Linker::material)
        .method("press", &Linker::press)
        .method("press_n", &Linker::press_n);
    r.add<Faulty>("Faulty");
}

// An engine with the probes registered and a journal bound for the test.
struct Fixture {
    ss::Engine engine{ss::EngineDef{1, 0.02f}};
    Journal log;
    Fixture() { journal = &log; register_probes(engine.registry()); }
    ~Fixture() { journal = nullptr; }
    void frame() { engine.frame(0.02f); }
};

}  // namespace probe
