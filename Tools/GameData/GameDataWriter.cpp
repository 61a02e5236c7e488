// The golf game's bundle. The scene's objects are made unwoken (no component's Awake runs here,
// scripts included) and written by their transfer functions; script components reference each
// other and the engine objects through their fields, which the transfer stores as references.
#include "Tools/GameData/GameDataWriter.h"

#include <map>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/LaterGameplay.h"
#include "Game/Gameplay/PuttingManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Screens/GameTables.h"
#include "Game/Screens/LaterScreens.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loading/ResourceManager.h"
#include "Tools/DataFolder/DataFolderWriter.h"
#include "Tools/SerializedFileWriter.h"
#include "Tools/GameData/PlayCanvasContent.h"
#include "Tools/GameData/ServiceManagersContent.h"
#include "Tools/GameData/ServicesContent.h"
#include "UI/UILibrary.h"
#include "Tools/GameData/WeatherContent.h"
#include "Tools/GameData/CostumeContent.h"
#include "Tools/GameData/CharacterContent.h"
#include "Tools/GameData/AudioContent.h"

using namespace GameLiterals;

namespace
{
constexpr int kTextureSize = 32;
constexpr int kDotsPerSet = 40;

const char* const kSceneTags[] = {kTagBall, kTagGround, kTagHole,  kTagOut,   kTagOutSecond, kTagWater,
                                  kTagZoneA, kTagZoneB, kTagBonus, kTagDebug, kTagWind};
int TagOf(const char* tag)
{
    for (int i = 0; i < int(sizeof(kSceneTags) / sizeof(kSceneTags[0])); ++i)
        if (std::string(kSceneTags[i]) == tag)
            return kFirstUserTag + i;
    return 0;
}

// The tables the game starts from; the user table is the only one written back.
struct TableText
{
    const char* name;
    const char* text;
};
const TableText kTables[] = {
    {kUserTable, "Key\tNote\tValue\nbest\tBest score\t0\ncoins\tCoins\t0\ngifts\tGifts\t0\n"
                 "giftReady\tGift time\t2026:1:1:0:0:0\nrating\tRating\tNotRated\ncostume\tWorn\t0\nowned\tOwned\t0"},
    {kBeginnerStageTable, "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n"
                          "5\t0\t100\t0\t0\t0\tfirst\t0\t0\t0\n1000\t0\t100\t0\t0\t0\trest\t0\t0\t0"},
    {kStageTable, "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n"
                  "5\t0\t100\t0\t0\t0\tfirst\t0\t0\t0\n1000\t0\t100\t0\t0\t0\trest\t0\t0\t0"},
    {kGroundTable, "Ground\tGroup\tWaterfall\n0\t0\t\n1\t0\t"},
    {kGiftTable, GiftTableText()},
    {kCostumeTable, CostumeTableText()},
    {kConditionTable, ConditionTableText()},
};

struct Colour8
{
    uint8_t r, g, b;
};

class SceneBuilder
{
public:
    SceneBuilder(int32_t spriteMaterialID, std::vector<Object*>& made) : m_Material(spriteMaterialID), m_Made(made) {}

    std::vector<GameObject*> objects;
    std::vector<Object*> assets;
    // Stored in the scene's file ahead of its objects, so each script component finds its script
    // read when its fields are.
    std::vector<Object*> scripts;

