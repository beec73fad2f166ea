#include "engine/physics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ss::phys {

namespace {

using dvec3 = glm::dvec3;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Box {
    dvec3 c;
    dvec3 axis[3];
    dvec3 h;
};

Box box_of(const Shape& s) {
    Box b;
    b.c = dvec3(s.centre);
    const glm::mat3 r = glm::mat3_cast(s.rotation);
    for (int i = 0; i < 3; ++i) b.axis[i] = dvec3(r[i]);
    b.h = dvec3(s.half);
    return b;
}

// Overlap interval (lo, hi) in t of the moving pair, with the normals that
// go with it; empty when lo >= hi.
struct Interval {
    double lo = -kInf, hi = kInf;
    dvec3 entry_normal{0.0, 1.0, 0.0};  // from b towards a where lo was set
    dvec3 start_normal{0.0, 1.0, 0.0};  // from b towards a, least overlap at t = 0
    bool empty() const { return !(lo < hi); }
};

SweepResult finish(const Interval& iv) {
    SweepResult r;
    if (iv.empty()) return r;
    r.at_start = iv.lo < 0.0 && iv.hi > 0.0;
    r.at_end = iv.lo < 1.0 && iv.hi > 1.0;
    r.touched = iv.lo < 1.0 && iv.hi > 0.0;
    if (!r.touched) return r;
    r.t_enter = float(std::max(iv.lo, 0.0));
    r.normal = vec3(r.at_start ? iv.start_normal : iv.entry_normal);
    return r;
}

// Separating axes of two boxes, with `a` moving by m.
Interval box_box(const Box& a, const dvec3& m, const Box& b, double inflate) {
    Interval iv;
    double least = kInf;
    auto axis_test = [&](dvec3 l) {
        const double len2 = glm::dot(l, l);
        if (len2 < 1e-12) return true;  // parallel edges: covered by the face axes
        l /= std::sqrt(len2);
        double ra = 0.0, rb = 0.0;
        for (int i = 0; i < 3; ++i) {
            ra += a.h[i] * std::fabs(glm::dot(a.axis[i], l));
            rb += b.h[i] * std::fabs(glm::dot(b.axis[i], l));
        }
        const double r = ra + rb + inflate;
        if (r <= 0.0) { iv.lo = kInf; iv.hi = -kInf; return false; }
        const double s0 = glm::dot(b.c - a.c, l);  // b's offset from a along l
        const double v = glm::dot(m, l);
        if (r - std::fabs(s0) < least) {
            least = r - std::fabs(s0);
            iv.start_normal = s0 > 0.0 ? -l : l;
        }
        if (std::fabs(v) < 1e-15) {
            if (std::fabs(s0) >= r) { iv.lo = kInf; iv.hi = -kInf; return false; }
            return true;
        }
        double t1 = (s0 - r) / v, t2 = (s0 + r) / v;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > iv.lo) {
            iv.lo = t1;
            iv.entry_normal = v > 0.0 ? -l : l;
        }
        iv.hi = std::min(iv.hi, t2);
        return !iv.empty();
    };
    for (int i = 0; i < 3; ++i) if (!axis_test(a.axis[i])) return iv;
    for (int i = 0; i < 3; ++i) if (!axis_test(b.axis[i])) return iv;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!axis_test(glm::cross(a.axis[i], b.axis[j]))) return iv;
    return iv;
}

dvec3 unit_or_up(dvec3 v) {
    const double l = glm::length(v);
    return l > 1e-12 ? v / l : dvec3(0.0, 1.0, 0.0);
}

// Centre p0 moving by u relative to the sphere b (radius sum r).
Interval sphere_sphere(const dvec3& p0, const dvec3& u, double r) {
    Interval iv;
    if (r <= 0.0) { iv.lo = kInf; iv.hi = -kInf; return iv; }
    const double qa = glm::dot(u, u);
    const double qb = 2.0 * glm::dot(p0, u);
    const double qc = glm::dot(p0, p0) - r * r;
    iv.start_normal = unit_or_up(p0);
    if (qa < 1e-24) {
        if (qc >= 0.0) { iv.lo = kInf; iv.hi = -kInf; }
        return iv;
    }
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc <= 0.0) { iv.lo = kInf; iv.hi = -kInf; return iv; }
    const double sq = std::sqrt(disc);
    iv.lo = (-qb - sq) / (2.0 * qa);
    iv.hi = (-qb + sq) / (2.0 * qa);
    iv.entry_normal = unit_or_up(p0 + iv.lo * u);
    return iv;
}

// Point in box-local coordinates against the box of half extents h: the
// direction from the box to the point (local), and the distance (0 inside).
double point_box(const dvec3& p, const dvec3& h, dvec3* dir) {
    const dvec3 q = glm::clamp(p, -h, h);
    const dvec3 d = p - q;
    const double dist = glm::length(d);
    if (dir) {
        if (dist > 1e-12) {
            *dir = d / dist;
        } else {  // inside: out through the nearest face
            int best = 0;
            double gap = kInf;
            for (int i = 0; i < 3; ++i)
                if (h[i] - std::fabs(p[i]) < gap) { gap = h[i] - std::fabs(p[i]); best = i; }
            *dir = dvec3(0.0);
            (*dir)[best] = p[best] >= 0.0 ? 1.0 : -1.0;
        }
    }
    return dist;
}

