// The path terrain kit driven as the engine drives it: outline rules, the scratch mesh, the fill
// triangulation through CGAL, terrain materials, builds into a mesh filter and renderer, 2D
// colliders that hold a body, and the utilities and demo components.
#include <gtest/gtest.h>

#include <cmath>

#include "PathTerrain/Demo/LoamDemo.h"
#include "PathTerrain/Loam2D_Triangulator.h"
#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "PathTerrain/LoamUtilities.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Texture/Texture.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;
using Loam::Points;
using Loam::V2;
typedef Loam2DT_TerrainDirection Dir;

namespace
{
// Twice the signed area of triangle abc: positive when it runs counter-clockwise, negative when
// clockwise.
float Cross(V2 a, V2 b, V2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

TEST(PathRules, SmoothSegmentInsertsPointsPerSplitDistance)
{
    // Ten units at a split distance of 3 are expected to gain three points, at the quarters, which
    // makes five with the ends.
    const Points line = {V2(0, 0), V2(10, 0)};
    const Points smoothed = Loam2D_Path::SmoothSegment(line, false, 3);
    ASSERT_EQ(5u, smoothed.size());
    for (int j = 1; j <= 3; ++j)
    {
        // The expected place comes from the curve function itself, so this ties the two routines
        // together rather than fixing numbers.
        const V2 expected = Loam2D_Path::HermiteGetPt(line, 0, false, j / 4.0f, 0, 0);
        EXPECT_FLOAT_EQ(expected.x, smoothed[j].x);
        // Strictly growing x catches points inserted in the wrong order.
        EXPECT_GT(smoothed[j].x, smoothed[j - 1].x);
        EXPECT_EQ(0.0f, smoothed[j].y);
    }
    // A split distance longer than the segment leaves the line as it was.
    EXPECT_EQ(line, Loam2D_Path::SmoothSegment(line, false, 20));
    // A closed square also splits its closing span, after its last point.
    const Points square = {V2(0, 0), V2(4, 0), V2(4, 4), V2(0, 4)};
    // Four sides of length 4 gain one point each, eight in all. Index 6 is the last corner and 7
    // the middle of the closing side, at y = 2.
    const Points closed = Loam2D_Path::SmoothSegment(square, true, 3);
    ASSERT_EQ(8u, closed.size());
    EXPECT_EQ(V2(0, 4), closed[6]);
    EXPECT_NEAR(2.0f, closed[7].y, 1e-5f);
    // Zero, negative and non-finite distances insert nothing instead of looping.
    EXPECT_EQ(line, Loam2D_Path::SmoothSegment(line, false, 0));
    EXPECT_EQ(line, Loam2D_Path::SmoothSegment(line, false, -1));
    // Only the count is compared, because a NaN coordinate is not equal to itself.
    EXPECT_EQ(2u, Loam2D_Path::SmoothSegment({V2(0, 0), V2(NAN, 0)}, false, 1).size());
}

TEST(PathRules, DirectionsNormalsBoundsAndLines)
{
    // The order of the two points matters: swapping the ends of a level pair turns Top into
    // Bottom. A diagonal and two coincident points both count as Top.
    struct Case
    {
        V2 a, b;
        Dir expected;
    } cases[] = {{V2(1, 0), V2(0, 0), Dir::Top},   {V2(0, 0), V2(1, 0), Dir::Bottom}, {V2(0, 1), V2(0, 0), Dir::Left},
                 {V2(0, -1), V2(0, 0), Dir::Right}, {V2(1, 1), V2(0, 0), Dir::Top},   {V2(0, 0), V2(0, 0), Dir::Top}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Loam2D_Path::GetDirection(c.a, c.b)) << c.a.x << "," << c.a.y;

    const Points line = {V2(0, 0), V2(1, 0)};
    // A line of two points has one segment, so both ends are expected to share its normal.
    for (int i : {0, 1})
    {
        const V2 n = Loam2D_Path::GetNormal(line, i, false);
        EXPECT_NEAR(0.0f, n.x, 1e-6f);
        EXPECT_NEAR(-1.0f, n.y, 1e-6f);
    }
    const Points corners = {V2(0, 0), V2(2, 1)};
    // The rectangle starts at the largest y and carries a negative height, so y = 1 with height -1
    // covers 0 to 1.
    const VE::Rect b = Loam2D_Path::GetBounds(&corners);
    EXPECT_EQ(VE::Rect(0, 1, 2, -1).m_XMin, b.m_XMin);
    EXPECT_EQ(1.0f, b.m_YMin);
    EXPECT_EQ(2.0f, b.m_Width);
    EXPECT_EQ(-1.0f, b.m_Height);
    // A null list gives an empty rectangle instead of failing.
    EXPECT_EQ(0.0f, Loam2D_Path::GetBounds(nullptr).m_Width);

    // The segments only touch, at (1, 0). The plain test counts a shared end point as a crossing
    // and the strict one does not.
    EXPECT_TRUE(Loam2D_Path::LineSegmentIntersection(V2(0, 0), V2(1, 0), V2(1, 0), V2(1, 1)));
    EXPECT_FALSE(Loam2D_Path::LineSegmentIntersectionStrict(V2(0, 0), V2(1, 0), V2(1, 0), V2(1, 1)));
    // Parallel lines have no crossing, and the origin is returned for them. A caller must rule
    // that out itself, since the origin can also be a real crossing.
    EXPECT_EQ(V2(0, 0), Loam2D_Path::LineIntersectionPoint(V2(0, 0), V2(1, 0), V2(0, 1), V2(1, 1)));
    // The curve runs between the two middle values: 3 at the start and 5 at the end. The outer
    // two, 1 and 7, do not show at the ends.
    EXPECT_FLOAT_EQ(3.0f, Loam2D_Path::HermiteInterpolate(1, 3, 5, 7, 0, 0, 0));
    EXPECT_FLOAT_EQ(5.0f, Loam2D_Path::HermiteInterpolate(1, 3, 5, 7, 1, 0, 0));
}

TEST(PathRules, SegmentsSplitAtCornersAndOverridesDecide)
{
    const Points corner = {V2(0, 0), V2(1, 0), V2(1, 1)};
    Loam::Directions directions;
    // The path turns at point 1, so that point closes the first segment and opens the second.
    std::vector<Loam::Indices> segments = Loam2D_Path::GetSegments(corner, directions, nullptr, false, false);
    ASSERT_EQ(2u, segments.size());
    EXPECT_EQ((Loam::Indices{0, 1}), segments[0]);
    EXPECT_EQ((Loam::Indices{1, 2}), segments[1]);
    // Ground drawn from left to right reads as Top here, while the two-point GetDirection above
    // answers Bottom for the same pair in that order.
    EXPECT_EQ((Loam::Directions{Dir::Top, Dir::Left}), directions);

    // An override is returned as it is, also when inverted, and alone decides the split.
    const Points flat = {V2(0, 0), V2(1, 0), V2(2, 0)};
    const Loam::Directions overrides = {Dir::None, Dir::Bottom, Dir::None};
    // Without the override, the inverted flag would decide the direction.
    EXPECT_EQ(Dir::Bottom, Loam2D_Path::GetDirection(flat, 1, true, false, &overrides));
    EXPECT_TRUE(Loam2D_Path::IsSplit(flat, 1, &overrides));
    EXPECT_EQ(Dir::Bottom, Loam2D_Path::GetDirection(flat, 0, true, false, nullptr));
    // A short override list is not consulted.
    const Loam::Directions shortList = {Dir::Left};
    // One entry for three points: the list is ignored even for point 0, which it does cover, and
    // the geometry answers.
    EXPECT_EQ(Dir::Top, Loam2D_Path::GetDirection(flat, 0, false, false, &shortList));
}

TEST(Triangulator, UnitSquareInvertedBoxAndSubdivision)
{
    Points square = {V2(0, 0), V2(1, 0), V2(1, 1), V2(0, 1)};
    const Loam::Indices result = Loam2D_Triangulator::Triangulate(square, false, 0);
    // Two triangles with three corners of their own each, so the indices count from 0 to 5.
    EXPECT_EQ((Loam::Indices{0, 1, 2, 3, 4, 5}), result);
    ASSERT_EQ(6u, square.size());
    for (size_t t = 0; t < square.size(); t += 3)
        EXPECT_LT(Cross(square[t], square[t + 1], square[t + 2]), 0) << "triangles run clockwise";

    Points outline = {V2(0, 0), V2(2, 0), V2(2, 2), V2(0, 2)};
    // Inverted, the 2 by 2 outline becomes the hole in a box that runs from -2 to 4 on both axes.
    Loam2D_Triangulator::Triangulate(outline, true, 0);
    ASSERT_FALSE(outline.empty());
    float area = 0;
    for (size_t t = 0; t < outline.size(); t += 3)
    {
        // A triangle whose centre lies strictly inside the outline would mean that the hole had
        // been filled.
        const V2 centre = (outline[t] + outline[t + 1] + outline[t + 2]) / 3.0f;
        EXPECT_FALSE(centre.x > 0 && centre.x < 2 && centre.y > 0 && centre.y < 2);
        // Clockwise triangles have a negative cross product, so subtracting half of it adds up a
        // positive area. A triangle wound the other way would lower the sum and fail the check
        // below.
        area -= Cross(outline[t], outline[t + 1], outline[t + 2]) / 2;
    }
    EXPECT_NEAR(6.0f * 6.0f - 4.0f, area, 1e-3f) << "the box three times as wide, less the hole";

    // A grid adds interior points: more triangles over the same area.
    Points gridded = {V2(0, 0), V2(8, 0), V2(8, 8), V2(0, 8)};
    // Spacing 2 proposes grid points at 2, 4, 6 and 8 on each axis, and the listed edges are split
    // too. The check asks for more than six triangles instead of an exact number, which depends on
    // how the points are joined.
    Loam2D_Triangulator::Triangulate(gridded, false, 2);
    EXPECT_GT(gridded.size(), 6u * 3u);

    Points edge = {V2(0, 0), V2(2.5f, 0)};
    Loam2D_Triangulator::SubdivideEdges(edge, 1);
    // Length 2.5 over limit 1 truncates to 2, which inserts three points and leaves four pieces of
    // 0.625.
    ASSERT_EQ(5u, edge.size());
    EXPECT_FLOAT_EQ(0.625f, edge[1].x);
    EXPECT_FLOAT_EQ(1.25f, edge[2].x);
    EXPECT_FLOAT_EQ(1.875f, edge[3].x);
    Points exact = {V2(0, 0), V2(1, 0)};
    // An edge exactly as long as the limit stays whole, because the length test is strict.
    Loam2D_Triangulator::SubdivideEdges(exact, 1);
    EXPECT_EQ(2u, exact.size());

    EXPECT_EQ(VE::Vector4(0, 0, 1, 1).z, Loam2D_Triangulator::GetBounds({}).z);
    const Points tri = {V2(0, 0), V2(0, 1), V2(1, 0)};
    // A miss is -1 and cannot be mistaken for the first triangle, whose position is 0.
    EXPECT_EQ(-1, Loam2D_Triangulator::GetContainingTriangle(tri, {0, 1, 2}, V2(5, 5)));
    EXPECT_EQ(0, Loam2D_Triangulator::GetContainingTriangle(tri, {0, 1, 2}, V2(0.2f, 0.2f)));
}

TEST(Triangulator, PolygonAndTriangleRoutines)
{
    // A square with a dent: two edges lie below (1, 5), one below (3, 0.5).
    const Points polygon = {V2(0, 0), V2(4, 0), V2(4, 4), V2(2, 2), V2(0, 4)};
    // At x = 1 the bottom edge lies at height 0 and the side of the dent, from (2, 2) to (0, 4),
    // at height 3. Both are under 5.
    EXPECT_EQ(2, Loam2D_Triangulator::CountEdgesBelow(polygon, false, 1, 5));
    EXPECT_EQ(1, Loam2D_Triangulator::CountEdgesBelow(polygon, false, 3, 0.5f));
    // The pair names the ends of the bottom edge, left one first.
    EXPECT_EQ((Loam::Indices{0, 1}), Loam2D_Triangulator::GetEdgesBelow(polygon, false, 3, 0.5f));
    // Dropping four of the five points leaves one, whose only edge runs back to itself and spans
    // no width.
    EXPECT_EQ(0, Loam2D_Triangulator::CountEdgesBelow(polygon, true, 1, 5)) << "the last four points are the box";

    const Points quad = {V2(0, 0), V2(4, 0), V2(4, 1), V2(0, 1)};
    // The corners 0, 1 and 2 form a right triangle, so the centre is the middle of its longest
    // side, from (0, 0) to (4, 1).
    const V2 centre = Loam2D_Triangulator::GetCircumcenter(quad, {0, 1, 2}, 0);
    EXPECT_NEAR(2.0f, centre.x, 1e-5f);
    EXPECT_NEAR(0.5f, centre.y, 1e-5f);
    // The long diagonal of a flat quad is flipped to the short one.
    Loam::Indices triangles = {0, 1, 2, 0, 2, 3};
    const Points thin = {V2(0, 0), V2(4, 0.9f), V2(8, 0), V2(4, -0.9f)};
    // The circle through corners 0, 1 and 2 has its centre near (4, -8.44) and a radius of about
    // 9.34. Corner 3 is about 7.54 away from the centre, which puts it inside and forces the flip.
    EXPECT_TRUE(Loam2D_Triangulator::FlipEdge(thin, triangles, 0));
    EXPECT_EQ((Loam::Indices{1, 0, 3, 3, 2, 1}), triangles);
    // The new triangle's circle is centred near (2.1, 0) with a radius of about 2.1, and the far
    // corner (8, 0) lies well outside. A flip that undid itself would never settle.
    EXPECT_FALSE(Loam2D_Triangulator::FlipEdge(thin, triangles, 0)) << "the short diagonal stays";
    Loam::Indices none;
    // An empty index list is answered before the triangle number is used, so 0 is accepted here.
    EXPECT_FALSE(Loam2D_Triangulator::FlipEdge(thin, none, 0));
    EXPECT_TRUE(Loam2D_Triangulator::IsCounterClockwise(0, 0, 1, 0, 0, 1));
}

// Far from the origin a grid step below the float spacing cannot move a row on: the fill is
// built without those rows instead of repeating one for ever.
TEST(Triangulator, AGridFinerThanTheFloatSpacingFarOutEnds)
{
    // Floats near one million are 0.0625 apart, so adding 0.01 gives the same number back. The
    // grid would hold about 100 by 50 cells, too few to be thinned, so only the check that a step
    // still advances ends the rows.
    Points far = {V2(0, 1e6f), V2(1, 1e6f), V2(1, 1e6f + 0.5f), V2(0, 1e6f + 0.5f)};
    EXPECT_FALSE(Loam2D_Triangulator::Triangulate(far, false, 0.01f).empty());
    for (const V2& p : far)
        EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 1e6f && p.y <= 1e6f + 0.5f) << p.x << ", " << p.y;
}

// A long edge split by a fine grid into thousands of points on one line is filled: each point
// on the line is located from the one before it.
TEST(Triangulator, ALongEdgeSplitIntoManyPointsOnOneLineIsFilled)
{
    // Captured so that a refusal shows its logged reason in the failure message.
    TestConsoleCapture console;
    // The first edge is about 10.3 long, so spacing 0.002 puts more than 5000 points on it. The
    // grid would have 12.5 million cells and is thinned, but the edges are still split at the
    // spacing asked for.
    Points wedge = {V2(-10, -2.5f), V2(0, 0), V2(0, -5)};
    EXPECT_FALSE(Loam2D_Triangulator::Triangulate(wedge, false, 0.002f).empty()) << console.Text();
    EXPECT_GT(wedge.size(), 10000u);
}

TEST(Triangulator, DegenerateOutlinesAreRefusedWithALoggedError)
{
    // Spacing 0.5 sends these outlines through the edge split and the grid as well. The squared
    // lengths of the infinite and the huge edges overflow a float, so they also reach the cap on
    // inserted points.
    const Points cases[] = {
        {V2(0, 0), V2(1, 0), V2(2, 0), V2(3, 0)},       // collinear
        {V2(1, 1), V2(1, 1), V2(1, 1)},                 // repeated
        {V2(0, 0), V2(NAN, 0), V2(1, 1)},               // NaN
        {V2(0, 0), V2(INFINITY, 0), V2(1, 1)},          // infinite
        {V2(0, 0), V2(3e30f, 0), V2(1, 3e30f)},         // huge
        {V2(0, 0), V2(6e-39f, 0), V2(0, 6e-39f)},       // the smallest floats: no area
        {},
    };
    for (const Points& input : cases)
    {
        // A new capture for each outline, so that one outline's message cannot satisfy the check
        // for the next.
        TestConsoleCapture console;
        // Triangulate empties its argument, and the table of cases is constant.
        Points points = input;
        EXPECT_TRUE(Loam2D_Triangulator::Triangulate(points, false, 0.5f).empty());
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(console.Contains("Terrain fill not built")) << console.Text();
    }
    // Repeated joint points of a real outline are dropped, not refused.
    Points joints = {V2(0, 0), V2(1, 0), V2(1, 0), V2(1, 1), V2(0, 1), V2(0, 0)};
    // Six corners are the two triangles of a plain unit square: neither the doubled corner nor the
    // repeated first point leaves a trace.
    EXPECT_EQ(6u, Loam2D_Triangulator::Triangulate(joints, false, 0).size());
}

// Gives a test one game object with a mesh filter and renderer, and on it the path, the terrain
// and a terrain material. The path starts without points, so a test calls SetPoints before it
// builds.
class PathTerrainTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The 2D physics settings go into their manager slot before the object and its components
        // are made.
        m_Settings = Object::Produce<Physics2DSettings>();
        m_Settings->Reset();
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, m_Settings);
        m_Native = &CreateGameObjectWithComponents("Ground", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Track(*m_Native);
        m_Object = Ref<VE::GameObject>(static_cast<VE::GameObject*>(GetScriptingObject(m_Native)));
        m_Path = m_Object->AddComponent<Loam2D_Path>();
        m_Terrain = m_Object->AddComponent<Loam2DT_PathTerrain>();
        m_Material = m_Object->AddComponent<Loam2DT_TerrainMaterial>();
    }
    void TearDown() override
    {
        // The base fixture cleans up while the settings are still in place. The slot is emptied
        // before they are deleted, so it does not point at freed memory in between.
        ScriptApiTest::TearDown();
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, nullptr);
        DeleteObject(m_Settings);
    }
    // An engine material with a main texture of the size.
    Ref<VE::Material> MaterialWithTexture(int width, int height)
    {
        Ref<VE::Material> made;
        // The work runs inside ScriptExceptionOf, so a raised script exception becomes text that
        // the check below can print.
        const std::string raised = ScriptExceptionOf([&] { made = MakeMaterialWithTexture(width, height); });
        EXPECT_EQ("", raised);
        return made;
    }
    Ref<VE::Material> MakeMaterialWithTexture(int width, int height)
    {
        // The recording device, program factory and script mapper are put in place before the
        // shader text is read.
        SetShaderTestCaps();
        SetGfxDevice(&ShaderTestDevice());
        SetRealGfxDevice(&ShaderTestDevice());
        SetGLESGpuProgramFactory(&CreateRecordingGpuProgram);
        SetManagerPtrByIndex(kScriptMapperSlot, &ShaderTestScriptMapper());
        GetGlobalShaderState().keywordWordCount = 2;
        // Static, so the shader is made on the first call and shared by the materials made later
        // in the run.
        static ::Shader* s_Shader = ::Shader::CreateFromText(
            (std::string("Shader \"Terrain/Test\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" { } } SubShader { Pass { ") +
             GlesPrograms() + " } } }")
                .c_str());
        Ref<VE::Shader> shader = VE::CastObject<VE::Shader>(Ref<ManagedObject>(GetScriptingObject(s_Shader)));
        Ref<VE::Material> material = ManagedNew<VE::Material>(shader);
        Track(*static_cast<Object*>(material->m_CachedPtr));
        Ref<VE::Texture2D> texture = ManagedNew<VE::Texture2D>(width, height);
        Track(*static_cast<Object*>(texture->m_CachedPtr));
        material->set_mainTexture(texture);
        return material;
    }
    // Sets closed on each call, so leaving it out opens a path that an earlier call had closed.
    void SetPoints(std::initializer_list<V2> points, bool closed = false)
    {
        m_Path->closed = closed;
        m_Path->SetVerts(Points(points));
    }
    // Asks the terrain anew each time, because a build can replace the mesh or take it away.
    Ref<VE::Mesh> Built() { return m_Terrain->GetMesh(); }

    Physics2DSettings* m_Settings = nullptr;
    GameObject* m_Native = nullptr;
    Ref<VE::GameObject> m_Object;
    Ref<Loam2D_Path> m_Path;
    Ref<Loam2DT_PathTerrain> m_Terrain;
    Ref<Loam2DT_TerrainMaterial> m_Material;
};

TEST_F(PathTerrainTest, ReCenterAndClosestSegment)
{
    SetPoints({V2(0, 0), V2(2, 0), V2(2, 2), V2(0, 2)}, true);
    m_Object->get_transform()->set_position(VE::Vector3(5, 5, 3));
    // The object moves by the points' centroid, (1, 1), and the points move back by the same
    // amount, so the outline stays where it was in the world. The z of 3 is not touched.
    m_Path->ReCenter();
    const VE::Vector3 moved = m_Object->get_transform()->get_position();
    EXPECT_FLOAT_EQ(6.0f, moved.x);
    EXPECT_FLOAT_EQ(6.0f, moved.y);
    EXPECT_FLOAT_EQ(3.0f, moved.z);
    EXPECT_EQ((Points{V2(-1, -1), V2(1, -1), V2(1, 1), V2(-1, 1)}), m_Path->GetVertsRaw());

    // The closing segment of a closed path; the lower index on a tie.
    EXPECT_EQ(3, m_Path->GetClosestSeg(V2(-1.5f, 0)));
    // The position is equally far from sides 0 and 1, which meet at (1, -1).
    EXPECT_EQ(0, m_Path->GetClosestSeg(V2(1.5f, -1.5f)));
    m_Path->closed = false;
    // On an open path, 3 is the last point's own number and no segment: the position lies past the
    // open end.
    EXPECT_EQ(3, m_Path->GetClosestSeg(V2(-1, 3)));
    EXPECT_EQ(1, m_Path->GetClosestSeg(V2(1.5f, 0)));
    // Closes the path again inside the call, so the points come back with the first one repeated
    // at the end.
    EXPECT_EQ((Points{V2(-1, -1), V2(1, -1), V2(1, 1), V2(-1, 1), V2(-1, -1)}), [&] {
        m_Path->closed = true;
        return m_Path->GetVerts(false, false, 100);
    }());

    // An empty path has no centroid: nothing moves.
    SetPoints({});
    m_Path->ReCenter();
    EXPECT_FLOAT_EQ(6.0f, m_Object->get_transform()->get_position().x);
    // An empty path has no segment to name, hence -1.
    EXPECT_EQ(-1, m_Path->GetClosestSeg(V2(0, 0)));
}

TEST_F(PathTerrainTest, PerPointListsFollowThePoints)
{
    SetPoints({V2(0, 0), V2(1, 0), V2(2, 0), V2(3, 0), V2(4, 0)});
    m_Terrain->directionOverrides = ManagedNew<System::Collections::Generic::List<Dir>>();
    for (Dir d : {Dir::Top, Dir::Left, Dir::Right, Dir::Bottom, Dir::None, Dir::Top, Dir::Left, Dir::Bottom})
        m_Terrain->directionOverrides->Add(d);
    // Eight overrides are cut to five. The first four stay, and the fifth becomes the old last
    // entry, Bottom, not the None that stood in its place, so the end of the path keeps its
    // setting.
    m_Terrain->MatchOverrides();
    EXPECT_EQ((Loam::Directions{Dir::Top, Dir::Left, Dir::Right, Dir::Bottom, Dir::Bottom}), m_Terrain->OverridesVector());
    // No scales had been set, so the list is filled with 1 for each point.
    EXPECT_EQ((Loam::Scales{1, 1, 1, 1, 1}), m_Terrain->ScalesVector());

    m_Terrain->directionOverrides->Clear();
    for (Dir d : {Dir::Top, Dir::Right, Dir::Bottom})
        m_Terrain->directionOverrides->Add(d);
    // Three overrides grow to five, and the new entries are Left.
    m_Terrain->MatchOverrides();
    EXPECT_EQ((Loam::Directions{Dir::Top, Dir::Right, Dir::Bottom, Dir::Left, Dir::Left}), m_Terrain->OverridesVector());

    // Inserting at the front must shift the overrides and scales together with the points. The
    // Left now at index 0 belongs to the new point, as the old first entry was Top.
    m_Terrain->AddPoint(V2(-1, 0), 0);
    EXPECT_EQ(V2(-1, 0), m_Path->GetVertsRaw()[0]);
    EXPECT_EQ(Dir::Left, m_Terrain->OverridesVector()[0]);
    EXPECT_EQ(6u, m_Terrain->ScalesVector().size());

    // An index outside the points changes nothing.
    EXPECT_EQ("System.ArgumentOutOfRangeException", ScriptExceptionClassOf([&] { m_Terrain->RemovePoint(6); }));
    // There are six points here, so index 6 is just past the end, and the failed removal must
    // leave the count alone.
    EXPECT_EQ(6, m_Path->Count());
    // Lists never matched (a stored component) are brought in step before a removal.
    m_Terrain->directionOverrides = nullptr;
    m_Terrain->pointScales = nullptr;
    m_Terrain->RemovePoint(0);
    EXPECT_EQ(5, m_Path->Count());
    // Five after the removal shows that the missing list was first filled for six points and then
    // lost one entry.
    EXPECT_EQ(5u, m_Terrain->OverridesVector().size());
    m_Terrain->ClearPoints();
    EXPECT_EQ(0, m_Path->Count());
    EXPECT_TRUE(m_Terrain->OverridesVector().empty());

    // Near the last segment: before the last point; beyond the last point: appended.
    SetPoints({V2(0, 0), V2(1, 0), V2(2, 0)});
    m_Terrain->MatchOverrides();
    // Lies just above the segment from (1, 0) to (2, 0), so the new point takes index 2 and pushes
    // the old end back.
    m_Terrain->InsertPointNear(V2(1.5f, 0.1f));
    EXPECT_EQ(V2(1.5f, 0.1f), m_Path->GetVertsRaw()[2]);
    m_Terrain->InsertPointNear(V2(5, 0));
    EXPECT_EQ(V2(5, 0), m_Path->GetVertsRaw().back());
}

TEST_F(PathTerrainTest, DynamicMeshFacesSlabAndFaceRemoval)
{
    Ref<Loam2D_DynamicMesh> mesh = ManagedNew<Loam2D_DynamicMesh>();
    for (V2 p : {V2(0, 0), V2(1, 0), V2(1, 1), V2(0, 1)})
        mesh->AddVertex(VE::Vector3(p.x, p.y, 0));
    // Four corners become two triangles, wound against the order in which they were given: 2, 1, 0
    // and 3, 2, 0.
    mesh->AddFace(0, 1, 2, 3);
    Ref<System::Array<int32_t>> indices = mesh->GetCurrentTriangleList(0);
    EXPECT_EQ((std::vector<int32_t>{2, 1, 0, 3, 2, 0}), std::vector<int32_t>(indices->Elements(), indices->Elements() + 6));
    EXPECT_EQ(0, mesh->normals->get_Count());
    EXPECT_EQ(0, mesh->tangents->get_Count());
    mesh->InitUV2();
    // The second call appends four more entries instead of starting over, which gives eight for
    // four vertices.
    mesh->InitUV2();
    EXPECT_EQ(8, mesh->uv2s->get_Count());

    mesh->uv2s = nullptr;
    // A depth of 2 puts the old vertices at z = -1 and their copies at 1. Front and back have two
    // triangles each and the four sides two each, twelve in all.
    mesh->ExtrudeZ(2, false);
    EXPECT_EQ(8, mesh->VertCount());
    EXPECT_EQ(8, mesh->uvs->get_Count());
    EXPECT_EQ(8, mesh->colors->get_Count());
    EXPECT_EQ((4 + 8) * 3, mesh->indices->get_Count());
    EXPECT_FLOAT_EQ(-1.0f, (*mesh->verts.Get())[0].z);
    EXPECT_FLOAT_EQ(1.0f, (*mesh->verts.Get())[4].z);
    // The two front triangles face -z.
    mesh->RemoveFaces(VE::Vector3(0, 0, -1), 90);
    EXPECT_LT(mesh->indices->get_Count(), 12 * 3);
    // None of the remaining triangles may face -z. The side walls give exactly 0, which is why the
    // check allows it.
    for (int32_t t = 0; t < mesh->indices->get_Count(); t += 3)
    {
        const VE::Vector3 a = (*mesh->verts.Get())[(*mesh->indices.Get())[t]];
        const VE::Vector3 b = (*mesh->verts.Get())[(*mesh->indices.Get())[t + 1]];
        const VE::Vector3 c = (*mesh->verts.Get())[(*mesh->indices.Get())[t + 2]];
        EXPECT_GE(VE::Vector3::Cross(b - a, c - a).z, 0.0f);
    }

    // Opened only here, so that messages from the steps above cannot satisfy the checks.
    TestConsoleCapture console;
    mesh->AddVertex(VE::Vector3(NAN, INFINITY, 0));
    mesh->ValidateVertex(mesh->VertCount() - 1);
    EXPECT_TRUE(console.Contains("infinite"));
    EXPECT_TRUE(console.Contains("NaN"));
}

TEST_F(PathTerrainTest, MaterialDescriptionsAndRectangleSpaces)
{
    EXPECT_EQ((*m_Material->descriptors.Get())[0].Get(), m_Material->GetDescriptor(Dir::Left).Get());
    // None has no slot of its own and falls back to the first description, as does a direction
    // that is not enabled.
    EXPECT_EQ((*m_Material->descriptors.Get())[0].Get(), m_Material->GetDescriptor(Dir::None).Get());
    EXPECT_FALSE(m_Material->HasDirection(Dir::Left));
    m_Material->SetDirectionEnabled(Dir::Right, true);
    Ref<Loam2DT_SegmentDescription> right = (*m_Material->descriptors.Get())[2];
    EXPECT_EQ(Dir::Right, right->direction);
    right->zOffset = 7;
    m_Material->SetDirectionEnabled(Dir::Right, true);
    // Enabling a direction that is already on must keep its description, or the edited offset
    // would be lost.
    EXPECT_EQ(7.0f, (*m_Material->descriptors.Get())[2]->zOffset);
    m_Material->SetDirectionEnabled(Dir::Right, false);
    // A disabled slot is marked by carrying Top as its direction. Slot 0 is Top's own, so
    // disabling it leaves the same value.
    EXPECT_EQ(Dir::Top, (*m_Material->descriptors.Get())[2]->direction);
    m_Material->SetDirectionEnabled(Dir::Top, false);
    EXPECT_EQ(Dir::Top, (*m_Material->descriptors.Get())[0]->direction);
    EXPECT_EQ("System.IndexOutOfRangeException", ScriptExceptionClassOf([&] { m_Material->SetDirectionEnabled(Dir::None, true); }));
    // The first body is there by default and a second is not, so index 1 raises.
    EXPECT_EQ("System.IndexOutOfRangeException", ScriptExceptionClassOf([&] { m_Material->GetBody(Dir::Top, 1); }));

    // Without an edge material nothing converts, but the flag still clears.
    EXPECT_FALSE(m_Material->rectsInPixels);
    // With no texture to divide by, the width stays in pixels at 50.
    EXPECT_EQ(50.0f, m_Material->GetBody(Dir::Top, 0).m_Width);

    Ref<Loam2DT_TerrainMaterial> textured = m_Object->AddComponent<Loam2DT_TerrainMaterial>();
    textured->edgeMaterial = MaterialWithTexture(512, 256);
    Ref<Loam2DT_SegmentDescription> top = (*textured->descriptors.Get())[0];
    top->body->Elements()[0] = VE::Rect(128, 64, 256, 128);
    top->innerLeftCap = VE::Rect(10, 10, 20, 20);
    // Each side is divided by the texture's own size: 128 / 512 and 64 / 256 are 0.25, while 256 /
    // 512 and 128 / 256 are 0.5.
    const VE::Rect uv = textured->GetBody(Dir::Top, 0);
    EXPECT_EQ(0.25f, uv.m_XMin);
    EXPECT_EQ(0.25f, uv.m_YMin);
    EXPECT_EQ(0.5f, uv.m_Width);
    EXPECT_EQ(0.5f, uv.m_Height);
    EXPECT_EQ(0.25f, textured->ToMeshUV(uv).m_YMin);
    EXPECT_EQ(0.25f, textured->GetBody(Dir::Top, 0).m_XMin) << "a second lookup does not divide again";
    // The inner cap keeps its pixel values through the lookup that converted the body.
    EXPECT_EQ(10.0f, top->innerLeftCap.m_XMin);
    // The way back to pixels multiplies by the same size: 0.25 * 512 = 128.
    EXPECT_EQ(128.0f, textured->ToPixels(uv).m_XMin);
}

// Adds an edge texture of known size, so that the vertex and triangle counts of a build can be
// worked out by hand.
class TerrainBuildTest : public PathTerrainTest
{
protected:
    void SetUp() override
    {
        PathTerrainTest::SetUp();
        m_Edge = MaterialWithTexture(256, 128);
        m_Material->edgeMaterial = m_Edge;
        // One body piece is half the texture wide: 2 units at 64 pixels per unit.
        for (int i = 0; i < 4; ++i)
        {
            Ref<Loam2DT_SegmentDescription> d = (*m_Material->descriptors.Get())[i];
            // Three bodies of equal width, stacked 32 pixels apart, leave a build something to
            // choose from without changing its counts.
            d->body = System::Array<VE::Rect>::New(3);
            for (int b = 0; b < 3; ++b)
                d->body->Elements()[b] = VE::Rect(0, 32.0f * b, 128, 32);
            d->leftCap = d->rightCap = VE::Rect(128, 0, 32, 32);
        }
        m_Terrain->terrainMaterial = m_Material;
    }
    int32_t Vertices() { return Built()->get_vertices()->get_Length(); }
    int32_t Triangles() { return Built()->get_triangles()->get_Length() / 3; }

    Ref<VE::Material> m_Edge;
};

TEST_F(TerrainBuildTest, EdgesOnlyWithoutFillMaterialAndUnitsPerUV)
{
    SetPoints({V2(0, 0), V2(2, 0)});
    m_Terrain->BuildMesh(true);
    ASSERT_TRUE(VE::Object::op_Implicit(Built()));
    // At 64 pixels per unit, the 256 by 128 texture covers 4 by 2 units.
    EXPECT_FLOAT_EQ(4.0f, m_Terrain->unitsPerUV.x);
    EXPECT_FLOAT_EQ(2.0f, m_Terrain->unitsPerUV.y);
    const ::Renderer& renderer = *static_cast<::Renderer*>(m_Native->FindComponentDerivedFrom(::Renderer::kClassID));
    ASSERT_EQ(2, renderer.GetMaterialCount());
    // Without a fill material the first slot stays in place but empty, so the edge material keeps
    // the second.
    EXPECT_EQ(0, renderer.GetMaterial(0).GetInstanceID());
    EXPECT_EQ(static_cast<Object*>(m_Edge->m_CachedPtr)->GetInstanceID(), renderer.GetMaterial(1).GetInstanceID());
    // One piece of 6 columns with a middle row (18 vertices, 10 quads) and two caps (6
    // vertices, 2 quads each).
    EXPECT_EQ(18 + 12, Vertices());
    EXPECT_EQ(20 + 8, Triangles());
    m_Terrain->splitMiddle = false;
    m_Terrain->BuildMesh(true);
    // Without the middle row there are two rows of vertices: 6 * 2 for the piece and 2 * 2 for
    // each cap. That leaves five quads for the piece and one for each cap, or 14 triangles.
    EXPECT_EQ(12 + 8, Vertices());
    EXPECT_EQ(10 + 4, Triangles());

    // A second build reuses the mesh; a renamed object gets a new one.
    Ref<VE::Mesh> first = Built();
    m_Terrain->BuildMesh(true);
    // Compares the references, not the contents: the same mesh object must have been filled again.
    EXPECT_EQ(first.Get(), Built().Get());
    m_Object->set_name(ManagedStringNew("Renamed"));
    m_Terrain->BuildMesh(true);
    EXPECT_NE(first.Get(), Built().Get());

    // A path of one point empties the filter, and no material only warns.
    SetPoints({V2(0, 0)});
    m_Terrain->BuildMesh(true);
    // One point has no span to draw, so the old mesh must not stay behind in the filter.
    EXPECT_FALSE(VE::Object::op_Implicit(Built()));
    m_Terrain->terrainMaterial = nullptr;
    TestConsoleCapture console;
    m_Terrain->BuildMesh(true);
    EXPECT_TRUE(console.Contains("no terrain material"));
}

TEST_F(TerrainBuildTest, PieceCountsAndRepeatableChoices)
{
    m_Terrain->splitMiddle = false;
    struct Case
    {
        float span;
        // A piece is 2 units wide and the count is expected to round to the nearest: 4.9 / 2 =
        // 2.45 gives two and 5 / 2 = 2.5 gives three. A span of 0.1 still gets one.
        int pieces;
    } cases[] = {{4.9f, 2}, {5.0f, 3}, {0.1f, 1}};
    for (const Case& c : cases)
    {
        SetPoints({V2(0, 0), V2(c.span, 0)});
        m_Terrain->BuildMesh(true);
        // Twelve vertices per piece plus eight for the two caps: 32, 44 and 20 for the three
        // spans.
        EXPECT_EQ(c.pieces * 12 + 8, Vertices()) << c.span;
    }
    SetPoints({V2(0, 0), V2(20, 1), V2(40, 0)});
    m_Terrain->BuildMesh(true);
    Ref<System::Array<VE::Vector2>> first = Built()->get_uv();
    // Read between the builds, so the check at the end covers what the second build does to it.
    const int32_t seed = VE::Random::get_seed();
    m_Terrain->BuildMesh(true);
    Ref<System::Array<VE::Vector2>> second = Built()->get_uv();
    ASSERT_EQ(first->get_Length(), second->get_Length());
    // Compares the bytes, so the choice of bodies and the arithmetic behind it must repeat
    // exactly.
    EXPECT_EQ(0, memcmp(first->Elements(), second->Elements(), sizeof(VE::Vector2) * first->get_Length()));
    EXPECT_EQ(seed, VE::Random::get_seed()) << "the build leaves the engine's seed as it found it";

    // A body rectangle of width 0 gives one piece a span instead of an unbounded count.
    (*m_Material->descriptors.Get())[0]->body->Elements()[0] = VE::Rect(0, 0, 0, 32);
    SetPoints({V2(0, 0), V2(5, 0)});
    m_Terrain->BuildMesh(true);
    // One piece and two caps, as for a very short span.
    EXPECT_EQ(12 + 8, Vertices());
}

TEST_F(TerrainBuildTest, FillModesSubMeshesAndMaterials)
{
    m_Material->fillMaterial = MaterialWithTexture(64, 64);
    SetPoints({V2(0, 0), V2(4, 0), V2(4, 4), V2(0, 4)}, true);
    m_Terrain->BuildMesh(true);
    Ref<VE::Mesh> mesh = Built();
    Ref<System::Array<VE::Vector3>> verts = mesh->get_vertices();
    int fill = 0;
    // Fill vertices are told from edge vertices by their z, so the path is expected to put no edge
    // vertex at exactly 0.05.
    for (int32_t i = 0; i < verts->get_Length(); ++i)
        fill += verts->Elements()[i].z == 0.05f;
    EXPECT_EQ(6, fill) << "the square's fill: two triangles of their own corners";

    m_Terrain->fillMode = Loam2DT_FillMode::EdgeOnly;
    m_Terrain->BuildMesh(true);
    // Leaving the fill out takes its material slot away, unlike the build without a fill material,
    // which keeps an empty one.
    EXPECT_EQ(1, m_Object->GetComponent<VE::Renderer>()->get_materials()->get_Length());

    m_Terrain->fillMode = Loam2DT_FillMode::FillOnlySkirt;
    m_Terrain->skirtY = -5;
    SetPoints({V2(0, 2), V2(10, 3)});
    m_Terrain->BuildMesh(true);
    EXPECT_EQ(1, m_Object->GetComponent<VE::Renderer>()->get_materials()->get_Length());
    verts = Built()->get_vertices();
    // Both path points lie above 0, so only the skirt can bring this value down.
    float lowest = 0;
    for (int32_t i = 0; i < verts->get_Length(); ++i)
        lowest = std::min(lowest, verts->Elements()[i].y);
    EXPECT_EQ(-5.0f, lowest);

    // A degenerate outline keeps its edges and logs why the fill is missing.
    m_Terrain->fillMode = Loam2DT_FillMode::FillClosed;
    // Three points on one line enclose no area, so the triangulation refuses them while the edges
    // can still be drawn.
    SetPoints({V2(0, 0), V2(1, 0), V2(2, 0)}, true);
    TestConsoleCapture console;
    m_Terrain->BuildMesh(true);
    EXPECT_TRUE(console.Contains("Terrain fill not built"));
    EXPECT_GT(Vertices(), 0);
}

TEST_F(TerrainBuildTest, EdgeCollidersAreReusedAndTrimmed)
{
    SetPoints({V2(0, 0), V2(4, 0)});
    // Gives the override list one entry per point, which the loop further down rewrites.
    m_Terrain->MatchOverrides();
    m_Terrain->useEdgeCollider = true;
    // Three colliders stand ready where the single stretch of ground needs one.
    for (int i = 0; i < 3; ++i)
        m_Object->AddComponent<VE::EdgeCollider2D>();
    Ref<System::Array<Ref<VE::EdgeCollider2D>>> before = m_Object->GetComponents<VE::EdgeCollider2D>();
    ASSERT_EQ(3, before->get_Length());
    m_Terrain->BuildColliders2D();
    // Removed colliders are destroyed by delayed calls, which have to run before the survivors are
    // counted.
    RunDelayedCalls();
    EXPECT_FALSE(VE::Object::op_Implicit((*before.Get())[0]));
    EXPECT_FALSE(VE::Object::op_Implicit((*before.Get())[1]));
    // The last collider is the one reused; the earlier two go.
    EXPECT_TRUE(VE::Object::op_Implicit((*before.Get())[2]));
    EXPECT_EQ(1, m_Object->GetComponents<VE::EdgeCollider2D>()->get_Length());

    // A Top offset moves ground drawn left to right upwards (directions from the geometry).
    for (int32_t i = 0; i < m_Terrain->directionOverrides->get_Count(); ++i)
        (*m_Terrain->directionOverrides.Get())[i] = Dir::None;
    m_Terrain->surfaceOffsets->Elements()[0] = 0.5f;
    const Loam2DT_PathTerrain::Pieces pieces = m_Terrain->GetColliderSegments();
    ASSERT_EQ(1u, pieces.size());
    // The path lies at y = 0, so the height of the collider's first point is the offset itself.
    EXPECT_NEAR(0.5f, pieces[0][0].y, 1e-6f);
}

TEST_F(TerrainBuildTest, CornerJoiningAndParallelPieces)
{
    m_Terrain->cornerJoinDistance = 2;
    // The two lines meet at (0, 0), one unit from either end and within the join distance of 2, so
    // both ends move to the meeting point.
    Points a = {V2(-5, 0), V2(-1, 0)}, b = {V2(0, 1), V2(0, 5)};
    m_Terrain->JoinColliderCorners(a, b);
    EXPECT_EQ(V2(0, 0), a.back());
    EXPECT_EQ(V2(0, 0), b.front());
    // Both ends are 3 units from the meeting point, beyond the join distance. Each moves 2 units
    // along its own line and the gap stays open, with no end pulled further than the limit.
    Points far = {V2(-5, 0), V2(-3, 0)}, up = {V2(0, 3), V2(0, 5)};
    m_Terrain->JoinColliderCorners(far, up);
    EXPECT_EQ(V2(-1, 0), far.back());
    EXPECT_EQ(V2(0, 1), up.front());
    // Parallel lines report the origin as their crossing, which would pass as near enough here if
    // it were taken for a real one.
    Points p = {V2(0, 1), V2(1, 1)}, q = {V2(2, 1), V2(3, 1)};
    m_Terrain->JoinColliderCorners(p, q);
    EXPECT_EQ(V2(1, 1), p.back()) << "parallel pieces are not pulled towards the origin";
    Points band = {V2(0, 0), V2(1, 0)};
    // A line of two points becomes a band with two points along each side.
    EXPECT_EQ(4u, Loam2DT_PathTerrain::ThickenPath(band, 0.1f).size());

    // The collider slab of a box keeps its walls; switching the top off removes the top faces.
    SetPoints({V2(0, 0), V2(0, 2), V2(4, 2), V2(4, 0)}, true);
    m_Terrain->MatchOverrides();
    // The count with every side on is the measure for the slab built without its top.
    const int32_t all = m_Terrain->BuildColliderMesh()->indices->get_Count();
    m_Terrain->collidersTop = false;
    EXPECT_LT(m_Terrain->BuildColliderMesh()->indices->get_Count(), all);
}

// Adds what a running 2D world needs on top of the build fixture: a time manager in its slot and
// awakened physics settings.
class TerrainPhysicsTest : public TerrainBuildTest
{
protected:
    void SetUp() override
    {
        TerrainBuildTest::SetUp();
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        m_Time->Awake(0);
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        // The base fixture only resets these settings; they are awakened here, once the time
        // manager is in its slot.
        m_Settings->Awake(0);
    }
    void TearDown() override
    {
        // The time manager outlives the base clean-up and leaves its slot before it is deleted.
        TerrainBuildTest::TearDown();
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
    }
    TimeManager* m_Time = nullptr;
};

TEST_F(TerrainPhysicsTest, ABodyDroppedOnTheTerrainComesToRestOnItsSurface)
{
    m_Material->fillMaterial = MaterialWithTexture(64, 64);
    // A slab 20 units wide whose top lies at y = 2, directly under the ball's start at y = 6.
    SetPoints({V2(-10, 0), V2(-10, 2), V2(10, 2), V2(10, 0)}, true);
    m_Terrain->BuildMesh(true);
    m_Terrain->UpdateCollider2D();
    ASSERT_TRUE(VE::Object::op_Implicit(m_Object->GetComponent<VE::PolygonCollider2D>()));

    GameObject& ball = MakeGameObject("Ball");
    ball.GetTransform().SetPosition(Vector3f(0, 6, 0));
    Rigidbody2D* body = static_cast<Rigidbody2D*>(GameObject::AddComponentByClassID(ball, Rigidbody2D::kClassID, nullptr));
    CircleCollider2D* shape =
        static_cast<CircleCollider2D*>(GameObject::AddComponentByClassID(ball, CircleCollider2D::kClassID, nullptr));
    ASSERT_TRUE(body && shape);
    ASSERT_TRUE(body->GetBody() != nullptr);
    // 300 steps of 0.02 are six seconds of simulated time for the fall and for settling.
    for (int i = 0; i < 300; ++i)
        GetBox2DWorld()->Step(0.02f, 8, 3);
    const float radius = shape->GetRadius();
    // A resting ball has its centre one radius above the surface.
    EXPECT_NEAR(2.0f + radius, body->GetBody()->GetPosition().y, 0.05f);
    // The speed is checked as well, since a ball that is still moving could be at the right height
    // for an instant.
    EXPECT_NEAR(0.0f, body->GetBody()->GetLinearVelocity().y, 0.05f);
}

TEST(LoamUtilities, ColoursGradientAndLayout)
{
    // Hue 1 must wrap round to the same red as hue 0, half a turn is cyan, and no saturation
    // leaves a grey at the given lightness.
    struct Case
    {
        VE::Color got, expected;
    } cases[] = {
        {Loam::ColorUtil::HSVToRGB(0, 1, 1), VE::Color(1, 0, 0, 1)},
        {Loam::ColorUtil::HSVToRGB(1, 1, 1), VE::Color(1, 0, 0, 1)},
        {Loam::ColorUtil::HSVToRGB(0.5f, 1, 1), VE::Color(0, 1, 1, 1)},
        {Loam::ColorUtil::HSLToRGB(0, 0, 0.5f), VE::Color(0.5f, 0.5f, 0.5f, 1)},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.expected.r, c.got.r, 1e-5f);
        EXPECT_NEAR(c.expected.g, c.got.g, 1e-5f);
        EXPECT_NEAR(c.expected.b, c.got.b, 1e-5f);
        EXPECT_EQ(1.0f, c.got.a);
    }
    // Black would divide by a largest channel of 0, so its saturation is set to 0.
    EXPECT_EQ(0.0f, Loam::ColorUtil::RGBToHSV(0, 0, 0).y);
    // The hue comes back in radians, with red at a quarter turn.
    EXPECT_NEAR(1.5707964f, Loam::ColorUtil::RGBToHSV(1, 0, 0).x, 1e-6f);

    Ref<System::Array<VE::Color>> colours = System::Array<VE::Color>::New(4);
    // Red equals the index times 0.25, so a sampled red shows directly where in the gradient it
    // was taken.
    for (int i = 0; i < 4; ++i)
        colours->Elements()[i] = VE::Color(i * 0.25f, 0, 0, 1);
    // 0.9 * 4 = 3.6 falls past the start of the last colour, which has nothing after it to blend
    // with. At 0.125 the sample is halfway from the first colour to the second.
    EXPECT_NEAR(0.75f, Loam::ColorUtil::SampleGradient(colours, 0.9f).r, 1e-5f);
    EXPECT_NEAR(0.125f, Loam::ColorUtil::SampleGradient(colours, 0.125f).r, 1e-5f);
    EXPECT_EQ(1.0f, Loam::ColorUtil::SampleGradient(nullptr, 0.3f).g);

    Ref<Loam::LayoutAdvancer> cursor = ManagedNew<Loam::LayoutAdvancer>(V2(10, 20), Loam::LayoutAdvancer::Direction::Vertical);
    cursor->Step(100, 30);
    // A vertical step adds the height of 30 to y and leaves x alone; the width is only remembered
    // for the rectangle.
    EXPECT_EQ(V2(10, 50), cursor->cursor);
    const VE::Rect last = cursor->GetLastRect();
    EXPECT_EQ(10.0f, last.m_XMin);
    EXPECT_EQ(20.0f, last.m_YMin);
    EXPECT_EQ(100.0f, last.m_Width);
    EXPECT_EQ(30.0f, last.m_Height);
    // The inset of 2 comes off the left and the right, so 100 becomes 96.
    EXPECT_EQ(96.0f, cursor->GetLastRectInset(2).m_Width);
}

