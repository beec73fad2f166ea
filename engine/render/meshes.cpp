#include "engine/render/meshes.h"

#include <algorithm>
#include <cmath>

namespace ss {

namespace {

constexpr float kPi = 3.14159265358979f;

void add_tri(MeshData& m, vec3 a, vec3 b, vec3 c, vec3 n) {
    const uint32_t base = uint32_t(m.vertices.size());
    for (vec3 p : {a, b, c}) m.vertices.push_back({p, n, vec3(0.0f), vec2(p.x + 0.5f, p.z + 0.5f)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

void add_quad(MeshData& m, vec3 a, vec3 b, vec3 c, vec3 d, vec3 n) {
    const uint32_t base = uint32_t(m.vertices.size());
    const vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    int k = 0;
    for (vec3 p : {a, b, c, d}) m.vertices.push_back({p, n, vec3(0.0f), uv[k++]});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A convex polygon in the xz plane (counter-clockwise seen from above) extruded over y0..y1.
void add_prism(MeshData& m, const std::vector<vec2>& poly, float y0, float y1) {
    const size_t n = poly.size();
    for (size_t i = 1; i + 1 < n; ++i) {
        add_tri(m, {poly[0].x, y1, poly[0].y}, {poly[i].x, y1, poly[i].y}, {poly[i + 1].x, y1, poly[i + 1].y}, {0, 1, 0});
        add_tri(m, {poly[0].x, y0, poly[0].y}, {poly[i + 1].x, y0, poly[i + 1].y}, {poly[i].x, y0, poly[i].y}, {0, -1, 0});
    }
    for (size_t i = 0; i < n; ++i) {
        const vec2 a = poly[i], b = poly[(i + 1) % n];
        const vec2 e = glm::normalize(b - a);
        const vec3 out(e.y, 0.0f, -e.x);
        add_quad(m, {a.x, y0, a.y}, {b.x, y0, b.y}, {b.x, y1, b.y}, {a.x, y1, a.y}, out);
    }
}

// Profile points (radius, height) with their normals (radial, up), turned about +y.
struct ProfilePoint { float r, y, nr, ny; };
MeshData lathe(const std::vector<ProfilePoint>& prof, int segments = 24) {
    MeshData m;
    const int rows = int(prof.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = 2.0f * kPi * float(s) / float(segments);
        const float c = std::cos(a), sn = std::sin(a);
        for (int j = 0; j < rows; ++j) {
            const ProfilePoint& p = prof[size_t(j)];
            m.vertices.push_back({vec3(p.r * c, p.y, p.r * sn), glm::normalize(vec3(p.nr * c, p.ny, p.nr * sn)), vec3(0.0f),
                                  vec2(float(s) / float(segments), float(j) / float(rows - 1))});
        }
    }
    // Two profile points at one place (a hard edge: the normal turns there)
    // make no band; a point on the axis makes a fan, one triangle per
    // segment. Nothing is drawn with no area: every vertex and triangle
    // costs a software rasteriser even when it covers no pixel.
    for (int s = 0; s < segments; ++s)
        for (int j = 0; j + 1 < rows; ++j) {
            const ProfilePoint &p = prof[size_t(j)], &q = prof[size_t(j) + 1];
            if (p.r == q.r && p.y == q.y) continue;
            const uint32_t a = uint32_t(s * rows + j), b = uint32_t((s + 1) * rows + j);
            if (p.r > 0.0f) m.indices.insert(m.indices.end(), {a, b, b + 1});
            if (q.r > 0.0f) m.indices.insert(m.indices.end(), {a, b + 1, a + 1});
        }
    return m;
}

std::vector<ProfilePoint> hemisphere(float y_centre, float from_deg, float to_deg, int steps) {
    std::vector<ProfilePoint> p;
    for (int i = 0; i <= steps; ++i) {
        const float t = glm::radians(from_deg + (to_deg - from_deg) * float(i) / float(steps));
        p.push_back({0.5f * std::cos(t), y_centre + 0.5f * std::sin(t), std::cos(t), std::sin(t)});
    }
    return p;
}

// Rounded box: six flat faces pulled in from the unit box's faces, joined
// by a band along every edge and a triangle at every corner (24 vertices,
// 44 triangles). A vertex sits at its face's corner of the unit box and the
// bevel moves it in along the face by the radius; a band's two sides carry
// the two faces' normals, so the light turns smoothly over the edge.
MeshData rounded_box() {
    MeshData m;
    m.bevelled = true;
    // The vertex of face (axis, side) at the box corner of octant `sign`.
    auto vertex = [](int axis, int side, int sx, int sy, int sz) {
        return uint32_t((axis * 2 + (side > 0 ? 1 : 0)) * 4 + ((axis == 0 ? sy : sx) > 0 ? 1 : 0) +
                        ((axis == 2 ? sy : sz) > 0 ? 2 : 0));
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {-1, 1})
            for (int k = 0; k < 4; ++k) {
                // k's bits: the first and second of the other two axes in x, y, z order.
                const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
                vec3 sign(0.0f), nrm(0.0f);
                sign[axis] = float(side);
                sign[u] = (k & 1) ? 1.0f : -1.0f;
                sign[v] = (k & 2) ? 1.0f : -1.0f;
                nrm[axis] = float(side);
                m.vertices.push_back({sign * 0.5f, nrm, nrm - sign, vec2((k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f)});
            }
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m.indices.insert(m.indices.end(), {a, b, c, a, c, d}); };
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {-1, 1}) {
            const uint32_t f = uint32_t((axis * 2 + (side > 0 ? 1 : 0)) * 4);
            quad(f, f + 1, f + 3, f + 2);
        }
    // A band along each edge: the faces of axes a and b at sides sa and sb.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            for (int sa : {-1, 1})
                for (int sb : {-1, 1}) {
                    uint32_t va[2], vb[2];
                    for (int t = 0; t < 2; ++t) {
                        int sg[3];
                        const int c = 3 - a - b;
                        sg[a] = sa; sg[b] = sb; sg[c] = t ? 1 : -1;
                        va[t] = vertex(a, sa, sg[0], sg[1], sg[2]);
                        vb[t] = vertex(b, sb, sg[0], sg[1], sg[2]);
                    }
                    quad(va[0], va[1], vb[1], vb[0]);
                }
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1}) {
                const int sg[3] = {sx, sy, sz};
                m.indices.insert(m.indices.end(), {vertex(0, sg[0], sx, sy, sz), vertex(1, sg[1], sx, sy, sz), vertex(2, sg[2], sx, sy, sz)});
            }
    return m;
}

MeshData turn_rail() {
    MeshData m;
    const vec2 c(-0.5f, 0.5f);
    const int steps = 10;
    const float r0 = 0.36f, r1 = 0.64f;
    for (int i = 0; i < steps; ++i) {
        const float a0 = -0.5f * kPi * float(i) / float(steps), a1 = -0.5f * kPi * float(i + 1) / float(steps);
        auto at = [&](float r, float a) { return c + r * vec2(std::cos(a), std::sin(a)); };
        // One convex piece of the band, counter-clockwise from above (x right, z up the page).
        std::vector<vec2> piece = {at(r0, a0), at(r1, a0), at(r1, a1), at(r0, a1)};
        // Keep the winding consistent with add_prism's outward side normals.
        const vec2 e1 = piece[1] - piece[0], e2 = piece[2] - piece[0];
        if (e1.x * e2.y - e1.y * e2.x < 0.0f) std::reverse(piece.begin(), piece.end());
        add_prism(m, piece, -0.5f, 0.5f);
    }
    return m;
}

// Seven-segment glyphs: a digit fills x in -0.3..0.3 and z in -0.5..0.5 (its
// top towards +z, read from above), one stroke 0.14 thick; "x" is the times
// sign, smaller and centred a little low, as it stands before a number.
constexpr float kStroke = 0.14f;

void add_bar(MeshData& m, float x0, float z0, float x1, float z1) {
    add_prism(m, {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}, -0.5f, 0.5f);
}

MeshData glyph(char c) {
    MeshData m;
    if (c == 'x') {
        for (float s : {-1.0f, 1.0f}) {
            // A bar from corner to corner of a 0.5 box centred at (0, -0.12).
            const vec2 centre(0.0f, -0.12f), along = glm::normalize(vec2(1.0f, s)) * 0.3f;
            const vec2 across = vec2(-along.y, along.x) * (0.5f * kStroke / 0.3f);
            std::vector<vec2> bar = {centre - along - across, centre + along - across, centre + along + across,
                                     centre - along + across};
            const vec2 e1 = bar[1] - bar[0], e2 = bar[2] - bar[0];
            if (e1.x * e2.y - e1.y * e2.x < 0.0f) std::reverse(bar.begin(), bar.end());
            add_prism(m, bar, -0.5f, 0.5f);
        }
        return m;
    }
    if (c == '1') {
        add_bar(m, -kStroke * 0.5f, -0.5f, kStroke * 0.5f, 0.5f);
        add_bar(m, -0.16f, 0.5f - kStroke, 0.0f, 0.5f);
        return m;
    }
    // Segments a (top), b (upper right), c (lower right), d (bottom), e (lower left), f (upper left), g (middle).
    static const char* const lit[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};
    const float l = -0.3f, r = 0.3f, s = kStroke;
    for (const char* k = lit[c - '0']; *k; ++k) switch (*k) {
        case 'a': add_bar(m, l, 0.5f - s, r, 0.5f); break;
        case 'b': add_bar(m, r - s, 0.0f, r, 0.5f); break;
        case 'c': add_bar(m, r - s, -0.5f, r, 0.0f); break;
        case 'd': add_bar(m, l, -0.5f, r, -0.5f + s); break;
        case 'e': add_bar(m, l, -0.5f, l + s, 0.0f); break;
        case 'f': add_bar(m, l, 0.0f, l + s, 0.5f); break;
        case 'g': add_bar(m, l, -s * 0.5f, r, s * 0.5f); break;
        default: break;
    }
    return m;
}

// Turns every triangle counter-clockwise seen from the side its vertex
// normals face (the generators above build some the other way round). The
// rounded box is judged with its bevel opened, as it is drawn.
void face_outward(MeshData& m) {
    auto at = [&](uint32_t i) { return m.vertices[i].position + m.vertices[i].bevel * 0.2f; };
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        uint32_t* tri = &m.indices[t];
        const vec3 n = m.vertices[tri[0]].normal + m.vertices[tri[1]].normal + m.vertices[tri[2]].normal;
        if (glm::dot(glm::cross(at(tri[1]) - at(tri[0]), at(tri[2]) - at(tri[0])), n) < 0.0f) std::swap(tri[1], tri[2]);
    }
}

}  // namespace

MeshData make_plain_box() {
    MeshData m;
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-0.5f, 0.5f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            vec3 p[4], n(0.0f);
            n[axis] = s * 2.0f;
            for (int k = 0; k < 4; ++k) {
                p[k][axis] = s;
                p[k][u] = (k == 1 || k == 2) ? 0.5f : -0.5f;
                p[k][v] = k >= 2 ? 0.5f : -0.5f;
            }
            add_quad(m, p[0], p[1], p[2], p[3], n);
        }
    return m;
}

