/*
 * Checks how templates are copied, placed and kept apart from the live scene. TemplateFixture
 * builds one small tree whose Linker refers to objects inside and outside it. The tests then copy
 * the tree with instantiate, or turn it live with place_template, and compare handles, placement
 * and the order of hooks in the log. Until it is placed, the template gets no hooks and searches
 * do not find it.
 */
#include "probes.h"

#include <gtest/gtest.h>

using namespace probe;
using ss::ObjectRef;

namespace {
// template "cube" -> children "top" (Recorder) and "side" (Linker pointing at
// top, top's Recorder, the template root, and an outside object).
struct TemplateFixture : Fixture {
    // These initialisers run in order of declaration and use the base class's engine. root must
    // precede its children, and top must precede side, because the tests read them as child(0) and
    // child(1).
    ObjectRef outside = engine.create_object("outside");
    ObjectRef root = engine.create_template("cube");
    ObjectRef top = engine.create_object("top", root);
    ObjectRef side = engine.create_object("side", root);
    ss::Ref<Linker> link;
    TemplateFixture() {
        root.set_position({1, 2, 3});
        top.set_tag("ice");
        top.add<Recorder>()->label = "top";
        link = side.add<Linker>();
        link->target = top;
        link->recorder = top.get<Recorder>();
        // Mixes inside and outside references in one list, so the copy must decide for each
        // element whether to remap it.
        link->list = {root, outside, top};
        link->count = 5;
        link->tmpl = engine.as_template(root);
    }
};
}  // namespace

TEST(Templates, ReferencesInsideTheCopyAreRemappedAndOutsideOnesKept) {
    TemplateFixture f;
    ObjectRef copy = f.engine.instantiate(f.engine.as_template(f.root));
    ASSERT_EQ(copy.child_count(), 2);
    ObjectRef top = copy.child(0), side = copy.child(1);
    auto link = side.get<Linker>();
    EXPECT_EQ(link->target, top);
    EXPECT_EQ(link->recorder, top.get<Recorder>());
    EXPECT_EQ(link->list[0], copy);
    EXPECT_EQ(link->list[1], f.outside);
    EXPECT_EQ(link->list[2], top);
    EXPECT_EQ(link->count, 5);
    EXPECT_EQ(top.tag(), "ice");
    EXPECT_EQ(top.get<Recorder>()->label, "top");
    EXPECT_EQ(copy.position(), ss::vec3(1, 2, 3)) << "placed where the template stands";
    // The template itself is untouched and invisible to the scene.
    EXPECT_EQ(f.link->target, f.top);
    // The template's own top carries the same tag, yet only the copy is found.
    EXPECT_EQ(f.engine.find_with_tag("ice"), top);
    EXPECT_EQ(f.engine.find_all_with_tag("ice").size(), 1u);
}

TEST(Templates, CreationHooksRunOnCopiesNotOnTemplates) {
    TemplateFixture f;
    f.frame();
    EXPECT_TRUE(f.log.empty()) << "templates get no hooks";
    f.engine.instantiate(f.engine.as_template(f.root));
    // The create hook runs inside instantiate, after the fields are copied: the note says "top",
    // not the default label "r".
    EXPECT_EQ(f.log, (Journal{"top.create"}));
    f.frame();
    EXPECT_EQ(f.log, (Journal{"top.create", "top.first", "top.fixed", "top.frame"}));
}

TEST(Templates, PlacementAtAPositionOrUnderAParent) {
    TemplateFixture f;
    const ss::TemplateRef t = f.engine.as_template(f.root);
    // A given position replaces the template's own (1, 2, 3) and is not added to it.
    ObjectRef a = f.engine.instantiate(t, {10, 0, 0}, ss::quat_about_y(90));
    EXPECT_EQ(a.position(), ss::vec3(10, 0, 0));
    EXPECT_NEAR(a.euler_angles().y, 90.0f, 1e-3);
    ObjectRef holder = f.engine.create_object("holder");
    holder.set_position({0, 10, 0});
    ObjectRef b = f.engine.instantiate(t, holder);
    EXPECT_EQ(b.parent(), holder);
    // The template's (1, 2, 3) becomes the local position, and the holder's (0, 10, 0) is added:
    // (1, 12, 3).
    EXPECT_EQ(b.position(), ss::vec3(1, 12, 3)) << "local placement kept under the parent";
}

TEST(Templates, CopyingALiveObjectWorksTheSameWay) {
    TemplateFixture f;
    ObjectRef live = f.engine.instantiate(f.engine.as_template(f.root));
    // Renaming only the live copy shows that the second copy is taken from it and not from the
    // template.
    live.child(0).set_name("renamed");
    ObjectRef again = f.engine.instantiate(live);
    EXPECT_EQ(again.child(0).name(), "renamed");
    EXPECT_EQ(again.child(1).get<Linker>()->target, again.child(0));
    EXPECT_NE(again, live);
}

TEST(Templates, MissingTemplateIsAMissingReference) {
    Fixture f;
    EXPECT_THROW(f.engine.instantiate(ss::TemplateRef{}), ss::MissingReference);
    ObjectRef gone = f.engine.create_template("gone");
    gone.destroy();
    // Destruction waits for the end of the frame, so without this call the template would still be
    // alive.
    f.frame();
    EXPECT_THROW(f.engine.instantiate(f.engine.as_template(gone)), ss::MissingReference);
}

// A template placed once becomes the scene's objects as they are: same
// handles, hooks as for a copy, found by searches.
TEST(Templates, PlacingATemplateItselfMakesItLive) {
    TemplateFixture f;
    ObjectRef inactive = f.engine.create_object("inactive", f.root);
    inactive.set_active(false);
    // Its Recorder must stay silent in the log: an inactive object gets no create hook when the
    // template is placed.
    inactive.add<Recorder>()->label = "inactive";
    ObjectRef placed = f.engine.place_template(f.engine.as_template(f.root));
    // Placing makes no copy, so the handles and references taken before it remain valid.
    EXPECT_EQ(placed, f.root);
    EXPECT_EQ(f.log, (Journal{"top.create"}));
    EXPECT_EQ(f.engine.find_with_tag("ice"), f.top);
    EXPECT_EQ(f.link->target, f.top);
    EXPECT_TRUE(f.top.active_in_hierarchy());
    EXPECT_FALSE(inactive.active_in_hierarchy());
    f.frame();
    EXPECT_EQ(f.log, (Journal{"top.create", "top.first", "top.fixed", "top.frame"}));
    // Only a template root can be placed, and only once.
    EXPECT_THROW(f.engine.place_template(f.engine.as_template(f.root)), std::invalid_argument);
    EXPECT_THROW(f.engine.place_template(f.engine.as_template(f.outside)), std::invalid_argument);
}
