// The map scene: a test bench that lays the scene's grounds out in a row, 20 units apart,
// shuffled or in a typed order, and lets the tester shoot the ball through them with a mouse
// drag. Wind and the dots' cut-off are test settings kept in the preferences; a small GUI panel
// and a few keys change them. The stage manager survives the reload that ends every course.
#pragma once

#include "Game/Gameplay/BallTagCache.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
struct GameManager;
struct GroundInfo;
struct Ball_Lenth;

struct MapStageManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<MapStageManager> instance;
    Ref<VeltoEngine::GameObject> fieldsRoot;
    // The wind area's trigger collider (a box in the scene).
    Ref<VeltoEngine::Collider2D> windZone;
    bool shotReady = false;
    bool shotFlying = false;
    int32_t windLevel = 0;
    bool windOn = false;
    Ref<ManagedString> windDirectionText;
    Ref<System::Array<Ref<GroundInfo>>> grounds;
    Ref<ManagedString> courseText;
    Ref<ManagedString> defaultCourseText;
    float cutRadius = 2.0f;
    bool randomMode = false;
    VeltoEngine::Vector3 startPosition = VeltoEngine::Vector3(0, 0, 0);
    int32_t courseLength = 0;
    int32_t fieldIndex = 0;
    Ref<System::Array<Ref<ManagedString>>> courseEntries;

    MapStageManager();
    void Awake();
    void Update();
    void OnGUI();
    void Init();
    void NextField();
    ManagedCoroutine NextFieldRandomMap();
    ManagedCoroutine NextFieldSelectMap();
    void EndCourse();
    void DisableWindZone();
    bool IsAwayFromStart(VeltoEngine::Vector3 point);
    void ChangeWindLevel(bool up);
    void ToggleWindDirection();

private:
    // The ground whose index is the course entry, none when no ground has it.
    Ref<GroundInfo> GroundOfEntry(int32_t entry);
    // The ground being played: by position in random mode, by the course entry when typed.
    Ref<GroundInfo> CurrentGround();
    ManagedCoroutine NextFieldOf(bool random);
    void PutBallOn(Ref<GroundInfo> ground);
};

struct MapBallManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<MapBallManager> instance;
    Ref<GameManager> gameManager;
    Ref<Ball_Lenth> ballTrail;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<VeltoEngine::Collider2D> ballCollider;
    Ref<VeltoEngine::PhysicsMaterial2D> ballMaterial;
    bool inSurfaceZone1 = false;
    bool inSurfaceZone2 = false;

    void Awake() { instance = this; }
    void OnDestroy();
    void OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision);
    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
    void OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other);
    void OnTriggerExit2D(Ref<VeltoEngine::Collider2D> other);
    ManagedCoroutine BallVelocityCheck();

    BallTagCache tagCache;

private:
    void EnterZone(bool& inside, float bounciness, float angularDrag);
};

struct MapTrajectoryManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Camera> aimCamera;
    Ref<System::Array<Ref<VeltoEngine::GameObject>>> dots;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<Ball_Lenth> ballTrail;
    Ref<MapBallManager> mapBall;
    VeltoEngine::Vector3 dragStart = VeltoEngine::Vector3(0, 0, 0);
    bool dragging = false;
    float power = 3.0f;
    VeltoEngine::Vector3 dragCurrent = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 pointer = VeltoEngine::Vector3(0, 0, 0);
    bool dotsCut = false;
    // The press began over the panel or a button: its release is not a shot.
    bool pressOnUi = false;

    void Update();
    void DrawDots(VeltoEngine::Vector3 origin, VeltoEngine::Vector2 v);
    void HideDots();
};

struct Starter : VeltoEngine::MonoBehaviour
{
    void Start();
};
} // namespace Golf
