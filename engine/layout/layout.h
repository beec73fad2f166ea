// JSON layouts: scenes and templates described as object trees.
//
// A layout file is {"templates": {NAME: OBJECT...}, "objects": [OBJECT...]}:
//   OBJECT = {"name": "Player", "tag": "Player", "layer": "ground",
//             "active": true, "position": [x, y, z], "rotation": DEGREES,
//             "scale": [x, y, z], "components": [COMPONENT...],
//             "children": [OBJECT...], "template": "file.json" (copy of it)}
//   COMPONENT = {"class": "PlayerControl", "FIELD": VALUE, ...}
// Field values by type (see docs/layouts.md for the full table): numbers,
// strings, [x, y(, z)], rotations as a y angle or [x, y, z] degrees, colours
// as [r, g, b(, a)] or "#rrggbb", layer masks as a list of layer names,
// object references as a path from the layout's root ("Player/Model") or
// from the referring object ("./Model", "../Sibling"), component references as
// the path of the object that carries one (the first of the field's class),
// template references as a file path or a name from "templates", materials
// and sounds by name, lists as JSON arrays.
//
// Every error names the file, the JSON path of the bad value and what was
// expected; an unknown component class or field is an error. Files are
// resolved relative to the file that names them.
#pragma once

#include "engine/core/engine.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ss::layout {

// A bad layout: "file: /json/path: message".
class LayoutError : public std::runtime_error {
public:
    LayoutError(std::string file, std::string json_path, std::string message);
    std::string file, json_path, message;
};

// Limits that keep a hostile or broken file from exhausting the stack or
// memory; a file past them is an error naming the place. Objects nest at
// most kMaxDepth levels (children inside children, counting through the
// templates they copy, named or in files); one reading of a layout (with
// the template files it opens) makes at most kMaxObjects objects, every
// copy of a template counted.
inline constexpr int kMaxDepth = 100;
inline constexpr size_t kMaxObjects = 250000;

// Loads a template file once per engine (later calls return the same
// template). JSON files are layouts with one root object; other extensions
// go to the source registered for them (for example level files).
TemplateRef load_template(Engine& e, const std::string& path);

// Other file kinds that can stand wherever a template is named.
using TemplateSource = std::function<TemplateRef(Engine&, const std::string& path)>;
void register_template_source(Engine& e, const std::string& extension, TemplateSource source);

// Builds the objects of a layout into the running scene and returns its roots.
std::vector<ObjectRef> build_file(Engine& e, const std::string& path);
std::vector<ObjectRef> build_string(Engine& e, const std::string& json, const std::string& file_label = "<string>");

// Checks a layout file without building anything in the scene; returns the
// errors (empty when valid).
std::vector<LayoutError> check_file(Engine& e, const std::string& path);

// Writes objects (with their children and every registered field) as a
// layout, the same JSON build_string reads: the debugging view of a scene.
// References into the written trees become paths; references to templates
// are written as "<template NAME>" (not a file, so not read back).
std::string write_layout(Engine& e, const std::vector<ObjectRef>& roots);

// Loads scenes from their layout files; set it with Engine::set_scene_loader.
class SceneLoaderFromLayouts : public SceneLoader {
public:
    std::unique_ptr<ScenePreparation> prepare(Engine& e, const SceneInfo& s) override;
};

}  // namespace ss::layout
