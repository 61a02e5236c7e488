// The play scene: the camera, the ball, the grounds of every group on their path terrains with
// their points, hole, out areas, water, zones and bonus items, the wind's area, the two dot sets, the round's scripts wired through their fields, the weather, the characters, the
// sound manager and the UI canvas.
#include "Tools/GameData/GameScenes.h"

#include "Game/GameLiterals.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/WindTutorial.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/PuttingManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/Costumes.h"
#include "Game/Screens/LabelManager.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/Snapshot.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/PlayCanvasContent.h"
#include "Tools/GameData/ServiceManagersContent.h"
#include "Tools/GameData/ServicesContent.h"
#include "Tools/GameData/ResultLabelsContent.h"
#include "Tools/GameData/StoreContent.h"
#include "Tools/GameData/WeatherContent.h"
#include "Tools/GameData/CharacterContent.h"
#include "Tools/GameData/CostumeContent.h"
#include "Tools/GameData/CostumeImagesContent.h"
#include "Tools/GameData/FigureLookContent.h"
#include "Tools/GameData/AudioContent.h"
#include "Tools/GameData/CanvasMaker.h"
#include "Tools/GameData/GroundContent.h"
#include "Tools/GameData/GroundPlans.h"
#include "Tools/GameData/SceneBuilder.h"

#include <algorithm>
#include <cmath>

using namespace GameLiterals;

namespace
{
constexpr int kDotsPerSet = 40;
// A quarter turn, in degrees.
constexpr float kQuarterTurn = 90.0f;
} // namespace

