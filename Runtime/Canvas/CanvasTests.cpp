// The canvas components together: renderer dirty bits and flushes, masks and their stencil
// materials, nesting and sorting, root sizing to the screen, canvas groups, the manager's list and
// the hand-over of world canvases to the cameras.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/IntermediateRenderer.h"
#include "Runtime/Canvas/CanvasTestSupport.h"
#include "Runtime/Canvas/RectTransformUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace UI;
using namespace CanvasTest;

namespace
{
// The fixture adds nothing to CanvasFixture, whose helpers build the scenes. Most tests follow one
// course: make canvases and images, let a first UpdateBatches bring the records up to date, change
// one thing, then read the records, the dirty bits or the manager's lists. Since what is checked
// is often what a single call left behind, the order of the calls inside a test matters.
class CanvasComponentTest : public CanvasFixture
{
};

TEST_F(CanvasComponentTest, NewCanvasDefaults)
{
    GameObject& go = Make("Canvas", nullptr, {"Canvas"});
    Canvas& canvas = Get<Canvas>(go);
    EXPECT_EQ(kRenderModeWorld, canvas.GetStoredRenderMode());
    EXPECT_EQ(100.0f, canvas.GetPlaneDistance());
    EXPECT_TRUE(canvas.GetReceivesEvents());
    EXPECT_FALSE(canvas.GetOverrideSorting());
    EXPECT_EQ(0, canvas.GetSortingOrder());
    canvas.SetRenderMode(kRenderModeCamera);
    // GetStoredRenderMode returns the mode as it was set, while GetRenderMode resolves it first,
    // so the two can differ on one canvas.
    EXPECT_EQ(kRenderModeOverlay, canvas.GetRenderMode()) << "a camera canvas without camera draws as overlay";
}

TEST_F(CanvasComponentTest, OverlayRootIsSizedToTheScreen)
{
    Canvas& canvas = MakeCanvas("Overlay");
    canvas.SetScaleFactor(2.0f);
    RectTransform& rect = *DynamicCastToRectTransform(canvas.GetGameObject().FindTransform());
    // The size is in canvas units, pixels divided by the scale factor: at factor 2, 568 x 320
    // units cover 1136 x 640 pixels.
    EXPECT_EQ(Vector2f(568.0f, 320.0f), rect.GetSizeDelta());
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), rect.GetLocalScale());
    // The position equals the size only because the factor is 2: half of 1136 x 640 pixels is also
    // 568 x 320.
    EXPECT_EQ(Vector2f(568.0f, 320.0f), rect.GetAnchoredPosition());
    // Zero is raised to a small positive floor, which keeps divisions by the factor finite.
    canvas.SetScaleFactor(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, canvas.GetScaleFactor());
    // Back to 2 before the loop, so that a value that was ignored can be told from one that was
    // raised to the floor.
    canvas.SetScaleFactor(2.0f);
    // Values that are not finite are dropped and the previous ones stay: 2 for the factor, and 100
    // for the pixels per unit, which this test has not changed.
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::nanf("")})
    {
        canvas.SetScaleFactor(bad);
        canvas.SetReferencePixelsPerUnit(bad);
        EXPECT_FLOAT_EQ(2.0f, canvas.GetScaleFactor()) << bad;
        EXPECT_FLOAT_EQ(100.0f, canvas.GetReferencePixelsPerUnit()) << bad;
    }
    EXPECT_EQ(Vector2f(568.0f, 320.0f), rect.GetSizeDelta());
}

