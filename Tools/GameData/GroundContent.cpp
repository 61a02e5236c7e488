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
#include "Tools/GameData/ParticleLooks.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Tools/GameData/SceneBuilder.h"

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

GroundLook MakeGroundLook(SceneBuilder& b)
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
        // The kit converts the body and the outer caps from pixels once and keeps the inner caps
        // as texture fractions: in pixels, every inner corner's cap came out 64 times its size,
        // a block of grass over the view.
        const float texture = float(kEdgeTextureSize);
        d->innerLeftCap = d->innerRightCap = Rect(0, top / texture, 8 / texture, 16 / texture);
        d->yOffset = 0.25f;
        (*look->descriptors)[i] = d;
    }
    return {look,
            &b.MakeSprite("Hole", {30, 30, 30}, false),
            &b.MakeSprite("Water", {60, 130, 220}, false),
            &b.MakeSprite("Sand", {230, 205, 130}, false),
            &b.MakeSprite("Rough", {40, 110, 45}, false),
            &b.MakeSprite("Bonus", {255, 200, 40}, true),
            &b.MakeSprite("Waterfall", {40, 105, 200}, false)};
}

void AddGroundTurf(SceneBuilder& b, GameObject& root, const groundplans::GroundPlan& plan, const GroundLook& look)
{
    using namespace GameLiterals;
    using namespace groundplans;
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
    b.Draw(b.Make("Cup", plan.holeX, cupFloor + kCupDepth * 0.5f, &root), *look.cup, plan.cupHalfWidth * 2, kCupDepth, 0);
    b.Area(b.Make("HoleArea", plan.holeX, plan.holeY - kHoleAreaBelowRim, &root), kTagHole, 0.9f, 0.6f);
    // The resting ball's pad: no ground, so the shot's first step, which still finds the ball in
    // contact, does not stop its trail.
    GameObject& pad = b.Make("TeePad", kTeeX, kTeeGroundY + 0.025f, &root);
    b.Add<BoxCollider2D>(pad).SetSize(Vector2f(kTeePadHalfWidth * 2, 0.05f));

    if (plan.water.Used())
    {
        const float w = plan.water.x1 - plan.water.x0, h = plan.waterTop - plan.waterBottom;
        GameObject& water = b.Make("Water", (plan.water.x0 + plan.water.x1) * 0.5f, plan.waterBottom + h * 0.5f, &root);
        b.Draw(water, *look.water, w, h, 2).SetColor(ColorRGBA(1, 1, 1, 0.8f));
        // Drawing scales the object to the water's size, so its area is the unit box: an area of
        // the water's size as well was that size squared, over dry turf and the cup beside it.
        b.Area(water, kTagWater, 1.0f, 1.0f);
    }
}

Ref<Golf::GroundInfo> AddPlayGround(SceneBuilder& b, GameObject& parent, int index, const groundplans::GroundPlan& plan,
                                    const GroundLook& look)
{
    using namespace GameLiterals;
    using namespace groundplans;
    using VeltoEngine::Transform;
    GameObject& root = b.Make(("Ground" + std::to_string(index)).c_str(), 0, 0, &parent);
    Ref<Golf::GroundInfo> info = b.Script<Golf::GroundInfo>(root);
    info->index = index;
    AddGroundTurf(b, root, plan, look);

    // A ball behind the tee or long past the hole is out.
    b.Area(b.Make("OutArea", kLeftX - 1.0f, 5.0f, &root), kTagOut, 2.0f, 60.0f);
    b.Area(b.Make("OutSecondArea", 14.0f, 0, &root), kTagOutSecond, 2.0f, 40.0f);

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
        // An area of 0.8 around the item drawn 0.6 wide (its drawn size is its object's scale).
        GameObject& bonus = b.Make("Bonus", plan.bonusAt.x, plan.bonusAt.y, &root);
        b.Draw(bonus, *look.bonus, 0.6f, 0.6f, 3);
        b.Area(bonus, kTagBonus, 0.8f / 0.6f, 0.8f / 0.6f);
    }
    if (plan.waterfall)
    {
        // The falls behind the far turf, from above the view down to the turf: a deep blue sheet
        // that stands out from the sky, white streaks running down it and foam where it lands.
        const float bottom = SurfaceY(plan, kFallsX);
        GameObject& falls = b.Make("Waterfall", kFallsX, (kFallsTop + bottom) * 0.5f, &root);
        falls.FindTransform()->SetLocalPosition(Vector3f(kFallsX, (kFallsTop + bottom) * 0.5f, 2));
        b.Draw(falls, *look.waterfall, kFallsHalfWidth * 2, kFallsTop - bottom, -3);
        GameObject& streaks = b.Make("FallsStreaks", kFallsX, kFallsTop, &root);
        AddDrawnParticles(b, streaks, FallsStreaksLook(kFallsTop - bottom));
        AddDrawnParticles(b, b.Make("FallsFoam", kFallsX, bottom, &root), FallsFoamLook());
    }

    const float teeY = kTeeGroundY + 0.2f;
    info->teePoint = SceneBuilder::Wrap<Transform>(*b.Make("Tee", kTeeX, teeY, &root).FindTransform());
    info->startPoint = SceneBuilder::Wrap<Transform>(*b.Make("Start", kTeeX, teeY, &root).FindTransform());
    // Over the hole: the wind sign stands above it, and the perfect hole's zoom and shout centre
    // there with the hole's ground in view.
    info->windPoint = SceneBuilder::Wrap<Transform>(*b.Make("WindPoint", plan.holeX, plan.holeY + kWindPointOverHole, &root).FindTransform());
    info->dwarfHeights = System::Array<float>::New(kDwarfCount);
    for (int i = 0; i < kDwarfCount; ++i)
        (*info->dwarfHeights)[i] = DwarfFootY(plan, DwarfStandX(i));
    root.SetSelfActiveFlag(false);
    return info;
}
