#include "Tools/GameData/CharacterContent.h"

#include <iterator>
#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace
{
template<class T>
T& Add(GameObject& go)
{
    T* component = Object::Produce<T>();
    component->Reset();
    go.AppendComponentNoMessages(component);
    return *component;
}
template<class T>
Ref<T> Wrap(Object& object)
{
    return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
}
// A controller of one layer whose states have no motion: state 0 is the default, and each trigger
// (a state's own name) leads to its state from any state.
AnimatorController& TriggerController(const CharacterContentKit& kit, const char* name, const std::vector<const char*>& states,
                                      size_t firstTriggered)
{
    using namespace movarin;
    AnimatorController& controller = *Object::Produce<AnimatorController>();
    controller.Reset();
    controller.SetName(name);
    controller.GetOrCreateControllerConstant(16384);
    animsamples::ControllerBuilder b(controller.GetAllocator());
    std::vector<StateConstant*> stateConstants;
    std::vector<TransitionConstant*> anyState;
    std::vector<const char*> triggers;
    for (size_t i = 0; i < states.size(); ++i)
    {
        stateConstants.push_back(b.State({states[i], {nullptr}, {}}));
        if (i >= firstTriggered)
        {
            anyState.push_back(b.Transition(uint32_t(i), {b.Condition(kConditionBoolTrue, states[i])}, 0.1f));
            triggers.push_back(states[i]);
        }
    }
    StateMachineConstant* machine = b.StateMachine(stateConstants, 1, anyState);
    machine->m_DefaultState = 0;
    ControllerConstant* built = b.Controller({b.Layer(0, 0, 1.0f)}, {machine});
    // The triggers, all unset at start.
    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    values->m_Count = uint32_t(triggers.size());
    values->m_ValueArray.Set(b.Array<ValueConstant>(values->m_Count));
    for (uint32_t i = 0; i < values->m_Count; ++i)
        values->m_ValueArray[i] = ValueConstant{StringToHash(triggers[i]), 0, kTriggerValue, i};
    ValueArray* defaults = b.New<ValueArray>();
    defaults->m_BoolCount = values->m_Count;
    defaults->m_BoolValues.Set(b.Array<bool>(values->m_Count));
    for (uint32_t i = 0; i < values->m_Count; ++i)
        defaults->m_BoolValues[i] = false;
    built->m_Values.Set(values);
    built->m_DefaultValues.Set(defaults);
    ControllerConstant& constant = *controller.GetControllerConstant();
    constant.m_LayerCount = built->m_LayerCount;
    constant.m_LayerArray.Set(built->m_LayerArray.Get());
    constant.m_StateMachineCount = built->m_StateMachineCount;
    constant.m_StateMachineArray.Set(built->m_StateMachineArray.Get());
    constant.m_Values.Set(built->m_Values.Get());
    constant.m_DefaultValues.Set(built->m_DefaultValues.Get());
    for (const char* state : states)
    {
        controller.GetTOS()[StringToHash(state)] = state;
        const std::string path = std::string("Base Layer.") + state;
        controller.GetTOS()[StringToHash(path.c_str())] = path.c_str();
    }
    kit.addAsset(controller);
    return controller;
}
} // namespace

void AddCharacterContent(const CharacterContentKit& kit, const CharacterScripts& s)
{
    using namespace Golf;
    GameObject& cameraObject = *s.cameraObject;
    // The play camera is the main camera (tag 5, "MainCamera"), which the camera size script sizes.
    cameraObject.SetTag(5);
    kit.addCameraSize(cameraObject);
    Ref<VeltoEngine::Camera> camera = Wrap<VeltoEngine::Camera>(*cameraObject.QueryComponent<Camera>());
    Ref<VeltoEngine::Transform> ball = Wrap<VeltoEngine::Transform>(*s.ball->FindTransform());

    s.cameraMovement->mainCamera = camera;
    s.cameraMovement->ballTransform = ball;

    const std::vector<const char*> figureStates(std::begin(GameLiterals::kPlayerTriggers), std::end(GameLiterals::kPlayerTriggers));
    AnimatorController& figureController = TriggerController(kit, "Figure", figureStates, 0);
    Animator& figureAnimator = Add<Animator>(*s.figure);
    figureAnimator.SetRuntimeAnimatorController(&figureController);
    s.player->playerAnimator = Wrap<VeltoEngine::Animator>(figureAnimator);
    AnimatorController& dwarfController =
        TriggerController(kit, "Dwarf", {"Idle", GameLiterals::kDwarfShout, GameLiterals::kDwarfCheerA, GameLiterals::kDwarfCheerB}, 1);

    s.dwarf->mainCamera = camera;
    s.dwarf->stageManager = s.stage;
    s.dwarf->cameraMovementManager = s.cameraMovement;
    s.dwarf->ballTransform = ball;
    s.dwarf->ballBody = Wrap<VeltoEngine::Rigidbody2D>(*s.ball->QueryComponent<Rigidbody2D>());
    GameObject& shout = kit.make("DwarfShout", 0, 0, nullptr);
    Animator& shoutAnimator = Add<Animator>(shout);
    shoutAnimator.SetRuntimeAnimatorController(&dwarfController);
    s.dwarf->shoutAnimator = Wrap<VeltoEngine::Animator>(shoutAnimator);
    shout.SetSelfActiveFlag(false);
    s.dwarf->shoutObject = Wrap<VeltoEngine::GameObject>(shout);
    s.dwarf->dwarfAnimators = System::Array<Ref<VeltoEngine::Animator>>::New(4);
    const char* names[4] = {"Dwarf0", "Dwarf1", "Dwarf2", "Dwarf3"};
    for (int i = 0; i < 4; ++i)
    {
        Animator& animator = Add<Animator>(kit.make(names[i], -7.0f + 1.2f * i, -3.0f, nullptr));
        animator.SetRuntimeAnimatorController(&dwarfController);
        (*s.dwarf->dwarfAnimators)[i] = Wrap<VeltoEngine::Animator>(animator);
    }
}
