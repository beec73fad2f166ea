// Finding a scene object by its path ("Root/child/..."), active or not, for
// test fixtures that drive the real game.
#pragma once

#include "engine/core/engine.h"

#include <stdexcept>
#include <string>

namespace test_support {

// The object at `path` among `e`'s root objects; where several roots share the
// first name, the first that holds the rest of the path. Throws
// std::runtime_error("no object <path>") when there is none.
inline ss::ObjectRef find_path(ss::Engine& e, const std::string& path) {
    const size_t cut = path.find('/');
    const std::string root = path.substr(0, cut);
    for (ss::ObjectRef r : e.roots()) {
        if (r.name() != root) continue;
        ss::ObjectRef o = cut == std::string::npos ? r : r.find_child(path.substr(cut + 1));
        if (!o.empty()) return o;
    }
    throw std::runtime_error("no object " + path);
}

}  // namespace test_support
