// Tests of the rect transform: layout inside the parent's rectangle, the approximate setters,
// moves worked back into the anchored position, dimension messages deepest first, and the
// stored form.
#include "Runtime/BaseClasses/RectTransform.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/GenerateTypeTree.h"

using UI::RectTransform;

namespace
{
void OnDimensions(Object* receiver, int, MessageData&)
{
    // Records the listener that got the message, so a test can check both how many arrived and in
    // which order.
    Events().push_back(TEvent{"Dimensions", receiver, 0});
}

class RectTransformTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        RectTransform::InitializeClass();
        // The listener must be registered before the handler classes are initialised below.
        // Clearing the events last drops whatever the setup itself recorded.
        GameObject::RegisterMessageHandler(TListener::kClassID, kOnRectTransformDimensionsChange, &OnDimensions, 0);
        InitializeMessageHandlerClasses();
        Events().clear();
    }

    RectTransform& MakeRect(const char* name, RectTransform* parent = nullptr)
    {
        // The names end with a null pointer. The rect transform is created as the game object's
        // transform, and the cast below relies on that.
        GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", "TListener", nullptr);
        m_Created.push_back(go.GetInstanceID());
        RectTransform& rect = static_cast<RectTransform&>(go.GetTransform());
        // Keeping the local position leaves the default anchors, size delta and anchored position
        // alone, so tests start from known values.
        if (parent)
            rect.SetParent(parent, SetParentMode::LocalPositionStays);
        return rect;
    }
    // A 200 x 100 rectangle centred at the origin.
    RectTransform& MakeCanvas()
    {
        // It has no parent, so its anchors act on an empty rectangle at the origin and its size is
        // the size delta alone.
        RectTransform& canvas = MakeRect("Canvas");
        canvas.SetSizeDelta(Vector2f(200, 100));
        return canvas;
    }
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    // The comparison allows a few units in the last place, so rounding in the layout does not fail
    // a test.
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

TEST_F(RectTransformTest, LaysOutInsideTheParentRectangle)
{
    RectTransform& canvas = MakeCanvas();
    ExpectRect(Rectf(-100, -50, 200, 100), canvas.GetRect());
    RectTransform& child = MakeRect("Child", &canvas);
    // Both anchors lie at the parent's centre (0, 0), and half of the 100 x 100 size delta is
    // taken off, which gives -50 on both axes.
    ExpectRect(Rectf(-50, -50, 100, 100), child.GetRectInParentSpace());
    ExpectRect(Rectf(-50, -50, 100, 100), child.GetRect());
    EXPECT_TRUE(child.GetLocalPosition() == Vector3f(0, 0, 0));

    // Anchors on opposite corners with no size delta make the child copy the parent's rectangle.
    // Each setter lays out again, so the steps in between have other sizes.
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(0, 0));
    ExpectRect(Rectf(-100, -50, 200, 100), child.GetRect());
    EXPECT_TRUE(child.GetLocalPosition() == Vector3f(0, 0, 0));

    // A pivot in the lower-left corner puts the local position there.
    child.SetPivot(Vector2f(0, 0));
    // With the pivot at zero the local position is the rectangle's lower-left corner, and the
    // child's own rectangle therefore starts at (0, 0).
    EXPECT_TRUE(child.GetLocalPosition() == Vector3f(-100, -50, 0));
    ExpectRect(Rectf(0, 0, 200, 100), child.GetRect());
}

TEST_F(RectTransformTest, SettersIgnoreNoiseAndDirectMovesBecomeAnchoredPosition)
{
    RectTransform& canvas = MakeCanvas();
    RectTransform& child = MakeRect("Child", &canvas);
    // Fills the cached rectangle, so that a first calculation cannot be taken for an effect of the
    // setter under test.
    child.GetRect();
    Events().clear();
    // A step of 5e-5 is below the fixed tolerance of 8e-5, so the value is not stored and no
    // message goes out.
    child.SetAnchoredPosition(Vector2f(5e-5f, 0));
    EXPECT_TRUE(child.GetAnchoredPosition() == Vector2f(0, 0));
    EXPECT_EQ(0, CountEvents("Dimensions"));

    // The direct move reaches the layout through the transform-changed message. The x and y parts
    // end up in the anchored position, z passes through untouched, and the rectangle keeps its
    // size.
    child.SetLocalPosition(Vector3f(10, 20, 3));
    EXPECT_TRUE(child.GetLocalPosition() == Vector3f(10, 20, 3));
    EXPECT_FLOAT_EQ(10, child.GetAnchoredPosition().x);
    EXPECT_FLOAT_EQ(20, child.GetAnchoredPosition().y);
    ExpectRect(Rectf(-50, -50, 100, 100), child.GetRect());
}

