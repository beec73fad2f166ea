// The layout reader's insides, shared by its source files (internal to
// engine/layout): layout.cpp reads files and JSON and answers the public
// calls, layout_builder.cpp turns a parsed document into objects.
#pragma once

#include "engine/layout/layout.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ss::layout::detail {

using json = nlohmann::json;

// Per-engine caches: templates by file (and file#name), parsed scene files.
struct LayoutState {
    std::map<std::string, TemplateRef> templates;
    std::map<std::string, TemplateSource> sources;  // by extension, ".level"
    std::map<std::string, TemplateRef> scenes;      // prepared scene containers by file
    std::set<std::string> loading;                  // template files being read (cycle guard)
    // The reading in progress, across the template files it opens: objects
    // being built (nesting), objects made so far, and whether a limit was hit
    // (reported once).
    int depth = 0;
    size_t made = 0;
    bool over_budget = false;
};

// One step of a JSON pointer: "~" and "/" inside a key are escaped.
std::string token(std::string_view key);
// The kind of a JSON value in words, for error messages ("a string").
const char* type_word(const json& v);
// A path made canonical where it exists (cache keys).
std::string normal(const std::string& path);

// Builds a whole file under a new template container; errors go to `sink`
// when given, else the first one is thrown.
ObjectRef build_container(Engine& e, const std::string& file, const json& doc, std::vector<LayoutError>* sink);

}  // namespace ss::layout::detail