TEST_F(CanvasComponentTest, RendererFlushCopiesOnlyWhatChanged)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Velto::Material* material = UIMaterial();
    CanvasRenderer& r = MakeImage("Image", canvas.GetGameObject(), material, Quad(0, 0, 10, 10));
    // The first update flushes the new renderer, so the dirty bits start from zero and those seen
    // next come from SetColor alone.
    ASSERT_TRUE(canvas.UpdateBatches());
    ASSERT_EQ(1u, canvas.GetCanvasData().records.size());
    EXPECT_EQ(0, r.GetAbsoluteDepth());
    EXPECT_EQ(0, r.GetDirtyBits());

    r.SetColor(r.GetColor());
    EXPECT_EQ(CanvasRenderer::kDirtyColor, r.GetDirtyBits()) << "an unchanged colour still marks";
    EXPECT_TRUE(GetCanvasManager().IsRendererDirty(&canvas, r));
    // This flushes the colour bit; otherwise the zero expected after SetMaterial could not hold.
    canvas.UpdateBatches();
    r.SetMaterial(material, nullptr);
    EXPECT_EQ(0, r.GetDirtyBits()) << "unchanged material and texture do nothing";

    // Inactive: the flush waits, except for a clear, which must take the vertices out.
    r.GetGameObject().SetActive(false);
    r.SetColor(ColorRGBA(1, 0, 0, 1));
    r.Flush();
    EXPECT_NE(0, r.GetDirtyBits());
    r.Clear();
    // With a clear pending the flush goes through although the object is inactive. The colour bit
    // that the previous flush left waiting goes with it, and the record stays in place with no
    // vertices.
    r.Flush();
    EXPECT_EQ(0, r.GetDirtyBits());
    EXPECT_EQ(0, canvas.GetCanvasData().records[0].vertexCount);
}

TEST_F(CanvasComponentTest, OnlyARecordDrawnBeforeOrAfterItsFlushRebuildsTheBatches)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Velto::Material* material = UIMaterial();
    MakeImage("Drawn", canvas.GetGameObject(), material, Quad(0, 0, 10, 10));
    // The null material is what keeps this image out of the batches; it does have a quad of its
    // own.
    CanvasRenderer& hidden = MakeImage("Hidden", canvas.GetGameObject(), nullptr, Quad(20, 0, 10, 10));
    canvas.UpdateBatches();
    // Vertex count of the first batched mesh, or -1 when there is none. Each image is a quad of 4
    // vertices, so 4 means one image is drawn and 8 means both are.
    const auto batchedVertices = [&] {
        Mesh* mesh = canvas.GetBatchedMeshes()[0].mesh;
        return mesh ? int(mesh->GetVertexCount()) : -1;
    };
    EXPECT_EQ(4, batchedVertices());

    // Moved and recoloured without a material, it changes nothing that is drawn.
    hidden.GetGameObject().GetTransform().SetLocalPosition(Vector3f(5.0f, 5.0f, 0.0f));
    hidden.SetColor(ColorRGBA(1, 0, 0, 1));
    // The flush is called by itself, not through UpdateBatches, so that batchesDirty shows what
    // the flush alone decided, before a rebuild can reset it.
    GetCanvasManager().FlushDirtyRenderers(&canvas);
    EXPECT_FALSE(canvas.GetCanvasData().batchesDirty);
    // A colour change alone takes the flush's short path, which leaves them clean too.
    hidden.SetColor(ColorRGBA(0, 1, 0, 1));
    GetCanvasManager().FlushDirtyRenderers(&canvas);
    EXPECT_FALSE(canvas.GetCanvasData().batchesDirty);

    // Drawn once it has a material, and gone again once cleared: both rebuild.
    hidden.SetMaterial(material, nullptr);
    canvas.UpdateBatches();
    EXPECT_EQ(8, batchedVertices());
    hidden.Clear();
    canvas.UpdateBatches();
    EXPECT_EQ(4, batchedVertices());
}

TEST_F(CanvasComponentTest, RendererMovedToAnotherCanvasLeavesTheOldFlushList)
{
    Canvas& a = MakeCanvas("A");
    Canvas& b = MakeCanvas("B");
    CanvasRenderer& r = MakeImage("Image", a.GetGameObject(), UIMaterial(), Quad(0, 0, 10, 10));
    a.UpdateBatches();
    // Two changes before one flush: if the renderer were queued twice, the move below could take
    // out one entry and leave the other in A's list.
    r.SetColor(ColorRGBA(1, 0, 0, 1));
    r.SetColor(ColorRGBA(0, 1, 0, 1));
    ASSERT_TRUE(GetCanvasManager().IsRendererDirty(&a, r));

    r.GetGameObject().GetTransform().SetParent(&b.GetGameObject().GetTransform());
    r.SetColor(ColorRGBA(0, 0, 1, 1));
    // Checked after both the move and another colour change, so this describes the end state:
    // queued under B and no longer under A.
    EXPECT_FALSE(GetCanvasManager().IsRendererDirty(&a, r));
    EXPECT_TRUE(GetCanvasManager().IsRendererDirty(&b, r));
    // Destroyed under the new canvas, it must be in neither list when the old one flushes.
    DestroyObjectChecked(&r.GetGameObject(), 0);
    // A list that still held the destroyed renderer would make these flushes follow a dangling
    // pointer, so getting past them is part of the test.
    GetCanvasManager().FlushDirtyRenderers(&a);
    GetCanvasManager().FlushDirtyRenderers(&b);
    a.UpdateBatches();
    b.UpdateBatches();
    // The image was the only renderer under B, so its record has to disappear with it.
    EXPECT_TRUE(b.GetCanvasData().records.empty());
}

