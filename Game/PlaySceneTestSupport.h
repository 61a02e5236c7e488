// Game tests: the play scene's managers on their own objects, wired as the scene wires them, over
// a ball with a real 2D body, collider and material, tags for the contacts, and two grounds.
#pragma once

#include "Game/GameTestSupport.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/CharacterTestSupport.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/WindTutorial.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/PuttingManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Gameplay/WeatherTestSupport.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/Snapshot.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/PlayCanvasTestSupport.h"
#include "Game/Screens/SnapshotCanvas.h"
#include "Game/Screens/WBManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

namespace GameTesting
{
using namespace Golf;
// The order matters: SetUp registers entry i as tag number kFirstUserTag + i, and Area takes an
// index into this list. The ball's tag has to stay first because SetUp gives the ball
// kFirstUserTag + 0. Index 5, for example, is the water tag, so a new tag belongs at the end,
// where it shifts no other.
inline const char* const kSceneTags[] = {GameLiterals::kTagBall,  GameLiterals::kTagGround, GameLiterals::kTagHole,
                                         GameLiterals::kTagOut,   GameLiterals::kTagOutSecond, GameLiterals::kTagWater,
                                         GameLiterals::kTagZoneA, GameLiterals::kTagZoneB, GameLiterals::kTagBonus,
                                         GameLiterals::kTagDebug, GameLiterals::kTagWind};

// A derived fixture calls this SetUp before its own work and this TearDown after it, as the
// managers and the engine's settings must exist for as long as the derived fixture uses them.
class PlaySceneTest : public GameTest
{
protected:
    template<class T>
    T* Wrap(Object& object)
    {
        // The cast is unchecked: T has to be the script class that matches the native object, such
        // as VeltoEngine::Rigidbody2D for a ::Rigidbody2D.
        return static_cast<T*>(GetScriptingObject(&object));
    }

    void SetUp() override
    {
        GameTest::SetUp();
        // The 2D classes are linked before the body and the circle are added by class ID further
        // down.
        LinkPhysics2DClasses();
        m_Settings = Object::Produce<Physics2DSettings>();
        m_Settings->Reset();
        // The slot takes a plain pointer and the fixture stays the owner, so TearDown both empties
        // the slot and deletes the object.
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, m_Settings);
        m_Tags = Object::Produce<TagManager>();
        m_Tags->RegisterDefaultTagsAndLayers();
        // The scene's tags follow the default ones, and all are registered before the ball or an
        // area is given its number.
        for (int i = 0; i < (int)(sizeof(kSceneTags) / sizeof(kSceneTags[0])); ++i)
            m_Tags->RegisterTag(kFirstUserTag + i, kSceneTags[i]);
        SetManagerPtrByIndex(kTagManagerSlot, m_Tags);
        // A static flag outlives the test, so TearDown sets it back to true.
        Golf::GameManager::firstRun = false;

        // Every manager here is made before any is wired, because the references run in circles:
        // the game holds the ball manager, which holds the game. The ball manager itself comes a
        // little later, as it sits on an object with physics components.
        game = Make<Golf::GameManager>("Game");
        ui = Make<UIManager>("UI");
        stage = Make<StageManager>("Stage");
        clouds = Make<CloudManager>("Clouds");
        camera = Make<CameraMovementManager>("CameraMove");
        player = Make<PlayerManager>("Player");
        dwarf = Make<DwarfManager>("Dwarf");
        particles = Make<ParticleManager>("Particles");
        splatter = Make<SplatterManager>("Splatter");
        trail = Make<Ball_Lenth>("Trail");
        holeEffect = Make<fx_Effect>("HoleEffect");
        perfectEffect = Make<fx_Effect>("PerfectEffect");
        coinSet = Make<fx_CoinSet>("Coins");
        fail = Make<FailCheckMachine>("Fail");
        snapshot = Make<Snapshot>("Snapshot");
        putting = Make<PuttingManager>("Putting");
        aim = Make<TrajectoryManager>("Aim");
        windTutorial = Make<WindTutorialManager>("WindTutorial");

        // The ball under its holder, with a body, a circle and a material.
        ::GameObject& holder = MakeGameObject("BallHolder");
        ::GameObject& ballObject = MakeGameObject("Ball");
        ballObject.GetTransform().SetParent(&holder.GetTransform());
        // Offset 0 is the first entry of kSceneTags, the ball's tag.
        ballObject.SetTag(kFirstUserTag + 0);
        ::Rigidbody2D& body = *static_cast<::Rigidbody2D*>(::GameObject::AddComponentByClassID(ballObject, ::Rigidbody2D::kClassID, nullptr));
        ::CircleCollider2D& circle = *static_cast<::CircleCollider2D*>(::GameObject::AddComponentByClassID(ballObject, ::CircleCollider2D::kClassID, nullptr));
        ::PhysicsMaterial2D* material = Object::Produce<::PhysicsMaterial2D>();
        // The material is an asset and not a component, so destroying the ball would not take it
        // along; it is tracked by itself.
        Track(*material);
        Ref<VeltoEngine::GameObject> ballScript = Wrap<VeltoEngine::GameObject>(ballObject);
        // The body and the circle are native components added by class ID, while the ball manager
        // is a script class and is added through the object's script wrapper.
        ball = ballScript->AddComponent<BallManager>();
        // This reference is copied into the fail check, the putting manager and the trajectory
        // manager below, so it must be set before they are wired. All four then act on the same
        // body.
        ball->ballBody = Wrap<VeltoEngine::Rigidbody2D>(body);
        ball->ballCollider = Wrap<VeltoEngine::Collider2D>(circle);
        ball->ballMaterial = Wrap<VeltoEngine::PhysicsMaterial2D>(*material);

