// Engine: the scene list, scene loads and switches, kept objects.
#include "engine/core/engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace ss {

// ---- scenes -------------------------------------------------------------------

void Engine::set_scene_list(std::vector<SceneInfo> list) {
    // The position in the list overrides the index passed in, so SceneInfo::index always agrees
    // with scene_by_index.
    for (size_t i = 0; i < list.size(); ++i) list[i].index = int(i);
    scenes_ = std::move(list);
}

void Engine::load_scene_list(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open the scene list");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    // Layout paths are relative to the list's own directory: "data/scenes.json" with layout
    // "a.json" gives "data/a.json". An absolute layout path replaces the directory.
    const auto dir = std::filesystem::path(path).parent_path();
    // Scenes gather in a local list that is installed at the end, so an error thrown on the way
    // leaves scenes_ as it was.
    std::vector<SceneInfo> list;
    if (!j.contains("scenes") || !j["scenes"].is_array())
        throw std::runtime_error(path + ": /scenes: expected a list of {\"name\", \"layout\"}");
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        const std::string where = path + ": /scenes/" + std::to_string(i);
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("layout") || !s["layout"].is_string())
            throw std::runtime_error(where + ": expected {\"name\": string, \"layout\": string}");
        list.push_back({int(i), s["name"].get<std::string>(), (dir / s["layout"].get<std::string>()).string()});
    }
    if (j.contains("layers")) {
        const auto& l = j["layers"];
        if (!l.is_object()) throw std::runtime_error(path + ": /layers: expected {\"index\": \"name\"}");
        for (auto& [k, v] : l.items()) {
            int idx = -1;
            // A key that is not a number leaves idx at -1, which the range test below turns into
            // the error message.
            try { idx = std::stoi(k); } catch (...) {}
            if (idx < 0 || idx > 31 || !v.is_string())
                throw std::runtime_error(path + ": /layers/" + k + ": expected a layer index 0..31 with a name");
            layer_names_[idx] = v.get<std::string>();
        }
    }
    set_scene_list(std::move(list));
}

// Hands out a copy, which stays valid when set_scene_list replaces the list.
std::optional<SceneInfo> Engine::scene_by_index(int index) const {
    if (index < 0 || size_t(index) >= scenes_.size()) return std::nullopt;
    return scenes_[size_t(index)];
}

std::optional<SceneInfo> Engine::scene_by_name(std::string_view name) const {
    for (const SceneInfo& s : scenes_) if (s.name == name) return s;
    return std::nullopt;
}

bool Engine::load_scene(int index) {
    auto s = scene_by_index(index);
    if (!s) {
        spdlog::error("load_scene: no scene with index {} (the scene list has {})", index, scenes_.size());
        return false;
    }
    // Only the request is stored: nothing is unloaded in this call, so the objects of the caller's
    // scene are still there when it returns. A later request replaces an earlier one.
    pending_scene_ = *s;
    return true;
}

bool Engine::load_scene(std::string_view name) {
    auto s = scene_by_name(name);
    if (!s) {
        spdlog::error("load_scene: no scene named '{}'", name);
        return false;
    }
    pending_scene_ = *s;
    return true;
}

// Does the whole load within the call and throws where load_scene would log. Lookup, preparation
// and stepping all come before switch_scene, so an exception from them leaves the current scene
// standing. The loop ends only when step reports 1.0 or more.
void Engine::load_scene_now(std::string_view name) {
    auto s = scene_by_name(name);
    if (!s) throw std::runtime_error("no scene named '" + std::string(name) + "' in the scene list");
    if (!loader_) throw std::runtime_error("no scene loader is set");
    auto prep = loader_->prepare(*this, *s);
    while (prep->step() < 1.0f) {}
    switch_scene(std::move(prep), *s);
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(std::string_view name) {
    auto s = scene_by_name(name);
    if (!s) {
        spdlog::error("load_scene_async: no scene named '{}'", name);
        return nullptr;
    }
    if (!loader_) {
        spdlog::error("load_scene_async: no scene loader is set");
        return nullptr;
    }
    auto load = std::make_shared<AsyncLoad>();
    load->scene = *s;
    load->prep = loader_->prepare(*this, *s);
    // The list and the caller share the load, so it outlives a caller that drops its pointer. No
    // step is taken here.
    async_loads_.push_back(load);
    return load;
}

void Engine::keep_across_loads(ObjectRef obj) {
    // unload_scene decides root by root, so keeping a child means keeping its whole tree.
    ObjectRef r = obj.root();
    if (std::find(kept_.begin(), kept_.end(), r.handle()) == kept_.end()) kept_.push_back(r.handle());
}

void Engine::unload_scene() {
    // Handles of objects that have since been destroyed go first, so kept_ does not grow from
    // scene to scene.
    std::erase_if(kept_, [&](Handle h) { return !find_object_data(h); });
    for (ObjectRef r : roots())
        if (std::find(kept_.begin(), kept_.end(), r.handle()) == kept_.end()) destroy_now(r.handle());
    delayed_destroy_.clear();
    compact_components();
}

// The old scene is gone before the build starts, and active_ already names the new one while it
// runs. A std::exception from the build is logged and its text held in scene_error_; nothing is
// rolled back, so objects built before the failure remain.
void Engine::switch_scene(std::unique_ptr<ScenePreparation> prep, const SceneInfo& info) {
    unload_scene();
    active_ = info;
    scene_error_.clear();
    try {
        prep->build(*this);
    } catch (const std::exception& e) {
        scene_error_ = e.what();
        spdlog::error("scene '{}' failed to build: {}", info.name, e.what());
    }
}

}  // namespace ss