bool AddPlaySceneContent(SceneBuilder& b, std::string& error)
{
    using namespace Golf;
    using VeltoEngine::Transform;

    // The camera looks at the field from the side; its background is the sky.
    GameObject& cameraObject = b.Make("Main Camera", 0, 1);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 1, -10));
    Camera& camera = b.Add<Camera>(cameraObject);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.45f, 0.7f, 0.95f, 1));
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    // The result screen's picture of the last shot: a camera beside the main one, without the UI
    // layer, drawing into the capture texture the round makes.
    GameObject& captureObject = b.Make("Capture Camera", 0, 0, &cameraObject);
    Camera& captureCamera = b.Add<Camera>(captureObject);
    captureCamera.SetOrthographic(true);
    captureCamera.SetOrthographicSize(6.0f);
    captureCamera.SetClearFlags(Camera::kSolidColor);
    captureCamera.SetBackgroundColor(ColorRGBA(0.45f, 0.7f, 0.95f, 1));
    captureCamera.SetNear(0.3f);
    captureCamera.SetFar(100.0f);
    captureCamera.SetDepth(-1.0f);
    captureCamera.SetCullingMask(~(1u << 5));
    b.Script<CameraSize>(captureObject);

    const AudioContentKit audio{[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                                [&](GameObject& go) { return b.Script<Golf::SoundManager>(go); }, [&](Object& asset) { b.AddAsset(asset); }};
    if (!AddAudioContent(audio, error))
        return false;
    // Objects made first wake last: the sound manager wakes before the scripts that start the music.
    b.SetExecutionOrder<Golf::SoundManager>(-100);

    Sprite& dark = b.MakeSprite("FlagGuide", {30, 30, 30}, false);
    Sprite& white = b.MakeSprite("Ball", {255, 255, 255}, true);
    Sprite& dot = b.MakeSprite("Dot", {255, 240, 120}, true);

    // The managers of the round.
    GameObject& gameObject = b.Make("GameManager", 0, 0);
    Ref<Golf::GameManager> game = b.Script<Golf::GameManager>(gameObject);
    Ref<UIManager> ui = Manager<UIManager>(b, "UIManager");
    Ref<StageManager> stage = Manager<StageManager>(b, "StageManager");
    Ref<CloudManager> clouds = Manager<CloudManager>(b, "CloudManager");
    Ref<CameraMovementManager> cameraMove = Manager<CameraMovementManager>(b, "CameraMovementManager");
    Ref<PlayerManager> player = Manager<PlayerManager>(b, "PlayerManager");
    Ref<DwarfManager> dwarf = Manager<DwarfManager>(b, "DwarfManager");
    Ref<ParticleManager> particles = Manager<ParticleManager>(b, "ParticleManager");
    Ref<SplatterManager> splatter = Manager<SplatterManager>(b, "SplatterManager");
    Ref<Ball_Lenth> trail = Manager<Ball_Lenth>(b, "BallTrail");
    Ref<fx_Effect> holeEffect = Manager<fx_Effect>(b, "HoleEffect");
    Ref<fx_Effect> perfectEffect = Manager<fx_Effect>(b, "PerfectEffect");
    Ref<fx_CoinSet> coinSet = Manager<fx_CoinSet>(b, "CoinSet");
    Ref<FailCheckMachine> fail = Manager<FailCheckMachine>(b, "FailCheckMachine");
    Ref<Snapshot> snapshot = Manager<Snapshot>(b, "Snapshot");
    Manager<ConditionCostumeManager>(b, "ConditionCostumeManager");
    Ref<PuttingManager> putting = Manager<PuttingManager>(b, "PuttingManager");
    Ref<TrajectoryManager> aim = Manager<TrajectoryManager>(b, "TrajectoryManager");
    Ref<WindTutorialManager> windTutorial = Manager<WindTutorialManager>(b, "WindTutorialManager");
    // The persistent root the first load makes; it is the object itself here, so nothing is cloned.
    GameObject& persistent = b.Make(kPersistentRootName, 0, 0);
    // It holds the prize weights, read once the play scene has loaded the costume table.
    Ref<ProbabilityGotchaManager> weights = b.Script<ProbabilityGotchaManager>(persistent);
    // The root keeps itself (and the weights) across scene loads, so the prize machine finds it.
    Ref<DontDestroyManager> root = b.Script<DontDestroyManager>(persistent);
    root->gotchaProbability = Ref<VeltoEngine::MonoBehaviour>(weights.Get());
    // And the costume sprites and pictures the store, the costume pop-up and the prize machine show.
    const std::vector<Sprite*> costumeSprites = AddCostumeImages(b, persistent, root);
    AddServiceManagersContent({[&](GameObject& go, ManagedClass* klass) { return b.ScriptOfClass(go, klass).GetInstance(); }},
                              b.Make("ServiceManagers", 0, 0));
    AddServicesContent({[&](GameObject& go, ManagedClass* klass) { return b.ScriptOfClass(go, klass).GetInstance(); }}, b.Make("Services", 0, 0));

    // The ball under its holder: a white disc with a body, a circle and a bouncy material.
    GameObject& holder = b.Make("BallHolder", 0, 0);
    GameObject& ballObject = b.Make("Ball", 0, 0, &holder);
    ballObject.SetTag(uint16_t(GameTagOf(kTagBall)));
    SpriteRenderer& ballRenderer = b.Draw(ballObject, white, 0.4f, 0.4f, 5);
    Rigidbody2D& body = b.Add<Rigidbody2D>(ballObject);
    body.SetMass(1.0f);
    body.SetAngularDrag(4.0f);
    body.SetGravityScale(0.99f);
    CircleCollider2D& circle = b.Add<CircleCollider2D>(ballObject);
    circle.SetRadius(0.5f);
    PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
    material->Reset();
    material->SetName("Ball");
    b.AddAsset(*material);
    circle.SetMaterial(material->GetInstanceID());
    Ref<BallManager> ball = b.Script<BallManager>(ballObject);

    // The field and the storage the grounds wait in; ground 0 is placed by the stage.
    GameObject& fieldRoot = b.Make("FieldRoot", 0, 0);
    GameObject& storage = b.Make("Storage", 0, 0);
    GameObject& figure = b.Make("Figure", 0, 0);
    // The wind's area: a trigger over the whole field, switched on while a windy shot flies.
    GameObject& windZone = b.Make("WindZone", 0, 10.0f);
    BoxCollider2D& windArea = b.Area(windZone, kTagWind, 60.0f, 70.0f);
    windArea.SetEnabled(false);
    Ref<VeltoEngine::Behaviour> windBehaviour = SceneBuilder::Wrap<VeltoEngine::Behaviour>(windArea);

    // The grounds, each on its path terrain, parked in the storage until the stage places them.
    const GroundLook groundLook = MakeGroundLook(b);
    const std::vector<groundplans::GroundPlan>& plans = groundplans::PlayGroundPlans();
    if (const std::string fault = groundplans::PlansFault(plans); !fault.empty())
    {
        error = "The play scene's grounds cannot be built:\n" + fault;
        return false;
    }
    auto grounds = System::Array<Ref<GroundInfo>>::New((int64_t)plans.size());
    for (size_t i = 0; i < plans.size(); ++i)
        (*grounds)[(int64_t)i] = AddPlayGround(b, storage, (int)i, plans[i], groundLook);

    // Two sets of trajectory dots, hidden until an aim shows them.
    auto dots = [&](const char* name) {
        GameObject& set = b.Make(name, 0, 0);
        auto array = System::Array<Ref<PointInfo>>::New(kDotsPerSet);
        for (int i = 0; i < kDotsPerSet; ++i)
        {
            GameObject& d = b.Make("Dot", 0, 0, &set);
            SpriteRenderer& renderer = b.Draw(d, dot, 0.18f, 0.18f, 10);
            Ref<PointInfo> point = b.Script<PointInfo>(d);
            point->sprite = SceneBuilder::Wrap<VeltoEngine::SpriteRenderer>(renderer);
            (*array)[i] = point;
            d.SetSelfActiveFlag(false);
        }
        return array;
    };
    auto dotsA = dots("DotsA");
    auto dotsB = dots("DotsB");

    // Aiming's guides: the two cancel zones (animators in their idle state), the aim marks, the
    // cancel effect and the flag guide.
    GameObject& zoneA = b.Make("CancelZoneA", -6, 5);
    b.Add<Animator>(zoneA);
    GameObject& zoneB = b.Make("CancelZoneB", 6, 5);
    b.Add<Animator>(zoneB);
    GameObject& aimA = b.Make("AimMarkA", 0, 0);
    GameObject& aimB = b.Make("AimMarkB", 0, 0);
    GameObject& cancelEffect = b.Make("CancelEffect", 0, 0);
    GameObject& cancelAnchor = b.Make("CancelAnchor", 0, 0);
    GameObject& flag = b.Make("FlagGuide", 0, 0);
    SpriteRenderer& flagRenderer = b.Draw(flag, dark, 0.1f, 0.1f, 0);
    // Clear until an aim shows it: drawn dark, it stood as a stray dot over the home screen.
    flagRenderer.SetColor(ColorRGBA(0, 0, 0, 0));

    game->uiManager = ui;
    game->stageManager = stage;
    game->cloudManager = clouds;
    game->cameraMovementManager = cameraMove;
    game->playerManager = player;
    game->ballManager = ball;
    game->snapshot = snapshot;
    game->cameraTransform = SceneBuilder::Wrap<Transform>(*cameraObject.FindTransform());
    game->captureCamera = SceneBuilder::Wrap<VeltoEngine::Camera>(captureCamera);
    game->persistentPrefab = SceneBuilder::Wrap<VeltoEngine::GameObject>(persistent);
    // What the round plays on a hole and a failed shot: the hole's animation and the two label
    // animators (the white shutter is the play canvas's). Without them a hole or a failed shot
    // stops at a null reference.
    GameObject& holeObject = b.Make("HoleAnimation", 0, 0);
    Animation& holeAnimation = b.Add<Animation>(holeObject);
    holeAnimation.SetPlayAutomatically(false);
    game->holeAnimation = SceneBuilder::Wrap<VeltoEngine::Animation>(holeAnimation);
    // Both hole clips raise the new score half a second in, through the event relay beside them.
    b.Script<EventChecker>(holeObject)->uiManager = ui;
    auto holeClip = [&](const char* name) -> Ref<VeltoEngine::Object> {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        clip->SetName(name);
        clip->SetLegacy(true);
        FloatCurve range;
        range.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
        range.curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
        range.attribute = "m_Unbound";
        range.classID = 4;
        clip->GetFloatCurves().push_back(range);
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "ScoreTextEvent";
        clip->GetEvents().push_back(event);
        b.AddAsset(*clip);
        holeAnimation.GetAnimations().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        return SceneBuilder::Wrap<VeltoEngine::Object>(*clip);
    };
    game->holeClip = holeClip("Hole");
    game->specialHoleClip = holeClip("SpecialHole");
    game->labelAnimatorA = SceneBuilder::Wrap<VeltoEngine::Animator>(b.Add<Animator>(b.Make("LabelA", 0, 0)));
    game->labelAnimatorB = SceneBuilder::Wrap<VeltoEngine::Animator>(b.Add<Animator>(b.Make("LabelB", 0, 0)));

    ball->gameManager = game;
    ball->stageManager = stage;
    ball->uiManager = ui;
    ball->splatterManager = splatter;
    ball->dwarfManager = dwarf;
    ball->particleManager = particles;
    ball->failCheckMachine = fail;
    ball->ballTrail = trail;
    ball->holeEffect = holeEffect;
    ball->perfectEffect = perfectEffect;
    ball->coinSet = coinSet;
    ball->ballSprite = SceneBuilder::Wrap<VeltoEngine::SpriteRenderer>(ballRenderer);
    ball->ballBody = SceneBuilder::Wrap<VeltoEngine::Rigidbody2D>(body);
    ball->ballCollider = SceneBuilder::Wrap<VeltoEngine::Collider2D>(circle);
    ball->ballMaterial = SceneBuilder::Wrap<VeltoEngine::PhysicsMaterial2D>(*material);

    fail->gameManager = game;
    fail->stageManager = stage;
    fail->ballManager = ball;
    fail->ballTransform = SceneBuilder::Wrap<Transform>(*ballObject.FindTransform());
    fail->ballBody = ball->ballBody;

    putting->ballBody = ball->ballBody;
    putting->gameManager = game;
    putting->stageManager = stage;
    putting->ballManager = ball;
    putting->playerManager = player;
    putting->dwarfManager = dwarf;
    putting->cameraMovementManager = cameraMove;
    putting->failCheckMachine = fail;
    putting->ballTrail = trail;
    putting->snapshot = snapshot;
    putting->splatterSmall = SceneBuilder::Wrap<VeltoEngine::GameObject>(b.Make("SplatSmall", 0, 0));
    putting->splatterMedium = SceneBuilder::Wrap<VeltoEngine::GameObject>(b.Make("SplatMedium", 0, 0));
    putting->splatterLarge = SceneBuilder::Wrap<VeltoEngine::GameObject>(b.Make("SplatLarge", 0, 0));

    stage->gameManager = game;
    stage->uiManager = ui;
    stage->ballManager = ball;
    stage->playerManager = player;
    stage->cloudManager = clouds;
    stage->particleManager = particles;
    stage->cameraMovementManager = cameraMove;
    stage->windTutorialManager = windTutorial;
    stage->grounds = grounds;
    stage->fieldRoot = SceneBuilder::Wrap<VeltoEngine::GameObject>(fieldRoot);
    stage->storageRoot = SceneBuilder::Wrap<VeltoEngine::GameObject>(storage);
    stage->playerObject = SceneBuilder::Wrap<VeltoEngine::GameObject>(figure);
    // The figure's shared material: its colour hides the figure while the next field slides in.
    Velto::Material* figureMaterial = &b.SpriteMaterial("PlayerFigure");
    stage->playerMaterial = SceneBuilder::Wrap<VeltoEngine::Material>(*figureMaterial);
    player->playerMaterial = stage->playerMaterial;
    // The layer the stage sweeps aside between fields, and the two cloud materials it fades.
    stage->cloudLayer = SceneBuilder::Wrap<VeltoEngine::GameObject>(b.Make("CloudLayer", 0, 0))->get_transform();
    for (Ref<VeltoEngine::Material>* slot : {&stage->cloudMaterialA, &stage->cloudMaterialB})
    {
        Velto::Material* cloudMaterial = Velto::Material::CreateMaterial(nullptr, 0);
        cloudMaterial->SetName(slot == &stage->cloudMaterialA ? "CloudA" : "CloudB");
        b.AddAsset(*cloudMaterial);
        *slot = SceneBuilder::Wrap<VeltoEngine::Material>(*cloudMaterial);
    }
    stage->windZone = windBehaviour;

    aim->gameManager = game;
    aim->stageManager = stage;
    aim->puttingManager = putting;
    aim->cameraMovementManager = cameraMove;
    aim->uiManager = ui;
    aim->ballBody = ball->ballBody;
    aim->dotsA = dotsA;
    aim->dotsB = dotsB;
    aim->aimCamera = SceneBuilder::Wrap<VeltoEngine::Camera>(camera);
    aim->cancelAnchor = SceneBuilder::Wrap<Transform>(*cancelAnchor.FindTransform());
    aim->flagGuide = SceneBuilder::Wrap<VeltoEngine::SpriteRenderer>(flagRenderer);
    aim->zoneAnimatorA = SceneBuilder::Wrap<VeltoEngine::Animator>(*zoneA.QueryComponent<Animator>());
    aim->zoneAnimatorB = SceneBuilder::Wrap<VeltoEngine::Animator>(*zoneB.QueryComponent<Animator>());
    aim->aimObjectA = SceneBuilder::Wrap<VeltoEngine::GameObject>(aimA);
    aim->aimObjectB = SceneBuilder::Wrap<VeltoEngine::GameObject>(aimB);
    aim->cancelEffect = SceneBuilder::Wrap<VeltoEngine::GameObject>(cancelEffect);

    // The wind tutorial's spotlight: a dark veil with a round opening, turned so that the scale
    // the tutorial gives (s, 1, s) widens it on screen; hidden until the tutorial runs.
    GameObject& spotlightObject = b.Make("Spotlight", 0, 0);
    spotlightObject.FindTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(-kQuarterTurn, 0, 0)));
    spotlightObject.FindTransform()->SetLocalScale(Vector3f(40, 1, 40));
    GameObject& veil = b.Make("Veil", 0, 0, &spotlightObject);
    veil.FindTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(kQuarterTurn, 0, 0)));
    Sprite& veilSprite = b.MakePictureSprite("SpotlightVeil", 128, [](int x, int y, uint8_t* rgba) {
        const float dx = (x + 0.5f) / 128.0f - 0.5f, dy = (y + 0.5f) / 128.0f - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float alpha = std::clamp((r - 0.06f) / 0.01f, 0.0f, 1.0f);
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = uint8_t(alpha * 255.0f);
    });
    SpriteRenderer& veilRenderer = b.Draw(veil, veilSprite, 8.0f, 8.0f, 50);
    Velto::Material& spotlightMaterial = b.SpriteMaterial("Spotlight");
    veilRenderer.SetMaterial(spotlightMaterial.GetInstanceID(), 0);
    spotlightObject.SetSelfActiveFlag(false);
    windTutorial->gameManager = game;
    windTutorial->stageManager = stage;
    windTutorial->uiManager = ui;
    windTutorial->spotlightObject = SceneBuilder::Wrap<VeltoEngine::GameObject>(spotlightObject);
    windTutorial->spotlight = SceneBuilder::Wrap<Transform>(*spotlightObject.FindTransform());
    windTutorial->spotlightMaterial = SceneBuilder::Wrap<VeltoEngine::Material>(spotlightMaterial);

    // The weather and the effects.
    const WeatherContentKit weather{[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                                    [&](GameObject& go, uint8_t r, uint8_t g, uint8_t bl, bool disc, float w, float h, int order) {
                                        b.Draw(go, b.MakeSprite(go.GetName(), {r, g, bl}, disc), w, h, order);
                                    },
                                    [&](GameObject& go, int size, const std::function<void(int, int, uint8_t*)>& pixel, float w, float h,
                                        int order) { b.Draw(go, b.MakePictureSprite(go.GetName(), size, pixel), w, h, order); },
                                    [&](GameObject& go, const ParticleLook& look) -> ParticleSystem& { return AddDrawnParticles(b, go, look); },
                                    &cameraObject, [&](Object& asset) { b.AddAsset(asset); }};
    AddWeatherContent(weather, {clouds, stage, particles, splatter, trail, ball, holeEffect, perfectEffect, coinSet});
    // The costume wearing is stored after the round's manager: the later of two objects wakes
    // first, and the round applies the worn costume when it wakes.
    Ref<CostumeManager> costumes = Manager<CostumeManager>(b, "CostumeManager");
    AddCostumeWearing(b, costumes, {particles, ball, figureMaterial, costumeSprites});
    AddCharacterContent({[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                         [&](GameObject& go) { b.Script<CameraSize>(go); }, [&](Object& asset) { b.AddAsset(asset); },
                         [&](const char* name, characterrig::Colour c, bool disc) -> Sprite& { return b.SharedSprite(name, {c.r, c.g, c.b}, disc); },
                         [&](GameObject& go, Sprite& sprite, float w, float h, int order) { b.Draw(go, sprite, w, h, order); },
                         [&](GameObject& go) { return b.Script<EventChecker>(go); }},
                        {&cameraObject, &figure, &ballObject, cameraMove, player, dwarf, stage, ui});
    AddFigureLook(b, figure, costumes);

    // The UI canvas with its event system, wired to the screen controller; its shutter is the round's.
    CanvasSceneHooks canvasHooks = CanvasHooksOf(b);
    game->shutterImage = AddPlayCanvas(canvasHooks, ui);
    ui->gameManager = game;
    ui->stageManager = stage;
    ui->particleManager = particles;
    ui->playerManager = player;
    ui->snapshot = snapshot;
    AddStoreContent(b, ui, snapshot);
    AddResultLabels(b, ui);
    // The result labels' clocks, kept across scene loads (a root object), and the label slots:
    // one label in the middle or two, between the best score and the result's buttons.
    Ref<LabelManager> labels = Manager<LabelManager>(b, "LabelManager");
    labels->upperSlotPosition = VeltoEngine::Vector3(-kResultLabelPanelX, kResultLabelSlots[0] - kResultLabelPanelY, 0);
    labels->middleSlotPosition = VeltoEngine::Vector3(-kResultLabelPanelX, kResultLabelSlots[1] - kResultLabelPanelY, 0);
    labels->lowerSlotPosition = VeltoEngine::Vector3(-kResultLabelPanelX, kResultLabelSlots[2] - kResultLabelPanelY, 0);

    return true;
}
