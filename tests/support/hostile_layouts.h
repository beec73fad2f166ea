// Generators of hostile JSON layouts for the loader and checker fuzz tests:
// the shapes that exhaust a naive reader (deep nesting, long template
// chains, exponential template trees, thousands of errors). The repository
// keeps only small seeds; these build the large inputs at test time.
#pragma once

#include <random>
#include <string>

namespace test_support {

// One root object with `depth` levels of single children below it
// (depth + 1 objects in all).
inline std::string nested_children(int depth) {
    std::string s = "{\"objects\": [";
    for (int i = 0; i < depth; ++i) s += "{\"name\": \"n\", \"children\": [";
    s += "{\"name\": \"leaf\"}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

// Any value nested `depth` lists deep in a field that is not read.
inline std::string nested_lists(int depth) {
    return "{\"comment\": " + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + ", \"objects\": []}";
}

// Named templates t0 -> t1 -> ... -> t(links): as the object itself
// ({"template": next}) or as its child ({"children": [{"template": next}]}).
inline std::string template_chain(int links, bool as_child) {
    std::string s = "{\"templates\": {";
    for (int i = 0; i < links; ++i) {
        const std::string next = "\"t" + std::to_string(i + 1) + "\"";
        s += "\"t" + std::to_string(i) + "\": ";
        s += as_child ? "{\"children\": [{\"template\": " + next + "}]}, " : "{\"template\": " + next + "}, ";
    }
    s += "\"t" + std::to_string(links) + "\": {\"name\": \"end\"}}, \"objects\": [{\"template\": \"t0\"}]}";
    return s;
}

// Templates that each hold two copies of the next: 2^levels leaves.
inline std::string doubling_templates(int levels) {
    std::string s = "{\"templates\": {";
    for (int i = 0; i < levels; ++i) {
        const std::string next = "{\"template\": \"t" + std::to_string(i + 1) + "\"}";
        s += "\"t" + std::to_string(i) + "\": {\"children\": [" + next + ", " + next + "]}, ";
    }
    s += "\"t" + std::to_string(levels) + "\": {\"name\": \"leaf\"}}, \"objects\": [{\"template\": \"t0\"}]}";
    return s;
}

// `n` root objects, one per line, each with an unknown key: n errors, the
// k-th on line k + 1, column 3.
inline std::string many_errors(int n) {
    std::string s = "{\"objects\": [\n";
    for (int i = 0; i < n; ++i) s += std::string("  {\"nmae\": ") + std::to_string(i) + (i + 1 < n ? "},\n" : "}\n");
    return s + "]}\n";
}

// One of the shapes above at a random size around the readers' limits,
// or a mutation that splices one into a valid seed.
inline std::string random_hostile_layout(std::mt19937& rng, const std::string& seed) {
    const int n = int(rng() % 400);
    switch (rng() % 6) {
    case 0: return nested_children(n);
    case 1: return nested_lists(n * 50);
    case 2: return template_chain(n, rng() % 2 == 0);
    case 3: return doubling_templates(int(rng() % 12));
    case 4: return many_errors(n);
    default: {
        std::string text = seed;
        const size_t at = text.find("\"children\": [");
        if (at == std::string::npos) return text;
        std::string inner = nested_children(n);  // its object list goes in as children
        inner = inner.substr(13, inner.size() - 15);
        text.insert(at + 13, inner + ", ");
        return text;
    }
    }
}

}  // namespace test_support