        game->uiManager = ui;
        game->stageManager = stage;
        game->cloudManager = clouds;
        game->cameraMovementManager = camera;
        game->playerManager = player;
        game->ballManager = ball;
        game->snapshot = snapshot;
        game->cameraTransform = MakeObject("MainCamera")->get_transform();
        // Some code reaches the game through this static and not through a field, the costume
        // pop-up's close button among it. TearDown clears it again.
        Golf::GameManager::instance = game;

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

        fail->gameManager = game;
        fail->stageManager = stage;
        fail->ballManager = ball;
        fail->ballTransform = ball->get_transform();
        fail->ballBody = ball->ballBody;

        putting->ballBody = ball->ballBody;
        putting->gameManager = game;
        putting->stageManager = stage;
        putting->ballManager = ball;
        putting->playerManager = player;
        putting->dwarfManager = dwarf;
        putting->cameraMovementManager = camera;
        putting->failCheckMachine = fail;
        putting->ballTrail = trail;
        putting->snapshot = snapshot;
        putting->splatterSmall = MakeObject("SplatSmall");
        putting->splatterMedium = MakeObject("SplatMedium");
        putting->splatterLarge = MakeObject("SplatLarge");

        stage->gameManager = game;
        stage->uiManager = ui;
        stage->ballManager = ball;
        stage->playerManager = player;
        stage->cloudManager = clouds;
        stage->particleManager = particles;
        stage->cameraMovementManager = camera;
        stage->windTutorialManager = windTutorial;
        stage->fieldRoot = MakeObject("FieldRoot");
        stage->storageRoot = MakeObject("Storage");
        stage->playerObject = MakeObject("Figure");
        // The wind zone is a second CloudManager on its own object, apart from the one in clouds;
        // tests reach it through the stage.
        stage->windZone = Make<CloudManager>("WindZone");

        windTutorial->gameManager = game;
        windTutorial->stageManager = stage;
        windTutorial->uiManager = ui;
        windTutorial->spotlightObject = MakeObject("Spotlight");
        // The spotlight starts inactive. Its transform can still be taken on the next line, since
        // an inactive object keeps its components.
        windTutorial->spotlightObject->SetActive(false);
        windTutorial->spotlight = windTutorial->spotlightObject->get_transform();
        ::Velto::Material* spotlightMaterial = Object::Produce<::Velto::Material>();
        spotlightMaterial->Reset();
        Track(*spotlightMaterial);
        windTutorial->spotlightMaterial = Wrap<VeltoEngine::Material>(*spotlightMaterial);

        aim->gameManager = game;
        aim->stageManager = stage;
        aim->puttingManager = putting;
        aim->cameraMovementManager = camera;
        aim->uiManager = ui;
        aim->ballBody = ball->ballBody;
        // Empty arrays and not null ones: a loop over the dots then runs zero times, and asking
        // for the length needs no null check.
        aim->dotsA = System::Array<Ref<PointInfo>>::New(0);
        aim->dotsB = System::Array<Ref<PointInfo>>::New(0);
        TrajectoryManager::instance = aim;

        // The screen controller on its canvas.
        TestCanvasMaker canvasMaker(m_Objects);
        // The canvas has to be built before the steps below, which take the parent of the pause
        // panel as the canvas root and hang the snapshot's picture there. The builder's return
        // value is the shutter image, which the game keeps.
        game->shutterImage = PlayCanvas::Build(canvasMaker, ui);
        ui->gameManager = game;
        ui->stageManager = stage;
        ui->particleManager = particles;
        ui->playerManager = player;
        ui->snapshot = snapshot;
        // The snapshot's picture and the costume pop-up on the canvas.
        Ref<VeltoEngine::Transform> canvasRoot = ui->pausePanel->get_transform()->get_parent();
        SnapshotCanvas::Build(canvasMaker, canvasRoot->get_gameObject(), ui, snapshot,
                              [](const Ref<VeltoEngine::GameObject>& go) { return go->AddComponent<VeltoEngine::UI::RawImage>(); });
        costumePopup = Make<CostumeGetPopup>("CostumeGetPopup");
        // Awake registers the pop-up as Instance, without which the static Show would only log an
        // error.
        costumePopup->Awake();
        // ShowNow uses popupPanel without a null check, so this reference must be set. The
        // animator, texts, image and particle root stay null, which the pop-up tolerates, and
        // SetCostume still records its call. The panel is looked up by name directly under the
        // canvas root, while the pop-up component sits on an object of its own.
        costumePopup->popupPanel = Ref<VeltoEngine::Component>(canvasRoot->Find(ManagedStringNew("CostumeGetPanel")).Get());

