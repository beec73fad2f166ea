/*
 * Reads a JSON object of named materials into a library and returns the problems found as text,
 * each starting with the file's path. A file that cannot be opened, parsed or matched to the
 * expected shape gives one error and adds nothing. After that each entry stands alone, so a bad
 * one is reported and the rest still load.
 */
#include "engine/render/render_data.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ss {

namespace {
// For an array, `out` is written only after every element has proved to be a number. Alpha stays 1
// when left out: [1, 0.5, 0] gives (1, 0.5, 0, 1).
bool parse_colour(const nlohmann::json& v, Colour& out) {
    if (v.is_string()) return parse_hex_colour(v.get<std::string>(), out);
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        c[i] = v[i].get<float>();
    }
    out = Colour(c[0], c[1], c[2], c[3]);
    return true;
}
}  // namespace

std::vector<std::string> load_materials(MaterialLibrary& lib, const std::string& path) {
    std::vector<std::string> errors;
    std::ifstream in(path);
    if (!in) return {path + ": cannot open the material list"};
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        return {path + ": invalid JSON: " + e.what()};
    }
    if (!j.is_object() || !j.contains("materials") || !j["materials"].is_object())
        return {path + ": expected {\"materials\": {NAME: {\"colour\": ...}}}"};
    for (auto& [name, m] : j["materials"].items()) {
        const std::string where = path + ": /materials/" + name;
        Material mat;
        mat.name = name;
        if (!m.is_object()) { errors.push_back(where + ": expected an object"); continue; }
        if (m.contains("colour") && !parse_colour(m["colour"], mat.colour)) {
            errors.push_back(where + "/colour: expected \"#rrggbb\" or [r, g, b(, a)]");
            continue;
        }
        if (m.contains("texture")) {
            if (!m["texture"].is_string()) { errors.push_back(where + "/texture: expected a file name"); continue; }
            mat.texture = m["texture"].get<std::string>();
        }
        // The pointers aim into this entry's `mat`, so the fields must be filled before it is
        // moved into the library.
        for (auto [key, field] : {std::pair{"emission", &mat.emission}, std::pair{"tiles", &mat.tiles},
                                  std::pair{"matte", &mat.matte}}) {
            if (!m.contains(key)) continue;
            // This moves on to the next key, not the next material: the field keeps its default
            // and the material is still added.
            if (!m[key].is_number()) { errors.push_back(where + "/" + key + ": expected a number"); continue; }
            *field = m[key].get<float>();
        }
        lib.add(std::move(mat));
    }
    return errors;
}

}  // namespace ss
