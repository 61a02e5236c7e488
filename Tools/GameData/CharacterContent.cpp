#include "Tools/GameData/CharacterContent.h"

#include <iterator>
#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Tools/GameData/TriggerController.h"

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
AnimatorController& TriggerController(const CharacterContentKit& kit, const char* name, const std::vector<const char*>& states,
                                      size_t firstTriggered)
{
    AnimatorController& controller = MakeTriggerController(name, states, firstTriggered);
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
