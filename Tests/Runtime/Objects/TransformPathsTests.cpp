/*
 * Checks looking a transform up by path and building a path back from an ancestor. The tests make
 * small named trees with the fixture's Make, then search either below a given transform or from
 * the roots of the scene. Searches below a transform take a flag that limits them to active
 * objects, while the root searches here run only after the objects involved have been activated.
 * One test uses a very deep chain to show that a long path ends in null rather than in unbounded
 * recursion.
 */
#include <gtest/gtest.h>

#include "Tests/Runtime/Objects/TransformTestFixture.h"

namespace
{
// A miss becomes the text "(null)", so hits and misses fit in the same table of expected strings.
std::string NameOf(const Transform* t)
{
    return t != nullptr ? t->GetName() : "(null)";
}
} // namespace

using TransformPathsTest = TransformTest;

TEST_F(TransformPathsTest, FindsDescendantsByRelativePath)
{
    Transform* root = Make("Root");
    // Camera is made before Cam, so a search that accepted a mere prefix would meet the wrong
    // sibling first.
    Transform* camera = Make("Camera", root);
    Make("x", camera);
    Transform* cam = Make("Cam", root);
    Make("Lens", cam);
    Transform* arm = Make("Arm", root);
    Make("Hand", arm);
    // Both Hand objects have the same name, which the table cannot tell apart; the parent check at
    // the end of the test does.
    Make("Hand", Make("Other", root));

    struct Case
    {
        Transform* from;
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {root, "", "Root"},
        {root, "Camera/x", "x"},
        {root, "Cam/x", "(null)"},         // a name matches a whole segment only
        {root, "Cam/Lens", "Lens"},
        {root, "Came", "(null)"},
        {arm, "..", "Root"},
        {arm, "../Cam", "Cam"},
        {root, "..", "(null)"},
        {root, "Other/Hand", "Hand"},
        {root, "Arm/Hand/", "Hand"},        // an empty rest is the transform reached
        {root, "Missing/Hand", "(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(c.from->FindDescendantByPath(c.path, false)), c.expected) << c.path;
    // "Hand" under "Other" is found after "Arm" fails only when "Arm" comes later: the first match wins.
    EXPECT_EQ(root->FindDescendantByPath("Arm/Hand", false)->GetParent(), arm);
}

TEST_F(TransformPathsTest, ActiveOnlySkipsInactiveChildrenAndRootsMatchWholeNames)
{
    Transform* root = Make("Rig");
    Transform* hidden = Make("Hidden", root);
    // Only the root is activated. Hidden stays inactive, so the flag alone decides whether it is
    // found.
    root->GetGameObjectPtr()->Activate();
    EXPECT_EQ(root->FindDescendantByPath("Hidden", true), nullptr);
    EXPECT_EQ(root->FindDescendantByPath("Hidden", false), hidden);

    hidden->GetGameObjectPtr()->Activate();
    // "Cam" starts "Camera/x" but is not its first segment.
    Transform* cam = Make("Cam");
    Make("x", Make("era", cam));
    // Each level has one child, so following child 0 visits era and then x. Both are switched on
    // before Cam is activated.
    for (Transform* t = cam->GetChild(0); t != nullptr; t = t->GetChildrenCount() > 0 ? t->GetChild(0) : nullptr)
        t->GetGameObjectPtr()->SetActive(true);
    cam->GetGameObjectPtr()->Activate();
    // This hit proves the whole chain can be found, so the null for "Camera/x" below comes from
    // the name and not from an inactive object.
    ASSERT_NE(FindRootTransformByPath("Cam/era/x"), nullptr);
    EXPECT_EQ(FindRootTransformByPath("/Rig/Hidden"), hidden);
    EXPECT_EQ(FindRootTransformByPath("Rig"), root);
    EXPECT_EQ(FindRootTransformByPath("/Hidden"), nullptr); // absolute: roots only
    EXPECT_EQ(FindRootTransformByPath("Hidden"), hidden);   // relative: any active object
    EXPECT_EQ(FindRootTransformByPath("Camera/x"), nullptr);
    EXPECT_EQ(FindRootTransformByPath("/"), nullptr);
}

TEST_F(TransformPathsTest, DeepPathsGiveNullInsteadOfExhaustingTheStack)
{
    // The chain has 2100 levels below the root, so both paths exist in it. The first has 1990 + 1
    // = 1991 segments and is found; the second has 2051 and gives null, so the depth limit lies
    // between them.
    Transform* root = Make("N");
    Transform* leaf = root;
    for (int i = 0; i < 2100; ++i)
        leaf = Make("N", leaf);
    std::string path;
    for (int i = 0; i < 1990; ++i)
        path += "N/";
    path += "N";
    EXPECT_NE(root->FindDescendantByPath(path.c_str(), false), nullptr);
    std::string deeper;
    for (int i = 0; i < 2050; ++i)
        deeper += "N/";
    deeper += "N";
    EXPECT_EQ(root->FindDescendantByPath(deeper.c_str(), false), nullptr);
}

TEST_F(TransformPathsTest, BuildsRelativePaths)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Transform* b = Make("B", a);
    Transform* other = Make("Other");
    // The path leaves out the transform it starts from and includes its own end. When the argument
    // is no ancestor, the path runs from the root, root name included.
    EXPECT_EQ(core::ToStd(b->BuildRelativePath(root)), "A/B");
    EXPECT_EQ(core::ToStd(b->BuildRelativePath(b)), "");
    EXPECT_EQ(core::ToStd(b->BuildRelativePath(other)), "Root/A/B");
}
