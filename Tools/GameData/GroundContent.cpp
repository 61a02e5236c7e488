#include "Tools/GameData/GroundContent.h"

#include <algorithm>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GroundTerrain.h"
#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/GroundPlans.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Tools/GameData/SceneBuilder.h"

void AddTurfAndHole(SceneBuilder& b, GameObject& root, float holeX, float rightWidth, Sprite& grass, Sprite& cup)
{
    using namespace GameLiterals;
    const float leftWidth = holeX - 0.5f + 10.0f;
    const float leftX = -10.0f + leftWidth * 0.5f;
    GameObject& left = b.Make("TurfLeft", leftX, -3.5f, &root);
    left.SetTag(uint16_t(GameTagOf(kTagGround)));
    b.Draw(left, grass, leftWidth, 2.0f, 1);
    // The top's edge in three pieces: the tee pad the resting ball sits on is no ground, so the
    // shot's first physics step, which still finds the ball in contact, does not stop its trail.
    const float padLeft = kTeeX - kTeePadHalfWidth, padRight = kTeeX + kTeePadHalfWidth;
    EdgeCollider2D& leftEdge = b.Add<EdgeCollider2D>(left);
    const Vector2f leftTop[] = {Vector2f(-0.5f, 0.5f), Vector2f((padLeft - leftX) / leftWidth, 0.5f)};
    leftEdge.SetPoints(leftTop, 2);
    const Vector2f padTop[] = {Vector2f(-kTeePadHalfWidth, 0.0f), Vector2f(kTeePadHalfWidth, 0.0f)};
    b.Add<EdgeCollider2D>(b.Make("TeePad", kTeeX, -2.5f, &root)).SetPoints(padTop, 2);
    GameObject& fairway = b.Make("Fairway", 0.0f, -2.5f, &root);
    fairway.SetTag(uint16_t(GameTagOf(kTagGround)));
    const Vector2f fairwayTop[] = {Vector2f(padRight, 0.0f), Vector2f(holeX - 0.5f, 0.0f)};
    b.Add<EdgeCollider2D>(fairway).SetPoints(fairwayTop, 2);
    GameObject& right = b.Make("TurfRight", holeX + 0.5f + rightWidth * 0.5f, -3.5f, &root);
    right.SetTag(uint16_t(GameTagOf(kTagGround)));
    b.Draw(right, grass, rightWidth, 2.0f, 1);
    b.Add<BoxCollider2D>(right).SetSize(Vector2f(1, 1));
    b.Draw(b.Make("Cup", holeX, -3.75f, &root), cup, 1.0f, 1.5f, 0);
    b.Area(b.Make("HoleArea", holeX, -3.9f, &root), kTagHole, 0.9f, 0.6f);
}

namespace
{
// The turf's edge texture, drawn along the outline.
constexpr int kEdgeTextureSize = 64;
constexpr float kTerrainPixelsPerUnit = 32.0f;

Colour8 Mix(Colour8 a, Colour8 b, float t)
{
    return {uint8_t(a.r + (b.r - a.r) * t), uint8_t(a.g + (b.g - a.g) * t), uint8_t(a.b + (b.b - a.b) * t)};
}
} // namespace