TEST_F(RectTransformTest, DimensionMessagesArriveDeepestFirstAlongChangedBranches)
{
    RectTransform& canvas = MakeCanvas();
    RectTransform& panel = MakeRect("Panel", &canvas);
    RectTransform& fixed = MakeRect("Fixed", &canvas);
    RectTransform& leaf = MakeRect("Leaf", &panel);
    // Panel and Leaf now follow their parents' size, while Fixed keeps its default 100 x 100. This
    // gives one branch that changes and one that does not.
    for (RectTransform* stretched : {&panel, &leaf})
    {
        stretched->SetAnchorMin(Vector2f(0, 0));
        stretched->SetAnchorMax(Vector2f(1, 1));
        stretched->SetSizeDelta(Vector2f(0, 0));
    }
    // Makes sure that Fixed has a cached rectangle. A first calculation during the resize would
    // count as a change and add a fourth message.
    fixed.GetRect();
    Events().clear();

    // The width goes from 200 to 300. Panel and Leaf stretch with it, whereas Fixed is
    // recalculated, found unchanged and sends nothing.
    canvas.SetSizeDelta(Vector2f(300, 100));
    std::vector<TEvent> order = EventsNamed("Dimensions");
    ASSERT_EQ(3u, order.size());
    EXPECT_EQ(&Listener(leaf.GetGameObject()), order[0].receiver);
    EXPECT_EQ(&Listener(panel.GetGameObject()), order[1].receiver);
    EXPECT_EQ(&Listener(canvas.GetGameObject()), order[2].receiver);
    // Half of the new width lies on each side of the centred pivot, hence -150.
    ExpectRect(Rectf(-150, -50, 300, 100), leaf.GetRect());
    ExpectRect(Rectf(-50, -50, 100, 100), fixed.GetRect());
}

TEST_F(RectTransformTest, StoredFieldsFollowTheTransformAsVectors)
{
    RectTransform& rect = MakeRect("Stored");
    TypeTree tree;
    GenerateTypeTreeOfObject(rect, tree, 0);
    EXPECT_STREQ("RectTransform", tree.Root().Type());
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    // Guards the step back by five below. Comparing just the tail keeps the test independent of
    // the fields that the base transform stores.
    ASSERT_GE(names.size(), 5u);
    const std::vector<std::string> tail(names.end() - 5, names.end());
    EXPECT_EQ((std::vector<std::string>{"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"}),
              tail);
    TypeTreeIterator last = tree.Root().Children();
    // Stops at the last sibling, which is m_Pivot according to the check above; its type and flags
    // stand in for the five vectors.
    while (!last.Next().IsNull())
        last = last.Next();
    EXPECT_STREQ("Vector2f", last.Type());
    EXPECT_EQ(0x200000u, last.GetNode().m_MetaFlag);
    EXPECT_EQ(&rect, DynamicCastToRectTransform(&rect));
    EXPECT_EQ(nullptr, DynamicCastToRectTransform(nullptr));
    EXPECT_EQ(static_cast<Component*>(&rect), DynamicCastToComponent(&rect));
    // A component is not a game object, so the checked cast must give null here, and so must the
    // reverse case below.
    EXPECT_EQ(nullptr, DynamicCastToGameObject(&rect));
    GameObject& owner = rect.GetGameObject();
    EXPECT_EQ(&owner, DynamicCastToGameObject(&owner));
    EXPECT_EQ(nullptr, DynamicCastToComponent(&owner));
    EXPECT_EQ(nullptr, DynamicCastToGameObject(nullptr));
    EXPECT_EQ(nullptr, DynamicCastToComponent(nullptr));
}
} // namespace

