// The exact shape tests behind ray casts and swept trigger enters, checked
// on known cases and against Bullet's own GJK/EPA distance on random ones.
#include "engine/physics/geometry.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace ss;
using namespace ss::phys;

namespace {

// Takes the full edge lengths, while Shape stores half of them: a size of 1 around x = 10.5 gives
// faces at 10 and 11.
Shape box(vec3 c, vec3 size, quat q = kIdentity) {
    Shape s;
    s.kind = Kind::Box;
    s.centre = c;
    s.half = size * 0.5f;
    s.rotation = q;
    return s;
}

// Sets no half extents or rotation; a sphere is described by its centre and radius alone.
Shape sphere(vec3 c, float r) {
    Shape s;
    s.kind = Kind::Sphere;
    s.centre = c;
    s.radius = r;
    return s;
}

// Pins down the edge rules of ray_cast: a hit exactly at max_t counts, as does a ray that starts
// on a face going in or runs along a face, while a ray that starts inside a shape reports no hit.
TEST(Geometry, RayAgainstBoxesAndSpheres) {
    // `t` and `normal` are read only in rows that expect a hit; the others fill them with
    // placeholders.
    struct Case {
        const char* what;
        Shape shape;
        vec3 origin, dir;
        float max_t;
        bool hit;
        float t;
        vec3 normal;
    };
    const float inf = INFINITY;
    const Case cases[] = {
        {"face ahead", box({10.5f, 0, 0}, vec3(1)), {0, 0, 0}, {1, 0, 0}, inf, true, 10.0f, {-1, 0, 0}},
        {"face behind the limit", box({10.5f, 0, 0}, vec3(1)), {0, 0, 0}, {1, 0, 0}, 9.99f, false, 0, {}},
        {"limit on the face", box({10.5f, 0, 0}, vec3(1)), {0, 0, 0}, {1, 0, 0}, 10.0f, true, 10.0f, {-1, 0, 0}},
        {"pointing away", box({10.5f, 0, 0}, vec3(1)), {0, 0, 0}, {-1, 0, 0}, inf, false, 0, {}},
        {"starts inside", box({0, 0, 0}, vec3(2)), {0.5f, 0, 0}, {1, 0, 0}, inf, false, 0, {}},
        {"starts on the face, going in", box({1, 0, 0}, vec3(2)), {0, 0, 0}, {1, 0, 0}, inf, true, 0.0f, {-1, 0, 0}},
        {"passes beside", box({10, 0, 0}, vec3(1)), {0, 0.6f, 0}, {1, 0, 0}, inf, false, 0, {}},
        {"along the top face", box({10, 0, 0}, vec3(1)), {0, 0.5f, 0}, {1, 0, 0}, inf, true, 9.5f, {-1, 0, 0}},
        {"from above", box({0, -0.5f, 0}, {6, 1, 6}), {1, 5, 1}, {0, -1, 0}, inf, true, 5.0f, {0, 1, 0}},
        {"sphere", sphere({0, 0, 8}, 2), {0, 0, 0}, {0, 0, 1}, inf, true, 6.0f, {0, 0, -1}},
        {"sphere, from inside", sphere({0, 0, 0}, 2), {0, 0, 1}, {0, 0, 1}, inf, false, 0, {}},
        {"sphere, missed", sphere({0, 3, 8}, 2), {0, 0, 0}, {0, 0, 1}, inf, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float t = -1.0f;
        vec3 n(0.0f);
        ASSERT_EQ(ray_cast(c.shape, c.origin, c.dir, c.max_t, t, n), c.hit);
        if (!c.hit) continue;
        // Compared exactly, because the inputs are chosen so that the distances come out whole or
        // in halves: the box around 10.5 with size 1 has its near face at 10, and the sphere at 8
        // with radius 2 begins at 6.
        EXPECT_EQ(t, c.t);
        EXPECT_NEAR(glm::length(n - c.normal), 0.0f, 1e-6f);
    }
    // A turned box: 4 long on its own x, turned to lie along z.
    float t;
    vec3 n;
    // Turned by 90 degrees, the box reaches 2 along z on each side of its centre, so its near face
    // is at 20 - 2 = 18. If the rotation were ignored, the answer would be 19.5. The turn brings
    // in rounding, hence the tolerance.
    ASSERT_TRUE(ray_cast(box({0, 0, 20}, {4, 1, 1}, quat_about_y(90.0f)), {0, 0, 0}, {0, 0, 1}, INFINITY, t, n));
    EXPECT_NEAR(t, 18.0f, 1e-5f);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
}

// Here, unlike with rays, bare contact is no overlap: faces that meet at the end of the motion or
// slide along each other give touched = false. The diagonal case is the tightest: at t = 0.4 the
// two boxes share only the edge at x = 4.5, z = 3.5.
TEST(Geometry, SweepsFindTheFirstMomentOfOverlap) {
    // `a` moves by `motion` while `b` stands still. `t_enter` is a fraction of the motion, not a
    // length, and `normal` points from b towards a.
    struct Case {
        const char* what;
        Shape a;
        vec3 motion;
        Shape b;
        bool at_start, at_end, touched;
        float t_enter;
        vec3 normal;
    };
    // In "through a thin gap" the front of `a` is at 0.5 and the near face of `b` at 4.9, so 4.4
    // of the 10 units pass before they meet: 0.44. Neither end overlaps, so a test of the end
    // positions alone would miss it. The turned box has its corner sqrt(0.5) from its centre, at
    // about 4.29, which gives about 0.379.
    const Case cases[] = {
        {"through a thin gap", box({0, 0, 0}, vec3(1)), {10, 0, 0}, box({5, 0, 0}, {0.2f, 1, 1}),
         false, false, true, 0.44f, {-1, 0, 0}},
        {"stops inside", box({0, 0, 0}, vec3(1)), {4, 0, 0}, box({5, 0, 0}, {2, 1, 1}),
         false, true, true, 0.875f, {-1, 0, 0}},
        {"stops short", box({0, 0, 0}, vec3(1)), {3, 0, 0}, box({5, 0, 0}, {2, 1, 1}), false, false, false, 0, {}},
        {"faces touch at the end", box({0, 0, 0}, vec3(1)), {3.5f, 0, 0}, box({5, 0, 0}, {2, 1, 1}),
         false, false, false, 0, {}},
        {"slides along a face", box({0, 1, 0}, vec3(1)), {10, 0, 0}, box({0, 0, 0}, {40, 1, 40}),
         false, false, false, 0, {}},
        {"inside all along", box({0, 0, 0}, vec3(1)), {1, 0, 0}, box({0, 0, 0}, vec3(10)),
         true, true, true, 0.0f, {}},
        {"leaves", box({0, 0, 0}, vec3(1)), {10, 0, 0}, box({0, 0, 0}, vec3(2)), true, false, true, 0.0f, {}},
        {"no motion, apart", box({0, 0, 0}, vec3(1)), {0, 0, 0}, box({3, 0, 0}, vec3(1)), false, false, false, 0, {}},
        {"diagonal past a corner", box({0, 0, 0}, vec3(1)), {10, 0, 10}, box({5, 0, 3}, vec3(1)),
         false, false, false, 0, {}},
        {"turned box, corner first", box({0, 0, 0}, vec3(1)), {10, 0, 0},
         box({5, 0, 0}, vec3(1), quat_about_y(45.0f)), false, false, true, (4.5f - std::sqrt(0.5f)) / 10.0f, {-1, 0, 0}},
        {"sphere into a box", sphere({0, 0, 0}, 1), {10, 0, 0}, box({6, 0, 0}, vec3(2)),
         false, false, true, 0.4f, {-1, 0, 0}},
        {"box into a sphere", box({0, 0, 0}, vec3(2)), {10, 0, 0}, sphere({6, 0, 0}, 1),
         false, false, true, 0.4f, {-1, 0, 0}},
        // The sphere's centre passes 0.5 from the box's near edge: it meets the
        // edge when its centre is sqrt(0.75) short of x = 4.
        {"sphere past a box edge", sphere({0, 0, 0}, 1), {10, 0, 0}, box({5, 0, 1.5f}, vec3(2)),
         false, false, true, (4.0f - std::sqrt(0.75f)) / 10.0f, {-std::sqrt(0.75f), 0, -0.5f}},
        {"sphere clears the edge", sphere({0, 0, 0}, 1), {10, 0, 0}, box({5, 0, 2.8f}, vec3(2)),
         false, false, false, 0, {}},
        {"spheres", sphere({0, 0, 0}, 1), {0, 0, 10}, sphere({0, 0, 5}, 1), false, false, true, 0.3f, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SweepResult r = sweep(c.a, c.motion, c.b);
        EXPECT_EQ(r.at_start, c.at_start);
        EXPECT_EQ(r.at_end, c.at_end);
        ASSERT_EQ(r.touched, c.touched);
        if (!c.touched) continue;
        EXPECT_NEAR(r.t_enter, c.t_enter, 1e-4f);
        // A zero normal in the table means that none is checked, as in the rows that overlap from
        // the start and have no face of entry.
        if (c.normal != vec3(0.0f)) {
            EXPECT_NEAR(glm::length(r.normal - c.normal), 0.0f, 1e-4f);
        }
    }
}

// Bullet's own signed distance between two shapes (GJK, EPA when they overlap).
double bullet_distance(const Shape& a, const Shape& b) {
    // btBoxShape takes half extents, the same measure that Shape stores, so they are passed on
    // unchanged.
    auto make = [](const Shape& s) -> std::unique_ptr<btConvexShape> {
        if (s.kind == Kind::Sphere) return std::make_unique<btSphereShape>(s.radius);
        auto bx = std::make_unique<btBoxShape>(btVector3(s.half.x, s.half.y, s.half.z));
        bx->setMargin(0.0f);  // sharp corners, like ours
        return bx;
    };
    // These own the shapes for the whole function; the detector gets only raw pointers to them.
    auto sa = make(a), sb = make(b);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(sa.get(), sb.get(), &simplex, &epa);
    btGjkPairDetector::ClosestPointInput in;
    auto tr = [](const Shape& s) {
        // btQuaternion takes x, y, z, w, with w last.
        return btTransform(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                           btVector3(s.centre.x, s.centre.y, s.centre.z));
    };
    in.m_transformA = tr(a);
    in.m_transformB = tr(b);
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    // Without a result the shapes count as very far apart, so callers read it as a clear gap and
    // not as an overlap.
    return out.m_hasResult ? out.m_distance : 1e9;
}

// Compares sweep with distances sampled along the path for 400 random pairs. The fixed seed
// repeats the same pairs on each run, and the trace gives the index of a failing one.
TEST(Geometry, RandomSweepsAgreeWithBulletsDistances) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto random_shape = [&](vec3 around) {
        Shape s;
        s.centre = around + vec3(u(rng), u(rng), u(rng)) * 2.0f;
        // A draw from -1 to 1 falls below -0.5 about a quarter of the time, so roughly one shape
        // in four is a sphere. Radii run from 0.3 to 1.5 and box half extents from 0.2 to 1.6, so
        // no shape is degenerate.
        if (u(rng) < -0.5f) {
            s.kind = Kind::Sphere;
            s.radius = 0.3f + 1.2f * (u(rng) + 1.0f) * 0.5f;
        } else {
            s.kind = Kind::Box;
            s.half = vec3(0.2f) + (vec3(u(rng), u(rng), u(rng)) + 1.0f) * 0.7f;
            s.rotation = glm::normalize(quat(u(rng), u(rng), u(rng), u(rng)));
        }
        return s;
    };
    constexpr double kClear = 0.02;  // distances closer than this to 0 are not judged
    int judged = 0, entered = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const Shape a = random_shape(vec3(-4.0f, 0.0f, 0.0f));
        const Shape b = random_shape(vec3(0.0f));
        // `a` starts around x = -4 and moves 5 to 11 units towards and past `b` near the origin,
        // with some sideways drift, which yields both hits and misses.
        const vec3 motion = vec3(8.0f, 0.0f, 0.0f) + vec3(u(rng), u(rng), u(rng)) * 3.0f;
        const SweepResult r = sweep(a, motion, b);
        // Sample the path with Bullet's distance.
        double first_inside = -1.0;
        // 201 samples, with t exactly 0 and 1 at the ends, where at_start and at_end can be
        // judged.
        for (int k = 0; k <= 200; ++k) {
            const double t = k / 200.0;
            const double d = bullet_distance(translated(a, motion * float(t)), b);
            if (d < -kClear && first_inside < 0.0) first_inside = t;
            if (k == 0 && std::fabs(d) > kClear) { EXPECT_EQ(r.at_start, d < 0.0); ++judged; }
            if (k == 200 && std::fabs(d) > kClear) { EXPECT_EQ(r.at_end, d < 0.0); ++judged; }
        }
        // Checked in one direction only: an overlap found by sampling must be known to sweep, and
        // entered no later than that sample. The reverse is not demanded, since a brief or shallow
        // touch can fall between samples or within kClear.
        if (first_inside >= 0.0) {
            ++entered;
            ASSERT_TRUE(r.touched);
            EXPECT_LE(r.t_enter, first_inside + 1e-6);
        }
        // Covers what sampling can miss, by measuring the gap at t_enter itself. Pairs that
        // overlap from the start are left out, as their distance there is already negative.
        if (r.touched && !r.at_start) {
            // At the moment found, the shapes just meet.
            EXPECT_NEAR(bullet_distance(translated(a, motion * r.t_enter), b), 0.0, 0.01);
        }
    }
    // Each pair can be judged twice, 800 in all. These bounds make sure that the random shapes
    // really exercised both checks.
    EXPECT_GT(judged, 600);
    EXPECT_GT(entered, 100);
}

}  // namespace
