// Two more effect scripts: the free-coin shower that bursts its coins, holds them, then flies them
// to the coin counter and tells the screen controller they arrived; and the animator-state
// behaviour that reveals a child of the animated object near the end of its state.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"

namespace Golf
{
struct UIManager;

struct fx_FreeCoinParticle : VeltoEngine::MonoBehaviour
{
    static constexpr float kStep = 0.03f;

    Ref<UIManager> screenUI;
    // The tutorial's screen controller, when the shower runs there; its coins-arrived flag is
    // its "coinRollStop" field.
    Ref<VeltoEngine::MonoBehaviour> tutorialUI;
    Ref<VeltoEngine::Transform> target;
    Ref<VeltoEngine::Transform> coinRoot;
    VeltoEngine::Vector2 minForce;
    VeltoEngine::Vector2 maxForce;
    float burstTime = 0.5f;
    float flySpeed = 100.0f;
    float holdTime = 0.3f;
    float speedFactor = 1.0f;
    Ref<System::Collections::Generic::List<Ref<VeltoEngine::Transform>>> coins;

    void Awake();
    void OnEnable();
    void ResetCoins();
    ManagedCoroutine IE_Collect();
};

struct fx_BoxOpen : VeltoEngine::StateMachineBehaviour
{
    static constexpr const char* kRevealedChild = "Opened";
    bool opened = false;

    void OnStateEnter(Ref<VeltoEngine::Animator> animator, VeltoEngine::AnimatorStateInfo info, int32_t layer);
    void OnStateUpdate(Ref<VeltoEngine::Animator> animator, VeltoEngine::AnimatorStateInfo info, int32_t layer);
};
} // namespace Golf