// A flush list grows past its first storage and loses a renderer from its middle; an inactive
// renderer keeps its colour change for later.
TEST_F(CanvasComponentTest, FlushListKeepsEveryQueuedRendererInOrder)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Velto::Material* material = UIMaterial();
    std::vector<CanvasRenderer*> renderers;
    for (int i = 0; i < 40; ++i)
        renderers.push_back(&MakeImage("Image", canvas.GetGameObject(), material, Quad(0, 0, 10, 10)));
    ASSERT_TRUE(canvas.UpdateBatches());
    // Red is i / 40, so each renderer has a colour of its own (number 10 gets 0.25) and a record
    // that took a neighbour's colour fails the check.
    const auto shade = [](int i) { return ColorRGBA(float(i) / 40.0f, 0.5f, 0.25f, 1.0f); };
    for (int i = 0; i < 40; ++i)
        renderers[size_t(i)]->SetColor(shade(i));
    renderers[7]->GetGameObject().SetActive(false);
    // Coloured again after it became inactive, so that a change is pending whatever the
    // deactivation did to the first one.
    renderers[7]->SetColor(shade(7));
    DestroyObjectChecked(&renderers[20]->GetGameObject(), 0);
    GetCanvasManager().FlushDirtyRenderers(&canvas);
    const auto& records = canvas.GetCanvasData().records;
    for (int i = 0; i < 40; ++i)
    {
        // This pointer has dangled since the object was destroyed, so the loop must skip it before
        // dereferencing anything.
        if (i == 20)
            continue;
        CanvasRenderer& r = *renderers[size_t(i)];
        // This holds for number 7 too: the flush takes it off the list although its colour bit
        // stays set. Being queued and being dirty are two separate states.
        EXPECT_FALSE(GetCanvasManager().IsRendererDirty(&canvas, r)) << i;
        const int index = r.GetDrawSlot().recordIndex;
        // The sign is tested before the cast, since a negative index converted to size_t would
        // become a huge number. The assert stops the test before the index is used.
        ASSERT_TRUE(index >= 0 && size_t(index) < records.size()) << i;
        if (i == 7)
        {
            EXPECT_NE(0, r.GetDirtyBits() & CanvasRenderer::kDirtyColor);
            EXPECT_NE(shade(7), records[size_t(index)].color);
            continue;
        }
        EXPECT_EQ(0, r.GetDirtyBits()) << i;
        EXPECT_EQ(shade(i), records[size_t(index)].color) << i;
    }
}

TEST_F(CanvasComponentTest, MaskRecordsSurroundTheMaskedChildren)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Velto::Material* material = UIMaterial();
    CanvasRenderer& m = MakeImage("M", canvas.GetGameObject(), material, Quad(0, 0, 100, 100));
    CanvasRenderer& a = MakeImage("A", m.GetGameObject(), material, Quad(0, 0, 10, 10));
    CanvasRenderer& b = MakeImage("B", m.GetGameObject(), material, Quad(20, 0, 10, 10));
    CanvasRenderer& s = MakeImage("S", canvas.GetGameObject(), material, Quad(200, 0, 10, 10));
    m.SetIsMask(true);
    canvas.UpdateBatches();
    const auto& records = canvas.GetCanvasData().records;
    // Four images give five records, because the mask has two: one ahead of its children and one
    // behind them.
    ASSERT_EQ(5u, records.size());
    const int kinds[] = {kCanvasRecordMask, kCanvasRecordOrdinary, kCanvasRecordOrdinary, kCanvasRecordUnmask,
                         kCanvasRecordOrdinary};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(kinds[i], records[i].maskKind) << i;
    // Both mask records use the stencil materials held by the renderer, not the material it was
    // given.
    EXPECT_EQ(m.GetMaskMaterialID(), records[0].material);
    EXPECT_EQ(m.GetUnmaskMaterialID(), records[3].material);
    EXPECT_EQ(0, records[3].orderIndex) << "the unmask record sorts with its mask";
    // The unmask record holds depth 3 between the children and the sibling.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4}),
              (std::vector<int>{m.GetAbsoluteDepth(), a.GetAbsoluteDepth(), b.GetAbsoluteDepth(), s.GetAbsoluteDepth()}));
}