    GameObject& Make(const char* name, float x, float y, GameObject* parent = nullptr)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        go->SetSelfActiveFlag(true);
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AppendComponentNoMessages(transform);
        if (parent)
            transform->SetParent(parent->FindTransform(), SetParentMode::LocalPositionStays);
        transform->SetLocalPosition(Vector3f(x, y, 0));
        objects.push_back(go);
        m_Made.push_back(go);
        return *go;
    }
    template<class T>
    T& Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        component->Reset();
        go.AppendComponentNoMessages(component);
        return *component;
    }
    // A script component of class T, its instance answered.
    template<class T>
    Ref<T> Script(GameObject& go)
    {
        return Ref<T>(static_cast<T*>(ScriptOfClass(go, ManagedClassOf<T>()).GetInstance()));
    }
    MonoBehaviour& ScriptOfClass(GameObject& go, ManagedClass* klass)
    {
        MonoScript*& script = m_Scripts[klass];
        if (!script)
        {
            script = CreateMonoScriptForClass(klass);
            scripts.push_back(script);
            m_Made.push_back(script);
        }
        MonoBehaviour& behaviour = Add<MonoBehaviour>(go);
        behaviour.SetScript(PPtr<MonoScript>(script));
        return behaviour;
    }
    // An object made elsewhere, stored with the scene's objects.
    void Adopt(GameObject& go)
    {
        objects.push_back(&go);
        m_Made.push_back(&go);
    }
    template<class T>
    static Ref<T> Wrap(Object& object)
    {
        return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
    }

    void AddAsset(Object& asset)
    {
        assets.push_back(&asset);
        m_Made.push_back(&asset);
    }

    // A sprite of one colour: a square, or a disc on transparent, size units a side.
    Sprite& MakeSprite(const char* name, Colour8 colour, bool disc)
    {
        Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
        texture->Reset();
        texture->SetName(name);
        texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32);
        uint8_t* pixels = texture->GetTextureData()->GetData();
        const float radius = kTextureSize * 0.5f;
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x)
            {
                const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
                uint8_t* p = pixels + (size_t(y) * kTextureSize + size_t(x)) * 4;
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
                p[3] = !disc || dx * dx + dy * dy <= radius * radius ? 255 : 0;
            }
        AddAsset(*texture);
        Sprite* sprite = Object::Produce<Sprite>();
        sprite->SetName(name);
        const float size = float(kTextureSize);
        sprite->SetRect(Rectf(0, 0, size, size));
        sprite->SetPixelsToUnits(size);
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<Texture2D>(texture->GetInstanceID());
        rd.vertices = {SpriteVertex{Vector3f(-0.5f, -0.5f, 0), Vector2f(0, 0)},
                       SpriteVertex{Vector3f(0.5f, -0.5f, 0), Vector2f(1, 0)},
                       SpriteVertex{Vector3f(-0.5f, 0.5f, 0), Vector2f(0, 1)},
                       SpriteVertex{Vector3f(0.5f, 0.5f, 0), Vector2f(1, 1)}};
        rd.indices = {0, 2, 1, 2, 3, 1};
        rd.textureRect = Rectf(0, 0, size, size);
        rd.uvTransform = Vector4f(size, size * 0.5f, size, size * 0.5f);
        AddAsset(*sprite);
        return *sprite;
    }
    SpriteRenderer& Draw(GameObject& go, Sprite& sprite, float width, float height, int order)
    {
        go.FindTransform()->SetLocalScale(Vector3f(width, height, 1));
        SpriteRenderer& renderer = Add<SpriteRenderer>(go);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_Material, 0);
        renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
        renderer.SetSortingOrder(order);
        return renderer;
    }
    // A trigger box of the tag.
    void Area(GameObject& go, const char* tag, float width, float height)
    {
        go.SetTag(uint16_t(TagOf(tag)));
        BoxCollider2D& box = Add<BoxCollider2D>(go);
        box.SetSize(Vector2f(width, height));
        box.SetIsTrigger(true);
    }

private:
    int32_t m_Material;
    std::vector<Object*>& m_Made;
    std::map<ManagedClass*, MonoScript*> m_Scripts;
};

// A script object of a later game class on its own game object.
template<class T>
Ref<T> Manager(SceneBuilder& b, const char* name)
{
    return b.Script<T>(b.Make(name, 0, 0));
}

