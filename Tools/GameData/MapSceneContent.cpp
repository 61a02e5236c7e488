// The map test scene: the camera, three grounds on the field root (each with its tee, its start
// point at the cup, its wind point, its hole and a pond under it that ends the course), a surface
// zone on the middle ground, the wind area (off until a windy shot flies), the ball with its
// trail, one set of aiming dots, and the four map scripts: the stage manager (course, settings,
// GUI panel and keys), the ball's contacts, the aiming and the starter that sets the course up
// after each load.
#include "Tools/GameData/GameScenes.h"

#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/Test/MapScene.h"
#include "Game/Gameplay/Test/TestLiterals.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/GameData/ParticleLooks.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/GameData/GroundContent.h"
#include "Tools/GameData/GroundPlans.h"
#include "Tools/GameData/SceneBuilder.h"

using namespace GameLiterals;
using namespace TestLiterals;

namespace
{
constexpr int kMapDots = 25;
} // namespace

bool AddMapSceneContent(SceneBuilder& b, std::string& error)
{
    using namespace Golf;
    using VeltoEngine::Transform;

    // The main camera (tag 5) looks at the ground being played; the field slides under it.
    GameObject& cameraObject = b.Make("Main Camera", 0, 1);
    cameraObject.SetTag(5);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 1, -10));
    Camera& camera = b.Add<Camera>(cameraObject);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.55f, 0.75f, 0.9f, 1));
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    b.Script<CameraSize>(cameraObject);

    Sprite& sand = b.MakeSprite("MapSand", {220, 200, 140}, false);
    Sprite& white = b.MakeSprite("MapBall", {255, 255, 255}, true);
    Sprite& dot = b.MakeSprite("MapDot", {255, 240, 120}, true);

    // The scripts: the stage manager first, so it is the instance when the starter starts.
    Ref<MapStageManager> stage = Manager<MapStageManager>(b, "MapStageManager");
    (void)stage;
    Ref<MapTrajectoryManager> aim = Manager<MapTrajectoryManager>(b, "MapTrajectoryManager");
    Ref<Ball_Lenth> trail = Manager<Ball_Lenth>(b, "BallTrail");

    // The ball under its holder, which the set-up moves to the course's first tee.
    GameObject& holder = b.Make("BallHolder", 0, 0);
    GameObject& ballObject = b.Make("Ball", 0, 0, &holder);
    ballObject.SetTag(uint16_t(GameTagOf(kTagBall)));
    b.Draw(ballObject, white, 0.4f, 0.4f, 5);
    Rigidbody2D& body = b.Add<Rigidbody2D>(ballObject);
    body.SetMass(1.0f);
    body.SetAngularDrag(4.0f);
    body.SetGravityScale(0.99f);
    CircleCollider2D& circle = b.Add<CircleCollider2D>(ballObject);
    circle.SetRadius(0.5f);
    PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
    material->Reset();
    material->SetName("MapBall");
    b.AddAsset(*material);
    circle.SetMaterial(material->GetInstanceID());
    Ref<MapBallManager> ball = b.Script<MapBallManager>(ballObject);
    ball->ballTrail = trail;
    ball->ballBody = SceneBuilder::Wrap<VeltoEngine::Rigidbody2D>(body);
    ball->ballCollider = SceneBuilder::Wrap<VeltoEngine::Collider2D>(circle);
    ball->ballMaterial = SceneBuilder::Wrap<VeltoEngine::PhysicsMaterial2D>(*material);

    AttachBallTrail([&](GameObject& go, const ParticleLook& look) -> ParticleSystem& { return AddDrawnParticles(b, go, look); }, trail,
                    ballObject);

    // Three grounds side by side under the field root, on the play scene's turf; the set-up parks
    // and places them. Past each hole a pond: a ball that overshoots lands in it, which ends the
    // course.
    GameObject& fields = b.Make(kMapFieldsRoot, 0, 0);
    const GroundLook look = MakeGroundLook(b);
    const std::vector<groundplans::GroundPlan>& plans = groundplans::MapGroundPlans();
    if (const std::string fault = groundplans::PlansFault(plans); !fault.empty())
    {
        error = "The map scene's grounds cannot be built:\n" + fault;
        return false;
    }
    auto ground = [&](int index, bool sandZone) {
        const float holeX = plans[(size_t)index].holeX;
        GameObject& root = b.Make(("MapGround" + std::to_string(index)).c_str(), 20.0f * index, 0, &fields);
        Ref<GroundInfo> info = b.Script<GroundInfo>(root);
        info->index = index;
        AddGroundTurf(b, root, plans[(size_t)index], look);
        if (sandZone)
        {
            GameObject& zone = b.Make("SandZone", holeX - 3.0f, -2.4f, &root);
            b.Draw(zone, sand, 2.0f, 0.2f, 2);
            b.Area(zone, kTagZoneA, 2.0f, 0.6f);
        }
        info->teePoint = SceneBuilder::Wrap<Transform>(*b.Make("Tee", kTeeX, -2.3f, &root).FindTransform());
        // The start point, which the aiming dots stop short of, marks the cup: the tester sees
        // whether the aim reaches it. It lies in the dots' plane (z 2), so the cut-off is a
        // distance on the screen.
        GameObject& start = b.Make("Start", holeX, -3.0f, &root);
        start.FindTransform()->SetLocalPosition(Vector3f(holeX, -3.0f, 2.0f));
        info->startPoint = SceneBuilder::Wrap<Transform>(*start.FindTransform());
        info->windPoint = SceneBuilder::Wrap<Transform>(*b.Make("WindPoint", 0.0f, 3.0f, &root).FindTransform());
    };
    ground(0, false);
    ground(1, true);
    ground(2, false);

    // The wind area over the ground in play, named by its tag; off until a windy shot flies.
    GameObject& wind = b.Make(kTagWind, 0, 2);
    b.Area(wind, kTagWind, 24.0f, 12.0f).SetEnabled(false);

    // The aiming dots, hidden until a drag shows them.
    GameObject& set = b.Make("MapDots", 0, 0);
    aim->dots = System::Array<Ref<VeltoEngine::GameObject>>::New(kMapDots);
    for (int i = 0; i < kMapDots; ++i)
    {
        GameObject& d = b.Make("Dot", 0, 0, &set);
        b.Draw(d, dot, 0.18f, 0.18f, 10);
        d.SetSelfActiveFlag(false);
        (*aim->dots)[i] = SceneBuilder::Wrap<VeltoEngine::GameObject>(d);
    }
    aim->aimCamera = SceneBuilder::Wrap<VeltoEngine::Camera>(camera);
    aim->ballBody = ball->ballBody;
    aim->ballTrail = trail;
    aim->mapBall = ball;

    // Last, so that the stage manager and the ball are awake when the course is set up.
    Manager<Starter>(b, "Starter");
    return true;
}