PlayGroundLook MakePlayGroundLook(SceneBuilder& b)
{
    using namespace VeltoEngine;
    const Colour8 grass = {70, 160, 60}, lightGrass = {110, 190, 80}, earth = {120, 88, 54}, darkEarth = {84, 60, 38};
    ::Texture2D& edgeTexture = b.MakePictureTexture("TurfEdge", kEdgeTextureSize, [&](int, int y, uint8_t* rgba) {
        // Grass throughout, in bands, so every strip (the top's and the walls') reads as turf.
        const Colour8 c = (y / 4) % 2 ? grass : Mix(lightGrass, grass, 0.5f);
        rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = 255;
    });
    ::Texture2D& fillTexture = b.MakePictureTexture("TurfFill", 32, [&](int x, int y, uint8_t* rgba) {
        const Colour8 c = ((x / 8 + y / 8) % 2) ? earth : Mix(earth, darkEarth, 0.25f);
        rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = 255;
    });
    Velto::Material& edgeMaterial = b.SpriteMaterial("TurfEdge");
    edgeMaterial.SetTexture(FastPropertyName("_MainTex"), edgeTexture.GetInstanceID());
    Velto::Material& fillMaterial = b.SpriteMaterial("TurfFill");
    fillMaterial.SetTexture(FastPropertyName("_MainTex"), fillTexture.GetInstanceID());

    Ref<Loam2DT_TerrainMaterial> look = b.Script<Loam2DT_TerrainMaterial>(b.Make("TerrainLook", 0, 0));
    look->edgeMaterial = SceneBuilder::Wrap<VeltoEngine::Material>(edgeMaterial);
    look->fillMaterial = SceneBuilder::Wrap<VeltoEngine::Material>(fillMaterial);
    // Each direction's strip hangs below (inside) the outline, so the ball rolls on the grass's top.
    const Loam2DT_TerrainDirection directions[4] = {Loam2DT_TerrainDirection::Top, Loam2DT_TerrainDirection::Left,
                                                    Loam2DT_TerrainDirection::Right, Loam2DT_TerrainDirection::Bottom};
    for (int i = 0; i < 4; ++i)
    {
        Ref<Loam2DT_SegmentDescription> d = ManagedNew<Loam2DT_SegmentDescription>();
        d->direction = directions[i];
        const float top = 0.0f;
        d->body = System::Array<Rect>::New(1);
        d->body->Elements()[0] = Rect(0, top, 64, 16);
        d->leftCap = d->rightCap = Rect(0, top, 8, 16);
        d->innerLeftCap = d->innerRightCap = Rect(0, top, 8, 16);
        d->yOffset = 0.25f;
        (*look->descriptors)[i] = d;
    }
    return {look,
            &b.MakeSprite("Hole", {30, 30, 30}, false),
            &b.MakeSprite("Water", {60, 130, 220}, false),
            &b.MakeSprite("Sand", {230, 205, 130}, false),
            &b.MakeSprite("Rough", {40, 110, 45}, false),
            &b.MakeSprite("Bonus", {255, 200, 40}, true),
            &b.MakeSprite("Waterfall", {150, 200, 250}, false)};
}