const std::vector<std::string_view>& builtin_mesh_names() {
    static const std::vector<std::string_view> names = {"cube", "plane", "quad", "sphere", "cylinder", "capsule",
                                                        "cone", "wedge", "ring", "arrow", "turn",
                                                        "glyph0", "glyph1", "glyph2", "glyph3", "glyph4",
                                                        "glyph5", "glyph6", "glyph7", "glyph8", "glyph9", "glyph_x"};
    return names;
}

int builtin_mesh_id(std::string_view name) {
    const auto& n = builtin_mesh_names();
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return int(i);
    return -1;
}

namespace {

// A turned mesh with `segments` around and `rows` over a sphere's or a
// capsule's profile; empty for a mesh that is not turned.
MeshData turned(std::string_view name, int segments, int rows) {
    MeshData m;
    if (name == "sphere") {
        m = lathe(hemisphere(0.0f, -90.0f, 90.0f, rows), segments);
    } else if (name == "capsule") {
        std::vector<ProfilePoint> p = hemisphere(-0.5f, -90.0f, 0.0f, rows / 2);
        const auto top = hemisphere(0.5f, 0.0f, 90.0f, rows / 2);
        p.insert(p.end(), top.begin(), top.end());
        m = lathe(p, segments);
    } else if (name == "cylinder") {
        m = lathe({{0, -1, 0, -1}, {0.5f, -1, 0, -1}, {0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}, {0.5f, 1, 0, 1}, {0, 1, 0, 1}}, segments);
    } else if (name == "cone") {
        const float slant = 1.0f / std::sqrt(5.0f);  // normal of a side rising 1 over 0.5
        m = lathe({{0, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}, {0.5f, -0.5f, 2 * slant, slant}, {0, 0.5f, 2 * slant, slant}}, segments);
    } else if (name == "ring") {
        const float a = 0.5f, b = 0.3f;
        m = lathe({{a, -0.5f, 1, 0}, {a, 0.5f, 1, 0}, {a, 0.5f, 0, 1}, {b, 0.5f, 0, 1},
                   {b, 0.5f, -1, 0}, {b, -0.5f, -1, 0}, {b, -0.5f, 0, -1}, {a, -0.5f, 0, -1}}, segments);
    }
    return m;
}

std::string_view mesh_name(int id) {
    return id >= 0 && size_t(id) < builtin_mesh_names().size() ? builtin_mesh_names()[size_t(id)] : "";
}

MeshData finished(MeshData m) {
    if (m.indices.empty()) return m;
    face_outward(m);
    m.closed = true;
    return m;
}

}  // namespace