TEST_F(TerrainBuildTest, EndlessTerrainCameraSpeedAndToss)
{
    // A fixed seed makes the random heights the same on each run.
    VE::Random::set_seed(7);
    Ref<InfiniteTerrain> endless = m_Object->AddComponent<InfiniteTerrain>();
    // With cliffs off, the limit of 4 on the height between neighbours can be checked for the
    // whole stretch.
    endless->cliffChance = 0;
    endless->Initialise();
    const Points points = m_Path->GetVertsRaw();
    // Ten points one unit apart, from -5 to 4, centred on section 0.
    ASSERT_EQ(10u, points.size());
    EXPECT_EQ(-5.0f, points.front().x);
    EXPECT_EQ(4.0f, points.back().x);
    EXPECT_EQ(6.0f, points.front().y);
    for (size_t i = 1; i < points.size(); ++i)
    {
        EXPECT_LE(std::fabs(points[i].y - points[i - 1].y), 4.0f);
        EXPECT_GE(points[i].y, 2.0f);
        EXPECT_LE(points[i].y, 10.0f);
    }
    Ref<VE::GameObject> runner = ManagedNew<VE::GameObject>(ManagedStringNew("Runner"));
    Track(*static_cast<Object*>(runner->m_CachedPtr));
    endless->followTarget = runner;
    runner->get_transform()->set_position(VE::Vector3(2.5f, 0, 0));
    // The target at x = 2.5 falls in section 2, so the window moves on by two: its front goes from
    // -5 to -3 and its size stays at ten.
    endless->Tick();
    EXPECT_EQ(2, endless->centerSection);
    EXPECT_EQ(10, endless->heights->get_Count());
    EXPECT_EQ(-3.0f, m_Path->GetVertsRaw().front().x);

    Ref<InfiniteTerrainCamera> camera = ManagedNew<InfiniteTerrainCamera>();
    EXPECT_EQ(0.0f, camera->GetSpeed());
    // Chosen so that the natural logarithm of cameraX + 1 is 1, which makes the expected speed a
    // round 2.
    camera->cameraX = std::exp(1.0f) - 1;
    EXPECT_NEAR(2.0f, camera->GetSpeed(), 1e-5f);

    Ref<Toss> toss = ManagedNew<Toss>();
    toss->pressPosition = VE::Vector3(10, 10, 0);
    // The pointer moved by (100, 50), and both parts are expected to grow by the same factor of
    // 2.1, so the direction of the drag is kept.
    const V2 force = toss->DragForce(VE::Vector3(110, 60, 0));
    EXPECT_NEAR(210.0f, force.x, 1e-4f);
    EXPECT_NEAR(105.0f, force.y, 1e-4f);
}
} // namespace
