// Tests of path lookup: child paths with "..", game objects by relative and absolute paths, and
// the path of a transform below an ancestor.
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/PathLookup.h"

namespace
{
// Reuses the game object fixture under another name, so these tests are reported as their own
// suite.
typedef GameObjectTest PathLookupTest;

TEST_F(PathLookupTest, ChildPathsWalkNamesAndTheParentStep)
{
    GameObject& root = Make("Root");
    Transform& r = root.GetTransform();
    Transform& a = Make("A", &r).GetTransform();
    Transform& sibling = Make("Sib", &r).GetTransform();
    Transform& grand = Make("Grand", &a).GetTransform();
    Transform& dotted = Make(".hidden", &a).GetTransform();

    // Each row holds a starting transform, a path and the expected result, where null means not
    // found. The rows include an empty path, the parent of a root, a trailing slash, a name
    // starting with a dot and partial names.
    struct Case
    {
        const Transform* from;
        const char* path;
        const Transform* expected;
    } cases[] = {
        {&a, "", &a},           {&a, "..", &r},         {&r, "..", nullptr},     {&a, "../Sib", &sibling},
        {&r, "A/Grand", &grand}, {&r, "A/Nope", nullptr}, {&r, "A/", &a},         {&a, ".hidden", &dotted},
        {&grand, "../../Sib", &sibling}, {&r, "Gran", nullptr}, {&r, "AB", nullptr}, {&r, "/Root/A", &a},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.from->FindChildByPath(c.path, false)) << c.path;
}

TEST_F(PathLookupTest, LaterSiblingOfTheSameNameIsTriedForTheRestOfThePath)
{
    Transform& r = Make("Root").GetTransform();
    // The first twin has no children, so the search has to come back from it and try the second.
    Make("Twin", &r);
    Transform& second = Make("Twin", &r).GetTransform();
    Transform& leaf = Make("Leaf", &second).GetTransform();
    EXPECT_EQ(&leaf, r.FindChildByPath("Twin/Leaf", false));
}

TEST_F(PathLookupTest, GameObjectSearchFindsActiveObjectsAndAbsolutePathsStartAtRoots)
{
    GameObject& root = Make("World");
    GameObject& child = Make("Child", &root.GetTransform());
    GameObject& hidden = Make("Hidden", &child.GetTransform());
    GameObject& deep = Make("Deep", &hidden.GetTransform());
    GameObject& tagged = Make("Tagged");
    tagged.SetTag(2);

    EXPECT_EQ(&root.GetTransform(), FindGameObjectByPath("World"));
    EXPECT_EQ(&child.GetTransform(), FindGameObjectByPath("Child"));
    EXPECT_EQ(&child.GetTransform(), FindGameObjectByPath("/World/Child"));
    // Child has a parent, so the absolute form fails although the plain name finds it.
    EXPECT_EQ(nullptr, FindGameObjectByPath("/Child"));
    EXPECT_EQ(&tagged.GetTransform(), FindGameObjectByPath("/Tagged"));
    // Names must match whole; a prefix is not enough.
    EXPECT_EQ(nullptr, FindGameObjectByPath("Wor"));
    EXPECT_EQ(nullptr, FindGameObjectByPath("/"));
    EXPECT_EQ(nullptr, FindGameObjectByPath(""));

    // Inactive at the first level below the match hides the subtree; deeper levels are searched anyway.
    hidden.SetActive(false);
    // Child is the match and Hidden lies directly below it, where the active check applies.
    EXPECT_EQ(nullptr, FindGameObjectByPath("Child/Hidden/Deep"));
    EXPECT_EQ(nullptr, FindGameObjectByPath("Hidden"));
    // Here World is the match, so only Child is checked; Hidden sits one level deeper and is
    // passed although inactive.
    EXPECT_EQ(&deep.GetTransform(), FindGameObjectByPath("World/Child/Hidden/Deep"));
    // The flag alone decides for a direct child: the same inactive object is found with false and
    // skipped with true.
    EXPECT_EQ(&hidden.GetTransform(), child.GetTransform().FindChildByPath("Hidden", false));
    EXPECT_EQ(nullptr, child.GetTransform().FindChildByPath("Hidden", true));
}

TEST_F(PathLookupTest, TransformPathRunsFromJustBelowTheAncestor)
{
    Transform& r = Make("Root").GetTransform();
    Transform& a = Make("A", &r).GetTransform();
    Transform& b = Make("B", &a).GetTransform();
    Transform& other = Make("Other").GetTransform();
    EXPECT_EQ("A/B", CalculateTransformPath(&b, &r));
    // A transform seen from itself has an empty path, since the walk stops before adding a name.
    EXPECT_EQ("", CalculateTransformPath(&b, &b));
    EXPECT_EQ("", CalculateTransformPath(nullptr, &r));
    // Other is not an ancestor, so the names run up to and including the root.
    EXPECT_EQ("Root/A/B", CalculateTransformPath(&b, &other));
}

TEST_F(PathLookupTest, RunawayDepthGivesNull)
{
    Transform* t = &Make("Top").GetTransform();
    std::string path;
    // Builds a chain of 2100 nested objects and the matching path "n/n/n...", which is 100
    // segments more than the depth limit allows.
    for (int i = 0; i < 2100; ++i)
    {
        t = &Make("n", t).GetTransform();
        path += i ? "/n" : "n";
    }
    EXPECT_EQ(nullptr, Make("Top2").GetTransform().FindChildByPath("x", false));
    Transform& top = *FindGameObjectByPath("/Top");
    // Every segment exists, so null can come only from the depth limit.
    EXPECT_EQ(nullptr, top.FindChildByPath(path.c_str(), false));
    // The first 1999 characters hold 1000 names and 999 slashes, a depth well inside the limit.
    EXPECT_NE(nullptr, top.FindChildByPath(path.substr(0, 2 * 1000 - 1).c_str(), false));
}
} // namespace
