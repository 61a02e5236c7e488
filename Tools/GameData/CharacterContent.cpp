#include "Tools/GameData/CharacterContent.h"

#include "Game/GameLiterals.h"
#include "Tools/GameData/GroundPlans.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace
{
// The dwarfs' zooms: the camera's orthographic size while it follows the slow ball or the shout.
constexpr float kDwarfZoomSize = 4.5f;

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

    const characterrig::Maker maker{
        [&](const char* name, float x, float y, GameObject& parent) -> GameObject& { return kit.make(name, x, y, &parent); },
        kit.sprite, kit.draw, kit.addAsset};

    // The figure, and the relay of its clips' events.
    const characterrig::figure::Parts parts = characterrig::figure::Build(maker, *s.figure);
    Animator& figureAnimator = Add<Animator>(*s.figure);
    figureAnimator.SetRuntimeAnimatorController(&characterrig::figure::Controller(maker, parts));
    s.player->playerAnimator = Wrap<VeltoEngine::Animator>(figureAnimator);
    kit.addEventChecker(*s.figure)->uiManager = s.ui;

    s.dwarf->mainCamera = camera;
    s.dwarf->stageManager = s.stage;
    s.stage->dwarfManager = s.dwarf;
    s.dwarf->cameraMovementManager = s.cameraMovement;
    s.dwarf->ballTransform = ball;
    s.dwarf->ballBody = Wrap<VeltoEngine::Rigidbody2D>(*s.ball->QueryComponent<Rigidbody2D>());
    // The zooms close in to a view some 9 units tall: the shout's balloon and the hole's ground
    // beneath it stay in proportion, not one filling the screen.
    s.dwarf->zoomSize = kDwarfZoomSize;
    GameObject& shout = kit.make("DwarfShout", 0, 0, nullptr);
    characterrig::dwarf::BuildShout(maker, shout);
    Animator& shoutAnimator = Add<Animator>(shout);
    shoutAnimator.SetRuntimeAnimatorController(&characterrig::dwarf::ShoutController(maker));
    kit.addEventChecker(shout)->uiManager = s.ui;
    s.dwarf->shoutAnimator = Wrap<VeltoEngine::Animator>(shoutAnimator);
    shout.SetSelfActiveFlag(false);
    s.dwarf->shoutObject = Wrap<VeltoEngine::GameObject>(shout);
    s.dwarf->dwarfAnimators = System::Array<Ref<VeltoEngine::Animator>>::New(4);
    // The dwarfs watch from the turf right of the holes.
    AnimatorController& dwarfController = characterrig::dwarf::Controller(maker);
    const char* names[4] = {"Dwarf0", "Dwarf1", "Dwarf2", "Dwarf3"};
    const char* coats[4] = {"DwarfCoat0", "DwarfCoat1", "DwarfCoat2", "DwarfCoat3"};
    const characterrig::Colour coatColours[4] = {{150, 90, 50}, {90, 110, 170}, {160, 120, 40}, {120, 70, 130}};
    for (int i = 0; i < 4; ++i)
    {
        GameObject& dwarf = kit.make(names[i], groundplans::DwarfStandX(i), groundplans::kTeeGroundY, nullptr);
        characterrig::dwarf::Build(maker, dwarf, coats[i], coatColours[i]);
        Animator& animator = Add<Animator>(dwarf);
        animator.SetRuntimeAnimatorController(&dwarfController);
        (*s.dwarf->dwarfAnimators)[i] = Wrap<VeltoEngine::Animator>(animator);
    }
}