TEST_F(CanvasComponentTest, StencilMaterialsOfAMask)
{
    Canvas& canvas = MakeCanvas("Canvas");
    Velto::Material* material = UIMaterial();
    const FastPropertyName stencil("_Stencil"), op("_StencilOp"), read("_StencilReadMask"), write("_StencilWriteMask"),
        colorMask("_ColorMask");
    // Asserted first, since the stencil values set and read below mean nothing for a material
    // without this property.
    ASSERT_TRUE(material->HasProperty(stencil));
    material->SetFloat(stencil, 1.0f);
    CanvasRenderer& r = MakeImage("Mask", canvas.GetGameObject(), material, Quad(0, 0, 10, 10));
    r.SetIsMask(true);
    auto* mask = static_cast<Velto::Material*>(PPtrToObject(r.GetMaskMaterialID()));
    auto* unmask = static_cast<Velto::Material*>(PPtrToObject(r.GetUnmaskMaterialID()));
    ASSERT_TRUE(mask && unmask);
    // The material starts with reference 1, so bit 1 is taken and the mask uses the next one, 2.
    // The reference becomes 1 + 2 = 3, read mask 1 looks only at the bit that was already there,
    // and write mask 2 touches only the mask's own bit.
    EXPECT_EQ((std::vector<float>{3, 1, 2, 2}), (std::vector<float>{mask->GetFloat(stencil), mask->GetFloat(read),
                                                                     mask->GetFloat(write), mask->GetFloat(op)}));
    // The unmask material reads both bits, 1 + 2 = 3, but writes only bit 2, which leaves bit 1 as
    // it was for whatever set it. Colour mask 0 keeps this second draw from changing any colour.
    EXPECT_EQ((std::vector<float>{3, 3, 2, 1, 0}),
              (std::vector<float>{unmask->GetFloat(stencil), unmask->GetFloat(read), unmask->GetFloat(write),
                                  unmask->GetFloat(op), unmask->GetFloat(colorMask)}));
    // The ID is kept instead of the pointer: the next call destroys the material, and an ID can
    // still be looked up afterwards while the pointer would dangle.
    const int32_t maskID = r.GetMaskMaterialID();
    r.SetIsMask(false);
    EXPECT_EQ(nullptr, PPtrToObject(maskID));
    EXPECT_EQ(0, r.GetMaskMaterialID());
}

TEST_F(CanvasComponentTest, NestedCanvasesSortBySortingOrderThenPlacement)
{
    Canvas& root = MakeCanvas("Root");
    Velto::Material* material = UIMaterial();
    Canvas& five = MakeCanvas("Five", &root.GetGameObject());
    Canvas& minus = MakeCanvas("Minus", &root.GetGameObject());
    // Five was created before Minus, so finding Minus at index 0 below must come from the sorting
    // orders, -3 ahead of 5, and not from the order of creation.
    five.SetSortingOrder(5);
    minus.SetSortingOrder(-3);
    MakeImage("InFive", five.GetGameObject(), material, Quad(0, 0, 10, 10));
    MakeImage("InMinus", minus.GetGameObject(), material, Quad(0, 0, 10, 10));
    EXPECT_EQ(&root, five.GetParentCanvas());
    // The sorting orders were changed after the canvases were created, so the list is marked dirty
    // before the update that is to show the new order.
    root.SetListDirty();
    root.UpdateBatches();
    ASSERT_EQ(2u, root.GetNestedCanvases().size());
    EXPECT_EQ(&minus, root.GetNestedCanvases()[0]);
    EXPECT_EQ(2u, root.GetCanvasData().records.size()) << "one placeholder per nested canvas";
    EXPECT_TRUE(root.GetCanvasData().records[0].nestedCanvas);

    // Disabling the nested canvas hands its renderers to the root.
    five.SetEnabled(false);
    // Disabling takes effect without another UpdateBatches by the test: the parent link is gone
    // and only Minus remains in the root's list.
    EXPECT_EQ(nullptr, five.GetParentCanvas());
    EXPECT_EQ(1u, root.GetNestedCanvases().size());
}