Ref<Golf::GroundInfo> AddPlayGround(SceneBuilder& b, GameObject& parent, int index, const groundplans::GroundPlan& plan,
                                    const PlayGroundLook& look)
{
    using namespace GameLiterals;
    using namespace groundplans;
    using VeltoEngine::Transform;
    GameObject& root = b.Make(("Ground" + std::to_string(index)).c_str(), 0, 0, &parent);
    Ref<Golf::GroundInfo> info = b.Script<Golf::GroundInfo>(root);
    info->index = index;

    // The turf: the outline's top with the fill down past the view's bottom; the ball's ground.
    GameObject& turf = b.Make("Turf", 0, 0, &root);
    turf.SetTag(uint16_t(GameTagOf(kTagGround)));
    b.Add<MeshFilter>(turf);
    b.Add<MeshRenderer>(turf).SetSortingOrder(-1);
    Ref<Loam2D_Path> path = b.Script<Loam2D_Path>(turf);
    Loam::Points outline;
    for (const Point& p : plan.surface)
        outline.push_back(VeltoEngine::Vector2(p.x, p.y));
    path->SetVerts(outline);
    Ref<Loam2DT_PathTerrain> terrain = b.Script<Loam2DT_PathTerrain>(turf);
    terrain->fillMode = Loam2DT_FillMode::FillSkirt;
    terrain->skirtY = kFillBottom;
    terrain->pixelsPerUnit = kTerrainPixelsPerUnit;
    terrain->seedPiecesByPosition = true;
    terrain->terrainMaterial = look.terrainLook;
    b.Script<Golf::GroundTerrain>(root);

    // The cup in the notch and the hole's area at its floor.
    const float cupFloor = plan.holeY - kCupDepth;
    b.Draw(b.Make("Cup", plan.holeX, cupFloor + kCupDepth * 0.5f, &root), *look.cup, kCupHalfWidth * 2, kCupDepth, 0);
    b.Area(b.Make("HoleArea", plan.holeX, plan.holeY - kHoleAreaBelowRim, &root), kTagHole, 0.9f, 0.6f);
    // The resting ball's pad: no ground, so the shot's first step, which still finds the ball in
    // contact, does not stop its trail.
    GameObject& pad = b.Make("TeePad", kTeeX, kTeeGroundY + 0.025f, &root);
    b.Add<BoxCollider2D>(pad).SetSize(Vector2f(kTeePadHalfWidth * 2, 0.05f));

    // A ball behind the tee or long past the hole is out.
    b.Area(b.Make("OutArea", kLeftX - 1.0f, 5.0f, &root), kTagOut, 2.0f, 60.0f);
    b.Area(b.Make("OutSecondArea", 14.0f, 0, &root), kTagOutSecond, 2.0f, 40.0f);

    if (plan.water.Used())
    {
        const float w = plan.water.x1 - plan.water.x0, h = plan.waterTop - plan.waterBottom;
        GameObject& water = b.Make("Water", (plan.water.x0 + plan.water.x1) * 0.5f, plan.waterBottom + h * 0.5f, &root);
        b.Area(water, kTagWater, w, h);
        b.Draw(water, *look.water, w, h, 2).SetColor(ColorRGBA(1, 1, 1, 0.8f));
    }
    const struct
    {
        Span span;
        const char* tag;
        const char* name;
        Sprite* sprite;
    } zones[] = {{plan.zoneA, kTagZoneA, "ZoneA", look.zoneA}, {plan.zoneB, kTagZoneB, "ZoneB", look.zoneB}};
    for (const auto& zone : zones)
    {
        if (!zone.span.Used())
            continue;
        float low = SurfaceY(plan, zone.span.x0), high = low;
        for (float x = zone.span.x0; x <= zone.span.x1; x += 0.25f)
            low = std::min(low, SurfaceY(plan, x)), high = std::max(high, SurfaceY(plan, x));
        const float w = zone.span.x1 - zone.span.x0, mid = (zone.span.x0 + zone.span.x1) * 0.5f;
        // The area reaches a little into the turf and up over the rolling ball.
        GameObject& area = b.Make(zone.name, mid, (low - 0.3f + high + 0.6f) * 0.5f, &root);
        b.Area(area, zone.tag, w, high + 0.6f - (low - 0.3f));
        b.Draw(b.Make("Look", mid, SurfaceY(plan, mid) - 0.15f, &root), *zone.sprite, w, 0.3f, 1);
    }
    if (plan.bonus)
    {
        GameObject& bonus = b.Make("Bonus", plan.bonusAt.x, plan.bonusAt.y, &root);
        b.Area(bonus, kTagBonus, 0.8f, 0.8f);
        b.Draw(bonus, *look.bonus, 0.6f, 0.6f, 3);
    }
    if (plan.waterfall)
    {
        // The falls behind the far turf, from above the view down to the ground.
        const float x = 8.5f, top = 16.0f, bottom = SurfaceY(plan, x);
        GameObject& falls = b.Make("Waterfall", x, (top + bottom) * 0.5f, &root);
        falls.FindTransform()->SetLocalPosition(Vector3f(x, (top + bottom) * 0.5f, 2));
        b.Draw(falls, *look.waterfall, 1.2f, top - bottom, -2);
    }

    const float teeY = kTeeGroundY + 0.2f;
    info->teePoint = SceneBuilder::Wrap<Transform>(*b.Make("Tee", kTeeX, teeY, &root).FindTransform());
    info->startPoint = SceneBuilder::Wrap<Transform>(*b.Make("Start", kTeeX, teeY, &root).FindTransform());
    // Over the hole: the wind sign stands above it, and the perfect hole's zoom and shout centre
    // there with the hole's ground in view.
    info->windPoint = SceneBuilder::Wrap<Transform>(*b.Make("WindPoint", plan.holeX, plan.holeY + kWindPointOverHole, &root).FindTransform());
    root.SetSelfActiveFlag(false);
    return info;
}