namespace
{
TEST_F(RectTransformTest, ReparentingWithTheWorldPositionKeptKeepsPositionAndSize)
{
    RectTransform& canvas = MakeCanvas();
    RectTransform& panel = MakeRect("Panel", &canvas);
    // Panel covers the left half of the canvas, 100 x 100 with its centre at x = -50, so both the
    // size and the position of the item would change without a correction.
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(0.5f, 1));
    panel.SetSizeDelta(Vector2f(0, 0));
    RectTransform& item = MakeRect("Item", &canvas);
    item.SetAnchorMin(Vector2f(0, 0));
    item.SetAnchorMax(Vector2f(1, 1));
    item.SetSizeDelta(Vector2f(-20, -20));
    // Under the canvas the item measures 180 x 80, with its pivot point at (30, 10).
    item.SetAnchoredPosition(Vector2f(30, 10));
    const Vector3f world = item.GetPosition();
    const Rectf before = item.GetRect();

    // Left alone, the item would shrink to 80 wide and land at x = -20. Keeping it in place takes
    // a size delta of 80 and an anchored position of 80 on the x axis; the y values stay as they
    // are.
    ASSERT_TRUE(item.SetParent(&panel, SetParentMode::WorldPositionStays));
    const Vector3f after = item.GetPosition();
    // The position goes through matrices and gets an absolute tolerance; the size is a plain sum
    // and is held to a closer one.
    EXPECT_NEAR(world.x, after.x, 1e-4f);
    EXPECT_NEAR(world.y, after.y, 1e-4f);
    EXPECT_FLOAT_EQ(before.width, item.GetRect().width);
    EXPECT_FLOAT_EQ(before.height, item.GetRect().height);
}
} // namespace

namespace
{
// The hook is a plain function pointer and carries no data of its own, so the current case is
// passed to it through these two globals.
RectTransformSpriteInfo g_Sprite;
bool g_HasRenderer;
bool FindSprite(GameObject&, RectTransformSpriteInfo& info)
{
    info = g_Sprite;
    return g_HasRenderer;
}

TEST_F(RectTransformTest, SmartResetSizesTheRectangleAfterTheSprite)
{
    SetFindSpriteForRectFunction(&FindSprite);
    RectTransform& rect = MakeRect("Sprite");
    // Each row gives what the hook reports and the layout expected afterwards. The rows cover no
    // renderer, a renderer without a sprite, a complete sprite, and a sprite whose pixel scale is
    // zero.
    struct Case
    {
        bool renderer;
        RectTransformSpriteInfo sprite;
        Vector2f sizeDelta;
        Vector2f pivot;
    } cases[] = {
        {false, {}, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
        {true, {false, 0, 0, 0, {}, {}}, Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
        // 200 x 100 pixels at 100 per unit, bounds from (-0.5, 0.25) to (1.5, 1.25).
        {true, {true, 200, 100, 100, Vector3f(0.5f, 0.75f, 0), Vector3f(1, 0.5f, 0)}, Vector2f(2, 1),
         Vector2f(0.25f, -0.25f)},
        // No pixel scale: the size stays.
        {true, {true, 200, 100, 0, {}, {}}, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        // Puts the size back to 100 x 100 and the pivot to the middle, so the rows that expect no
        // change are not compared with what the row before them left behind.
        rect.Reset();
        g_HasRenderer = c.renderer;
        g_Sprite = c.sprite;
        rect.SmartReset();
        EXPECT_TRUE(rect.GetSizeDelta() == c.sizeDelta) << rect.GetSizeDelta().x << " " << rect.GetSizeDelta().y;
        // The pivot comes from a division, so it is compared with a small tolerance.
        EXPECT_NEAR(c.pivot.x, rect.GetPivot().x, 1e-6f);
        EXPECT_NEAR(c.pivot.y, rect.GetPivot().y, 1e-6f);
    }
    // The hook is global; removing it keeps the fake sprite out of other tests.
    SetFindSpriteForRectFunction(nullptr);
}
} // namespace
