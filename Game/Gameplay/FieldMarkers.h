// The small components of the play scene's field: a ground's points, a trajectory dot, a cloud,
// a fish, the holder of the result labels, the self-contained slingshot line, and the game's
// shared number sets.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Renderer/Renderer.h"
#include "UI/Core/Text.h"

namespace VeltoEngine
{
struct Collider2D;
struct LineRenderer;
}
namespace Golf
{
struct GameManager;

struct GroundInfo : VeltoEngine::MonoBehaviour
{
    int32_t index = 0;
    Ref<VeltoEngine::Transform> teePoint;
    Ref<VeltoEngine::Transform> startPoint;
    Ref<VeltoEngine::Transform> windPoint;
    // The turf's height under each dwarf while this ground is played; none: they stay where they are.
    Ref<System::Array<float>> dwarfHeights;
};

struct PointInfo : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::SpriteRenderer> sprite;
    VeltoEngine::Color baseColor = VeltoEngine::Color(1, 1, 1, 1);

    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
    ManagedCoroutine CoSetTrajectory();
};

struct CloudInfo : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> anchor;
    Ref<VeltoEngine::Component> effect;

    void Burst();
    ManagedCoroutine AutoSetActiveFalse();
};

struct FishInfo : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Animator> animator;

    void ResetPose();
    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
    void FireRestTrigger();
};

struct LabelInfo : VeltoEngine::MonoBehaviour
{
    static inline Ref<LabelInfo> instance;
    Ref<VeltoEngine::Transform> giftReadyLabel;
    Ref<VeltoEngine::Transform> giftTimerLabel;
    Ref<VeltoEngine::Transform> adReadyLabel;
    Ref<VeltoEngine::Transform> adRewardLabel;
    Ref<VeltoEngine::Transform> gachaLabel;
    Ref<VeltoEngine::Transform> rateLabel;
    Ref<VeltoEngine::Transform> rateThanksLabel;
    Ref<VeltoEngine::Transform> coinsNeededLabel;
    Ref<VeltoEngine::UI::Text> giftTimerText;
    Ref<VeltoEngine::UI::Text> adRewardText;
    Ref<VeltoEngine::UI::Text> coinsNeededText;

    void Awake() { instance = this; }
    void OnDestroy();
    void HideAll();
};

struct VXSlingShot : VeltoEngine::MonoBehaviour
{
    enum class SlingshotState : int32_t
    {
        Idle = 0,
        Pulling = 1,
        Settled = 2,
    };
    struct ReleasedHandler : System::MulticastDelegate {};

    Ref<GameManager> gameManager;
    SlingshotState state = SlingshotState::Idle;
    VeltoEngine::Vector2 force = VeltoEngine::Vector2(0, 0);
    Ref<VeltoEngine::LineRenderer> line;
    int32_t pointCount = 10;
    Ref<VeltoEngine::GameObject> origin;
    float forceScale = 1.0f;
    float maxPull = 3.0f;
    float minPull = 0.5f;
    VeltoEngine::Vector3 touchStart = VeltoEngine::Vector3(0, 0, 0);
    Ref<ReleasedHandler> Released;

    void Start();
    void Update();
    void ResetState() { state = SlingshotState::Idle; }
    VeltoEngine::Vector2 GetForce() { return force; }
    void AddReleased(Ref<ReleasedHandler> handler);
    void RemoveReleased(Ref<ReleasedHandler> handler);
    void SetReleasedHandler(Ref<ReleasedHandler> handler);
    void DrawLine();
    // The force of a pull from the press point to the pointer.
    static VeltoEngine::Vector2 PullForce(VeltoEngine::Vector2 pull, float minPull, float maxPull, float forceScale);
};

// The game's shared number sets; the code passes the numbers.
struct E : ManagedObject
{
    enum class UITYPE : int32_t
    {
        TITLE_MENU = 0, FIRST_PLAY = 1, TITLE_COMMON = 2, PLAY_HUD = 3, PLAY_HUD_TOP = 4, SCORE_PANEL = 5,
        BEST_SCORE = 6, NEW_BEST = 7, TITLE_A = 11, TITLE_B = 13, TITLE_C = 14, STORE_BUTTON = 15, STAGE_INFO = 16,
        MESSAGE_BALLOON = 19, TITLE_D = 20, EXTRA_LIFE_BUTTON = 22, RECORDING_MARK = 23, PRACTICE_RESULT = 24,
        PRACTICE_HUD = 25,
    };
    enum class POPUP_TYPE : int32_t
    {
        NONE = 8,
        AD_GOD = 12,
    };
    enum class SPLATTER_TYPE : int32_t
    {
        GROUND = 0,
        WATER = 1,
    };
    enum class WIND_DIRECTION_TYPE : int32_t
    {
        LEFT = 0,
        RIGHT = 1,
    };
};
} // namespace Golf