        // The helper makes its objects through the first callback and hands over loose ones
        // through the second, so both kinds end up in the fixture's Track. The nullptr ends the
        // variable list of component names.
        CharacterDress characters{[this](const char* name, const char* component) -> ::GameObject& {
                                      ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
                                      Track(go);
                                      return go;
                                  },
                                  [this](Object& object) { Track(object); }};
        // The camera comes first because both the camera movement and the dwarfs are given it.
        playCamera = characters.Camera();
        characters.CameraMovement(camera, playCamera, ball->get_transform());
        characters.Player(player);
        characters.Dwarfs(dwarf, playCamera, stage, camera, ball->get_transform(), ball->ballBody);

        WeatherDress dress{[this](const char* name, const char* component) -> ::GameObject& {
            ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
            Track(go);
            return go;
        }};
        dress.Clouds(clouds, stage);
        dress.Splatter(splatter);
        dress.Particles(particles);
        dress.Effects(trail, ball, holeEffect, perfectEffect, coinSet);
    }

    void TearDown() override
    {
        // The statics are cleared first, so none of them still refers to this test's objects when
        // the next test starts. A live pop-up left in Instance would make the next pop-up's Awake
        // destroy its own object.
        Golf::GameManager::instance = nullptr;
        TrajectoryManager::instance = nullptr;
        CostumeGetPopup::Instance = nullptr;
        Golf::GameManager::firstRun = true;
        GameTest::TearDown();
        // The slots are emptied only after the base class has cleaned up, so the settings and tags
        // are still there while the test's objects go. They are emptied before the deletes so that
        // no slot points at freed memory.
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, nullptr);
        SetManagerPtrByIndex(kTagManagerSlot, nullptr);
        DeleteObject(m_Settings);
        DeleteObject(m_Tags);
    }

    // A trigger area with a tag, as the ball meets it.
    Ref<VeltoEngine::Collider2D> Area(const char* name, int tagIndex)
    {
        ::GameObject& object = MakeGameObject(name);
        // A negative index leaves the area untagged. Other values must lie within kSceneTags, 0 to
        // 10; Area("Pond", 5) gives a water area.
        if (tagIndex >= 0)
            object.SetTag(kFirstUserTag + tagIndex);
        ::CircleCollider2D& circle =
            *static_cast<::CircleCollider2D*>(::GameObject::AddComponentByClassID(object, ::CircleCollider2D::kClassID, nullptr));
        // A trigger reports contact but does not push the ball back as a solid circle would.
        circle.SetIsTrigger(true);
        return Wrap<VeltoEngine::Collider2D>(circle);
    }
    // A ground the stage can place: its points at the ground's own origin plus an offset.
    Ref<GroundInfo> Ground(int32_t index)
    {
        Ref<GroundInfo> ground = Make<GroundInfo>(("Ground" + std::to_string(index)).c_str());
        ground->index = index;
        // The loop runs over the addresses of the three fields, so each gets a child of its own. A
        // test can move one point without the others, and moving the ground carries all three
        // along.
        for (Ref<VeltoEngine::Transform>* point : {&ground->teePoint, &ground->startPoint, &ground->windPoint})
        {
            Ref<VeltoEngine::Transform> child = MakeObject("Point")->get_transform();
            child->set_parent(ground->get_transform());
            *point = child;
        }
        return ground;
    }
    // A missing key reads as 0, so a test cannot tell it from a stored 0 by this call.
    int32_t Pref(const char* key) { return VeltoEngine::PlayerPrefs::GetInt(ManagedStringNew(key), 0); }
    void SetPref(const char* key, int32_t value) { VeltoEngine::PlayerPrefs::SetInt(ManagedStringNew(key), value); }

    // Both are plain pointers made in SetUp and deleted in TearDown, after their manager slots
    // have been emptied.
    Physics2DSettings* m_Settings = nullptr;
    TagManager* m_Tags = nullptr;
    Ref<Golf::GameManager> game;
    Ref<UIManager> ui;
    Ref<StageManager> stage;
    Ref<CloudManager> clouds;
    Ref<CameraMovementManager> camera;
    Ref<VeltoEngine::Camera> playCamera;
    Ref<PlayerManager> player;
    Ref<DwarfManager> dwarf;
    Ref<ParticleManager> particles;
    Ref<SplatterManager> splatter;
    Ref<Ball_Lenth> trail;
    Ref<fx_Effect> holeEffect;
    Ref<fx_Effect> perfectEffect;
    Ref<fx_CoinSet> coinSet;
    Ref<FailCheckMachine> fail;
    Ref<Snapshot> snapshot;
    Ref<CostumeGetPopup> costumePopup;
    Ref<PuttingManager> putting;
    Ref<TrajectoryManager> aim;
    Ref<WindTutorialManager> windTutorial;
    Ref<BallManager> ball;
};
} // namespace GameTesting