bool AddPlayScene(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t spriteMaterialID,
                  const std::vector<Object*>& managers, std::vector<Object*>& made, std::string& error)
{
    for (Object* manager : managers)
        if (manager->IsDerivedFrom<TagManager>())
        {
            TagManager& tags = *static_cast<TagManager*>(manager);
            tags.RegisterDefaultTagsAndLayers();
            for (int i = 0; i < int(sizeof(kSceneTags) / sizeof(kSceneTags[0])); ++i)
                tags.RegisterTag(kFirstUserTag + i, kSceneTags[i]);
        }
    SceneBuilder b(spriteMaterialID, made);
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

    // The sound manager comes first, so it is awake when the round starts the music.
    const AudioContentKit audio{[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                                [&](GameObject& go) { return b.Script<Golf::SoundManager>(go); }, [&](Object& asset) { b.AddAsset(asset); }};
    if (!AddAudioContent(audio, error))
        return false;

    Sprite& grass = b.MakeSprite("Grass", {70, 160, 60}, false);
    Sprite& dark = b.MakeSprite("Hole", {30, 30, 30}, false);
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
    b.Script<ProbabilityGotchaManager>(persistent);
    AddServiceManagersContent({[&](GameObject& go, ManagedClass* klass) { return b.ScriptOfClass(go, klass).GetInstance(); }},
                              b.Make("ServiceManagers", 0, 0));
    AddServicesContent({[&](GameObject& go, ManagedClass* klass) { return b.ScriptOfClass(go, klass).GetInstance(); }}, b.Make("Services", 0, 0));

    // The ball under its holder: a white disc with a body, a circle and a bouncy material.
    GameObject& holder = b.Make("BallHolder", 0, 0);
    GameObject& ballObject = b.Make("Ball", 0, 0, &holder);
    ballObject.SetTag(uint16_t(TagOf(kTagBall)));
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
    GameObject& windZone = b.Make("WindZone", 0, 0);
    windZone.SetTag(uint16_t(TagOf(kTagWind)));
    // The zone's switch until the wind zone has a component of its own: an inert behaviour.
    Ref<VeltoEngine::Behaviour> windBehaviour = SceneBuilder::Wrap<VeltoEngine::Behaviour>(b.Add<Animator>(windZone));

    auto ground = [&](int index, float holeX) {
        GameObject& root = b.Make(("Ground" + std::to_string(index)).c_str(), 0, 0, &storage);
        Ref<GroundInfo> info = b.Script<GroundInfo>(root);
        info->index = index;
        // The turf: a wide slab whose top is at y = -2.5, a gap at the hole.
        const float leftWidth = holeX - 0.5f + 10.0f;
        GameObject& left = b.Make("TurfLeft", -10.0f + leftWidth * 0.5f, -3.5f, &root);
        left.SetTag(uint16_t(TagOf(kTagGround)));
        b.Draw(left, grass, leftWidth, 2.0f, 1);
        EdgeCollider2D& leftEdge = b.Add<EdgeCollider2D>(left);
        const Vector2f leftTop[] = {Vector2f(-0.5f, 0.5f), Vector2f(0.5f, 0.5f)};
        leftEdge.SetPoints(leftTop, 2);
        GameObject& right = b.Make("TurfRight", holeX + 0.5f + 2.5f, -3.5f, &root);
        right.SetTag(uint16_t(TagOf(kTagGround)));
        b.Draw(right, grass, 5.0f, 2.0f, 1);
        b.Add<BoxCollider2D>(right).SetSize(Vector2f(1, 1));
        GameObject& cup = b.Make("Cup", holeX, -3.75f, &root);
        b.Draw(cup, dark, 1.0f, 1.5f, 0);
        GameObject& hole = b.Make("HoleArea", holeX, -3.9f, &root);
        b.Area(hole, kTagHole, 0.9f, 0.6f);
        GameObject& out = b.Make("OutArea", 0, -9.0f, &root);
        b.Area(out, kTagOut, 60.0f, 2.0f);
        GameObject& outSecond = b.Make("OutSecondArea", 14.0f, 0, &root);
        b.Area(outSecond, kTagOutSecond, 2.0f, 40.0f);
        info->teePoint = SceneBuilder::Wrap<Transform>(*b.Make("Tee", -5.0f, -2.3f, &root).FindTransform());
        info->startPoint = SceneBuilder::Wrap<Transform>(*b.Make("Start", -5.0f, -2.3f, &root).FindTransform());
        info->windPoint = SceneBuilder::Wrap<Transform>(*b.Make("WindPoint", 0.0f, 3.0f, &root).FindTransform());
        root.SetSelfActiveFlag(false);
        return info;
    };
    Ref<GroundInfo> ground0 = ground(0, 3.0f);
    Ref<GroundInfo> ground1 = ground(1, 5.0f);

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

    game->uiManager = ui;
    game->stageManager = stage;
    game->cloudManager = clouds;
    game->cameraMovementManager = cameraMove;
    game->playerManager = player;
    game->ballManager = ball;
    game->snapshot = snapshot;
    game->cameraTransform = SceneBuilder::Wrap<Transform>(*cameraObject.FindTransform());
    game->persistentPrefab = SceneBuilder::Wrap<VeltoEngine::GameObject>(persistent);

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
    auto grounds = System::Array<Ref<GroundInfo>>::New(2);
    (*grounds)[0] = ground0;
    (*grounds)[1] = ground1;
    stage->grounds = grounds;
    stage->fieldRoot = SceneBuilder::Wrap<VeltoEngine::GameObject>(fieldRoot);
    stage->storageRoot = SceneBuilder::Wrap<VeltoEngine::GameObject>(storage);
    stage->playerObject = SceneBuilder::Wrap<VeltoEngine::GameObject>(figure);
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

    // The weather and the effects.
    const WeatherContentKit weather{[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                                    [&](GameObject& go, uint8_t r, uint8_t g, uint8_t bl, bool disc, float w, float h, int order) {
                                        b.Draw(go, b.MakeSprite(go.GetName(), {r, g, bl}, disc), w, h, order);
                                    }};
    AddWeatherContent(weather, {clouds, stage, particles, splatter, trail, ball, holeEffect, perfectEffect, coinSet});
    AddCharacterContent({[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                         [&](GameObject& go) { b.Script<CameraSize>(go); }, [&](Object& asset) { b.AddAsset(asset); }},
                        {&cameraObject, &figure, &ballObject, cameraMove, player, dwarf, stage});

    // The UI canvas with its event system, wired to the screen controller.
    CanvasSceneHooks canvasHooks{[&](GameObject& go) { b.Adopt(go); },
                                 [&](GameObject& go, ManagedClass* klass) -> MonoBehaviour& { return b.ScriptOfClass(go, klass); },
                                 [&](const char* name, uint8_t r, uint8_t g, uint8_t bl) -> Sprite& { return b.MakeSprite(name, {r, g, bl}, false); },
                                 [&](Object& object) { made.push_back(&object); },
                                 [&](int32_t id, int32_t file, int64_t at) { scene.MapReference(id, file, at); }};
    AddPlayCanvas(canvasHooks, ui);
    ui->gameManager = game;
    ui->stageManager = stage;
    ui->particleManager = particles;
    ui->playerManager = player;
    ui->snapshot = snapshot;

    // The tables as text resources; the stage table enciphered, as a shipped table may be.
    ResourceManager* resources = nullptr;
    for (Object* manager : managers)
        if (manager->IsDerivedFrom<ResourceManager>())
            resources = static_cast<ResourceManager*>(manager);
    if (!resources)
    {
        error = "no resource manager to list the tables in";
        return false;
    }
    for (const TableText& table : kTables)
    {
        TextAsset* asset = Object::Produce<TextAsset>();
        asset->Reset();
        asset->SetName(table.name);
        std::string bytes = table.text;
        if (std::string(table.name) == kStageTable)
        {
            const auto body = WBSecurityCipher::EncryptBody(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                            bytes.size(), kGameDataTableKey);
            if (!body)
            {
                error = "cannot encipher the stage table";
                return false;
            }
            bytes.assign(reinterpret_cast<const char*>(WBSecurityCipher::kMarker), 4);
            bytes.append(reinterpret_cast<const char*>(body->data()), body->size());
        }
        asset->SetScriptText(EngineString(bytes.data(), bytes.size()));
        b.AddAsset(*asset);
        const std::string path = std::string(kResourcePathPrefix) + table.name;
        std::string lower;
        for (char c : path)
            lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        resources->AddResource(EngineString(lower.c_str()), PPtr<Object>(asset->GetInstanceID()));
    }

    PreloadData* preload = Object::Produce<PreloadData>();
    preload->SetName("");
    int64_t assetLocal = 2;
    for (Object* asset : b.assets)
    {
        preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
        scene.MapReference(asset->GetInstanceID(), 2, assetLocal);
        shared.AddObject(assetLocal++, *asset);
    }
    made.push_back(preload);
    shared.AddObject(1, *preload);
    for (Object* script : b.scripts)
        scene.AddObject(local++, *script);
    for (GameObject* go : b.objects)
    {
        scene.AddObject(local++, *go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            scene.AddObject(local++, go->GetComponentAtIndex(i));
    }
    return true;
}
} // namespace

bool WriteGameBundle(const std::string& bundleFolder, std::string& error)
{
    SetAudioBundleFolder(bundleFolder);
    DataFolderOptions options;
    options.bundleIdentifier = "com.velto.golf";
    options.extraInfo = std::string(kTableKeySetting) + " = " + kGameDataTableKey + "\n";
    options.scriptImages = {kUIImageName, kGameImage};
    options.scenes = {std::string("Levels/") + kPlayScene + ".scene"};
    // Producing the managers to write makes the new scripting manager the current one; the scene's
    // script components need the awake one, whose images hold their classes.
    GameManager* scripting = GetManagerByIndexPtr(kMonoManagerSlot);
    options.sceneWriter = [scripting](SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared,
                                      int32_t spriteMaterialID, const std::vector<Object*>& managers,
                                      std::vector<Object*>& made, std::string& error) {
        SetManagerPtrByIndex(kMonoManagerSlot, scripting);
        return AddPlayScene(scene, local, shared, spriteMaterialID, managers, made, error);
    };
    return WriteMinimalDataFolder(bundleFolder, options, error);
}