// Sphere centre p0 (world) moving by u relative to box b; radius r.
// Normals point from the box towards the sphere.
Interval sphere_box(const dvec3& p0w, const dvec3& uw, double r, const Box& b) {
    Interval iv;
    if (r <= 0.0) { iv.lo = kInf; iv.hi = -kInf; return iv; }
    dvec3 p0, u;
    for (int i = 0; i < 3; ++i) {
        p0[i] = glm::dot(p0w - b.c, b.axis[i]);
        u[i] = glm::dot(uw, b.axis[i]);
    }
    auto to_world = [&](const dvec3& l) { return b.axis[0] * l.x + b.axis[1] * l.y + b.axis[2] * l.z; };
    auto dist = [&](double t) { return point_box(p0 + t * u, b.h, nullptr); };
    dvec3 dir;
    const double d0 = point_box(p0, b.h, &dir);
    iv.start_normal = to_world(dir);
    if (glm::dot(u, u) < 1e-24) {
        if (d0 >= r) { iv.lo = kInf; iv.hi = -kInf; }
        return iv;
    }
    // The line against the box grown by r bounds the overlap.
    double t0 = -kInf, t1 = kInf;
    for (int i = 0; i < 3; ++i) {
        const double e = b.h[i] + r;
        if (std::fabs(u[i]) < 1e-15) {
            if (std::fabs(p0[i]) >= e) { iv.lo = kInf; iv.hi = -kInf; return iv; }
            continue;
        }
        double a1 = (-e - p0[i]) / u[i], a2 = (e - p0[i]) / u[i];
        if (a1 > a2) std::swap(a1, a2);
        t0 = std::max(t0, a1);
        t1 = std::min(t1, a2);
    }
    if (!(t0 < t1)) { iv.lo = kInf; iv.hi = -kInf; return iv; }
    // The distance is convex along the line: find its minimum, then the two crossings.
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double lo = t0, hi = t1;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = dist(x1), f2 = dist(x2);
    for (int k = 0; k < 80; ++k) {
        if (f1 < f2) { hi = x2; x2 = x1; f2 = f1; x1 = hi - g * (hi - lo); f1 = dist(x1); }
        else { lo = x1; x1 = x2; f1 = f2; x2 = lo + g * (hi - lo); f2 = dist(x2); }
    }
    const double tm = 0.5 * (lo + hi);
    if (dist(tm) >= r) { iv.lo = kInf; iv.hi = -kInf; return iv; }
    auto crossing = [&](double inside, double outside) {
        for (int k = 0; k < 64; ++k) {
            const double mid = 0.5 * (inside + outside);
            (dist(mid) < r ? inside : outside) = mid;
        }
        return outside;
    };
    iv.lo = crossing(tm, t0);
    iv.hi = crossing(tm, t1);
    point_box(p0 + iv.lo * u, b.h, &dir);
    iv.entry_normal = to_world(dir);
    return iv;
}

}  // namespace

Bounds bounds_of(const Shape& s) {
    if (s.kind == Kind::Sphere) return {s.centre, vec3(s.radius)};
    const glm::mat3 r = glm::mat3_cast(s.rotation);
    vec3 e(0.0f);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) e[row] += std::fabs(r[col][row]) * s.half[col];
    return {s.centre, e};
}

Shape translated(Shape s, vec3 d) {
    s.centre += d;
    return s;
}

bool ray_cast(const Shape& s, vec3 origin, vec3 dir, float max_t, float& t, vec3& normal) {
    if (s.kind == Kind::Sphere) {
        const dvec3 oc = dvec3(origin) - dvec3(s.centre);
        const dvec3 d(dir);
        const double r = s.radius;
        const double c = glm::dot(oc, oc) - r * r;
        if (c < 0.0) return false;  // starts inside
        const double b = glm::dot(oc, d);
        if (b > 0.0) return false;  // outside and pointing away
        const double disc = b * b - c;
        if (disc < 0.0) return false;
        const double hit = -b - std::sqrt(disc);
        if (hit < 0.0 || hit > double(max_t)) return false;
        t = float(hit);
        normal = vec3(unit_or_up(oc + hit * d));
        return true;
    }
    // Box: the slab test in the box's own frame. Division (not a reciprocal)
    // keeps axis-aligned distances exact.
    const quat inv = glm::conjugate(s.rotation);
    const vec3 o = inv * (origin - s.centre);
    const vec3 d = inv * dir;
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float side = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float h = s.half[i];
        if (d[i] == 0.0f) {
            if (o[i] < -h || o[i] > h) return false;
            continue;
        }
        float t1 = (-h - o[i]) / d[i], t2 = (h - o[i]) / d[i];
        float face = -1.0f;
        if (t1 > t2) { std::swap(t1, t2); face = 1.0f; }
        if (t1 > tmin) { tmin = t1; axis = i; side = face; }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (axis < 0 || !(tmin >= 0.0f) || tmin > max_t) return false;
    t = tmin;
    vec3 n(0.0f);
    n[axis] = side;
    normal = s.rotation * n;
    return true;
}

SweepResult sweep(const Shape& a, vec3 motion, const Shape& b, double inflate) {
    const dvec3 m(motion);
    if (a.kind == Kind::Box && b.kind == Kind::Box) return finish(box_box(box_of(a), m, box_of(b), inflate));
    if (a.kind == Kind::Sphere && b.kind == Kind::Sphere)
        return finish(sphere_sphere(dvec3(a.centre) - dvec3(b.centre), m, double(a.radius) + double(b.radius) + inflate));
    if (a.kind == Kind::Sphere)
        return finish(sphere_box(dvec3(a.centre), m, double(a.radius) + inflate, box_of(b)));
    // A box moving against a sphere: the sphere moves by -motion relative to
    // the box; the normals then point from the box (a) to the sphere (b), so flip them.
    Interval iv = sphere_box(dvec3(b.centre), -m, double(b.radius) + inflate, box_of(a));
    iv.entry_normal = -iv.entry_normal;
    iv.start_normal = -iv.start_normal;
    return finish(iv);
}

}  // namespace ss::phys