TEST_F(CanvasComponentTest, GroupAlphasMultiplyUnlessCutOff)
{
    Canvas& canvas = MakeCanvas("Canvas");
    GameObject& outer = Make("Outer", &canvas.GetGameObject(), {"CanvasGroup"});
    GameObject& inner = Make("Inner", &outer, {"CanvasGroup"});
    CanvasRenderer& r = MakeImage("Image", inner, UIMaterial(), Quad(0, 0, 10, 10));
    Get<CanvasGroup>(outer).SetAlpha(0.5f);
    Get<CanvasGroup>(inner).SetAlpha(0.5f);
    canvas.UpdateBatches();
    // Both groups count: 0.5 * 0.5 = 0.25. Below, the inner group ignores its parents, so Outer's
    // factor drops out and 0.5 is left.
    EXPECT_FLOAT_EQ(0.25f, canvas.GetCanvasData().records[0].groupAlpha);
    Get<CanvasGroup>(inner).SetIgnoreParentGroups(true);
    // The test notifies the renderer itself, so the new alpha does not depend on the setter doing
    // it.
    r.OnCanvasGroupChanged();
    canvas.UpdateBatches();
    EXPECT_FLOAT_EQ(0.5f, canvas.GetCanvasData().records[0].groupAlpha);
    // An alpha above 1 is limited to 1, so a group cannot brighten what its parents have faded.
    Get<CanvasGroup>(inner).SetAlpha(1.5f);
    EXPECT_EQ(1.0f, Get<CanvasGroup>(inner).GetAlpha());

    // A group on the canvas fades the canvas, not the renderers; alpha 0 batches nothing.
    CanvasGroup& own = *static_cast<CanvasGroup*>(
        GameObject::AddComponentByClassID(canvas.GetGameObject(), CanvasGroup::kClassID, nullptr));
    own.SetAlpha(0.0f);
    // Marked dirty so that the update has batches to rebuild; the false result then comes from the
    // alpha of 0.
    canvas.SetBatchesDirty();
    EXPECT_FALSE(canvas.UpdateBatches());
}

TEST_F(CanvasComponentTest, OverlayCanvasesAreListedBySortingOrder)
{
    Canvas& one = MakeCanvas("One");
    one.GetGameObject().SetActive(false);
    // The order is set while the canvas is inactive, so it is already in place when the canvas
    // becomes active again.
    one.SetSortingOrder(1);
    one.GetGameObject().SetActive(true);
    // Zero comes second and keeps the default order 0, so it has to be placed ahead of One instead
    // of being appended.
    Canvas& zero = MakeCanvas("Zero");
    const auto& list = GetCanvasManager().GetCanvases();
    const int z = GetCanvasManager().GetCanvasIndex(zero), o = GetCanvasManager().GetCanvasIndex(one);
    EXPECT_LT(z, o);
    // A nested canvas is not listed: its render order is the list size.
    Canvas& nested = MakeCanvas("Nested", &zero.GetGameObject());
    // The list size is one past the last valid index, so a caller must compare against it before
    // using the result as an index.
    EXPECT_EQ(int(list.size()), GetCanvasManager().GetCanvasIndex(nested));
}