MeshData make_shadow_mesh(int id) { return finished(turned(mesh_name(id), 10, 6)); }

MeshData make_far_mesh(int id) {
    const std::string_view name = mesh_name(id);
    return finished(turned(name, 12, name == "sphere" ? 8 : 6));
}

MeshData make_builtin_mesh(int id) {
    const std::string_view name = id >= 0 && size_t(id) < builtin_mesh_names().size() ? builtin_mesh_names()[size_t(id)] : "";
    MeshData m;
    if (name == "cube") {
        m = rounded_box();
    } else if (name == "plane") {
        add_quad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
    } else if (name == "quad") {
        add_quad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    } else if (name == "sphere" || name == "capsule" || name == "cylinder" || name == "ring") {
        m = turned(name, 20, 12);
    } else if (name == "cone") {
        m = turned(name, 24, 12);
    } else if (name == "wedge") {
        const vec3 slope = glm::normalize(vec3(0, 1, 1));
        for (float x : {-0.5f, 0.5f})
            add_tri(m, {x, -0.5f, -0.5f}, {x, -0.5f, 0.5f}, {x, 0.5f, -0.5f}, {x < 0 ? -1.0f : 1.0f, 0, 0});
        add_quad(m, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0, -1, 0});
        add_quad(m, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0, 0, -1});
        add_quad(m, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, slope);
    } else if (name == "arrow") {
        add_prism(m, {{-0.17f, -0.5f}, {0.17f, -0.5f}, {0.17f, 0.02f}, {-0.17f, 0.02f}}, -0.5f, 0.5f);
        add_prism(m, {{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}}, -0.5f, 0.5f);
    } else if (name == "turn") {
        m = turn_rail();
    } else if (name == "glyph_x") {
        m = glyph('x');
    } else if (name.size() == 6 && name.substr(0, 5) == "glyph") {
        m = glyph(name[5]);
    }
    face_outward(m);
    m.closed = name != "plane" && name != "quad";
    return m;
}

}  // namespace ss
