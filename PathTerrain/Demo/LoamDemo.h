// Path terrain demo components: endless ground around a followed object and the camera that
// runs along it, point insertion where the player clicks, and objects meeting terrain ground (a
// blob shadow, a tossed object that sticks where it lands, rolling tumbleweeds and their spawner).
#pragma once

#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"

struct InfiniteTerrain : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::GameObject> followTarget;
    int32_t sectionCount = 10;
    float sectionWidth = 1;
    float minHeight = 2;
    float maxHeight = 10;
    float maxStep = 4;
    float cliffChance = 0.1f;
    Ref<Loam2DT_PathTerrain> terrain;
    Ref<System::Collections::Generic::List<float>> heights;
    Ref<System::Collections::Generic::List<float>> secondHeights;
    int32_t centerSection = 0;

    void Start() { Initialise(); }
    void Update() { Tick(); }
    void Initialise();
    void Tick();
    void AddSectionRight();
    void AddSectionLeft();
    float NextHeightRight();
    float NextHeightLeft();
    void Rebuild();
};

struct InfiniteTerrainCamera : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::GameObject> followTarget;
    float leadLimit = 0;
    float viewWidth = 0;
    float cameraX = 0;

    void Start() { Initialise(); }
    void Update() { Tick(); }
    void Initialise();
    void Tick();
    static VeltoEngine::Vector2 GetViewSize(float distance);
    float GetSpeed();
};

struct ProceduralInsert : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kButton = "Fire1";
    Ref<Loam2DT_PathTerrain> terrain;

    void Update() { Tick(); }
    void Tick();
};

struct BlobShadow : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::GameObject> target;
    VeltoEngine::Vector3 offset{0, 0, 0};
    float maxDistance = 5;
    float maxScale = 1.5f;
    bool fadeWithDistance = true;
    bool use3DPhysics = false;
    Ref<VeltoEngine::Renderer> shadowRenderer;
    Ref<VeltoEngine::Collider> targetCollider;
    Ref<VeltoEngine::Collider2D> targetCollider2D;

    void Awake();
    void Start();
    void Update();
    // Turns the shadow to lie along a surface of normal n.
    static void AlignToSurface(Ref<VeltoEngine::Transform> transform, VeltoEngine::Vector3 normal);
    void ApplyStrength(float r);
};

struct Toss : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kButton = "Fire1";
    static constexpr const char* kThrowTrigger = "Throw";
    static constexpr const char* kLandTrigger = "Land";

    VeltoEngine::Vector3 pressPosition{0, 0, 0};
    Ref<VeltoEngine::Animator> animator;
    Ref<VeltoEngine::GameObject> visual;
    bool dragThrow = false;
    Ref<VeltoEngine::Rigidbody2D> rigidBody;

    void Start();
    void Update();
    void OnCollisionEnter2D(Ref<VeltoEngine::Collision2D> collision);
    // The force a drag from the press position to the mouse position throws with.
    VeltoEngine::Vector2 DragForce(VeltoEngine::Vector3 mouse) const;
};

struct TumbleweedMotion : VeltoEngine::MonoBehaviour
{
    float push = 40;
    Ref<VeltoEngine::Rigidbody> rigidBody;

    void Start();
    void FixedUpdate();
};

struct TumbleweedSpawner : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Object> prefab;
    float timer = 0;

    void Update();
};