TEST_F(CanvasComponentTest, WorldCanvasBatchesBecomeDistanceSortedRenderers)
{
    Canvas& canvas = MakeCanvas("World", nullptr, kRenderModeWorld);
    // Three materials over one spot: three batches.
    for (int i = 0; i < 3; ++i)
        MakeImage("Image", canvas.GetGameObject(), UIMaterial(), Quad(0, 0, 10, 10));
    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    // The scene may already hold renderers, so the new ones are counted from here, and the Clear
    // at the end returns to this count.
    const size_t before = scene.GetCount();
    GetCanvasManager().UpdateWorldSpaceCanvases();
    ASSERT_EQ(before + 3, scene.GetCount());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(int(i + 1), scene.GetNodes()[before + i].renderer->GetRendererSortingValue());
    // It stays null when the property was never set, so a missing value fails separately from a
    // wrong one.
    const float* mode = nullptr;
    auto& floats = GetGlobalShaderState().globalProperties->GetFloats();
    auto at = floats.find(FastPropertyName("velto_GUIZTestMode"));
    if (at != floats.end())
        mode = &at->second;
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(4.0f, *mode);
    scene.Clear(before);
}
// The hit test walks the parents once for all four corners; it must agree with corners taken one
// by one through TransformPoint, on edges and corners too, for plain, rotated and scaled parents.
TEST_F(CanvasComponentTest, ScreenPointTestMatchesCornersThroughTransformPoint)
{
    struct Pose
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    // One pose for each kind of level: the first only moves, the second also turns about z, and
    // the third scales by 2 across and by 0.5 upwards.
    const Pose poses[] = {
        {Vector3f(100.0f, 50.0f, 0.0f), Quaternionf::identity(), Vector3f::one},
        {Vector3f(100.0f, 50.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.5f), Vector3f::one},
        {Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), Vector3f(2.0f, 0.5f, 1.0f)},
    };
    for (const Pose& pose : poses)
    {
        GameObject& parent = Make("Parent", nullptr, {});
        parent.GetTransform().SetLocalTRS(pose.position, pose.rotation, pose.scale);
        GameObject& child = Make("Child", &parent, {});
        RectTransform& rect = *DynamicCastToRectTransform(child.FindTransform());
        rect.SetSizeDelta(Vector2f(40.0f, 20.0f));
        rect.SetLocalPosition(Vector3f(7.0f, 3.0f, 0.0f));
        const Rectf r = rect.GetRect();
        Vector3f corners[4] = {Vector3f(r.x, r.y, 0.0f), Vector3f(r.x, r.y + r.height, 0.0f),
                               Vector3f(r.x + r.width, r.y + r.height, 0.0f), Vector3f(r.x + r.width, r.y, 0.0f)};
        for (Vector3f& c : corners)
            c = rect.TransformPoint(c);
        // Corners and edge midpoints are where rounding decides. For that reason no expected
        // answers are written down; they are computed below from the same distance function.
        std::vector<Vector2f> points;
        for (const Vector3f& c : corners)
            points.push_back(Vector2f(c.x, c.y));
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& a = corners[i];
            const Vector3f& b = corners[(i + 1) % 4];
            points.push_back(Vector2f((a.x + b.x) / 2, (a.y + b.y) / 2));
        }
        const Vector3f centre = rect.TransformPoint(Vector3f(r.x + r.width / 2, r.y + r.height / 2, 0.0f));
        points.push_back(Vector2f(centre.x, centre.y));
        // The quad is at most 40 * 2 = 80 units wide, so 200 units from its centre is far outside
        // in each pose, and the quick rejection can settle these two points.
        points.push_back(Vector2f(centre.x + 200.0f, centre.y));
        points.push_back(Vector2f(centre.x, centre.y - 200.0f));
        // Just past the bounds, inside the margin of the quick rejection: the edge distance decides.
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const Vector3f& c : corners)
        {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        // The margin is 0.001 * (1 + the largest coordinate), so both offsets lie within it as
        // soon as a coordinate reaches 1.
        for (float d : {1e-4f, 2e-3f})
        {
            points.push_back(Vector2f(minX - d, centre.y));
            points.push_back(Vector2f(maxX + d, centre.y));
            points.push_back(Vector2f(centre.x, minY - d));
            points.push_back(Vector2f(maxX + d, maxY + d));
        }
        int hits = 0;
        for (const Vector2f& p : points)
        {
            const bool expected = DistancePointToQuad(p, corners) == 0.0f;
            hits += expected;
            EXPECT_EQ(expected, RectangleContainsScreenPoint(&rect, p, nullptr)) << p.x << ", " << p.y;
        }
        // Both sides would also agree if they called every point a hit, or every point a miss;
        // these two checks rule that out.
        EXPECT_GT(hits, 0);
        EXPECT_LT(hits, int(points.size()));
    }
}
} // namespace
