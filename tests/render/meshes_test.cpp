// The built-in meshes' triangles (and their stand-ins') face out
// (counter-clockwise seen from the side of their normals) and the meshes
// said to be closed are: the renderer
// draws those without back faces, so a triangle wound the wrong way, or a
// hole, would show as a missing face.
#include "engine/render/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

using namespace ss;

namespace {

// The rounded box's bevel opened by different amounts along each axis, as
// long walls, thin plates and cubes have it (the radius over the scale).
const vec3 kOpenings[] = {vec3(0.2f), {0.01f, 0.2f, 0.45f}, {0.45f, 0.02f, 0.1f}, {0.08f, 0.45f, 0.005f}};

vec3 drawn(const MeshVertex& v, vec3 opening) { return v.position + v.bevel * opening; }

TEST(Meshes, EveryTriangleFacesOutAndClosedMeshesHaveNoHoles) {
    // Every mesh, and the stand-ins the shadow map and the far scene draw for some of them.
    for (int k = 0; k < 3 * int(builtin_mesh_names().size()); ++k) {
        const int id = k / 3;
        const bool stand_in = k % 3 != 0;
        const std::string name = std::string(builtin_mesh_names()[size_t(id)]) + (k % 3 == 1 ? " (shadow)" : k % 3 == 2 ? " (far)" : "");
        SCOPED_TRACE(name);
        const MeshData m = k % 3 == 1 ? make_shadow_mesh(id) : k % 3 == 2 ? make_far_mesh(id) : make_builtin_mesh(id);
        if (stand_in && m.indices.empty()) continue;
        ASSERT_FALSE(m.indices.empty());
        EXPECT_EQ(m.closed, name != "plane" && name != "quad");
        for (vec3 opening : kOpenings) {
            int wrong = 0, faces = 0;
            // Directed edges by where their ends are drawn: in a closed mesh
            // wound one way, each edge is met as often in both directions.
            std::map<std::tuple<long, long, long, long, long, long>, int> edges;
            auto key = [](vec3 p) { return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)); };
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const MeshVertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]], &m.vertices[m.indices[t + 2]]};
                const vec3 a = drawn(*v[0], opening), b = drawn(*v[1], opening), c = drawn(*v[2], opening);
                const vec3 area = glm::cross(b - a, c - a);
                for (int k = 0; k < 3; ++k) {
                    const auto [x0, y0, z0] = key(drawn(*v[k], opening));
                    const auto [x1, y1, z1] = key(drawn(*v[(k + 1) % 3], opening));
                    ++edges[{x0, y0, z0, x1, y1, z1}];
                }
                if (glm::length(area) < 1e-7f) continue;  // a sliver where rows meet (the poles of a sphere)
                ++faces;
                if (glm::dot(area, v[0]->normal + v[1]->normal + v[2]->normal) <= 0.0f) ++wrong;
            }
            EXPECT_GT(faces, 0);
            EXPECT_EQ(wrong, 0) << "triangles wound inwards, bevel opened by " << opening.x << " " << opening.y << " " << opening.z;
            if (!m.closed) continue;
            int open = 0;
            for (const auto& [e, n] : edges) {
                const auto [x0, y0, z0, x1, y1, z1] = e;
                if (std::make_tuple(x0, y0, z0) == std::make_tuple(x1, y1, z1)) continue;
                auto back = edges.find({x1, y1, z1, x0, y0, z0});
                if (back == edges.end() || back->second != n) ++open;
            }
            EXPECT_EQ(open, 0) << "edges without a matching face on the other side";
            if (!m.bevelled) break;  // only the rounded box moves with the opening
        }
    }
}

}  // namespace
