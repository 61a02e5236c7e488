// Game tests: the camera and the characters wired as the play scene wires them: an orthographic
// camera of size 5, the figure's animator and material, the dwarfs' animators and shout picture.
#pragma once

#include <functional>

#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Mono/ScriptingWrappers.h"


namespace GameTesting
{
// The callbacks have to be set before the methods that build objects run, since calling an empty
// std::function throws: Camera and Dwarfs need make, Player needs both.
struct CharacterDress
{
    // Makes a tracked object with a transform and the named component.
    std::function<::GameObject&(const char* name, const char* component)> make;
    // Takes an object that make did not build, here the material in Player.
    std::function<void(Object&)> track;

    // Goes from the native object to its script-side wrapper and asks that for the component,
    // because the managers' fields hold wrappers and not native pointers.
    template<class T>
    static Ref<T> Script(::GameObject& object)
    {
        return Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)))->GetComponent<T>();
    }

    Ref<VeltoEngine::Camera> Camera()
    {
        // Refers to both class registrations so that the linker keeps them; making a component by
        // its name in a string is no reference to its class.
        KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Animator});
        Ref<VeltoEngine::Camera> camera = Script<VeltoEngine::Camera>(make("PlayCamera", "Camera"));
        // CameraMovementManager::Start later records this 5 as the default size, and the position
        // below equals CameraSteps::kHome, so the camera begins at home.
        camera->set_orthographicSize(5.0f);
        camera->get_transform()->set_position(VeltoEngine::Vector3(0, 0, -10));
        return camera;
    }
    void CameraMovement(const Ref<Golf::CameraMovementManager>& manager, const Ref<VeltoEngine::Camera>& camera,
                        const Ref<VeltoEngine::Transform>& ball)
    {
        manager->mainCamera = camera;
        manager->ballTransform = ball;
    }
    void Player(const Ref<Golf::PlayerManager>& player)
    {
        player->playerAnimator = Script<VeltoEngine::Animator>(make("FigureAnimator", "Animator"));
        // A material is an asset and not a component, so make cannot build it: it is produced
        // natively, reset and handed to track before its wrapper is stored.
        Velto::Material* material = Object::Produce<Velto::Material>();
        material->Reset();
        track(*material);
        player->playerMaterial = Ref<VeltoEngine::Material>(static_cast<VeltoEngine::Material*>(GetScriptingObject(material)));
    }
    void Dwarfs(const Ref<Golf::DwarfManager>& dwarf, const Ref<VeltoEngine::Camera>& camera, const Ref<Golf::StageManager>& stage,
                const Ref<Golf::CameraMovementManager>& movement, const Ref<VeltoEngine::Transform>& ball,
                const Ref<VeltoEngine::Rigidbody2D>& body)
    {
        dwarf->mainCamera = camera;
        dwarf->stageManager = stage;
        dwarf->cameraMovementManager = movement;
        dwarf->ballTransform = ball;
        dwarf->ballBody = body;
        ::GameObject& shout = make("Shout", "Animator");
        dwarf->shoutObject = Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&shout)));
        dwarf->shoutAnimator = Script<VeltoEngine::Animator>(shout);
        // The picture starts hidden, so its active state can later tell whether a shout is
        // showing.
        dwarf->shoutObject->SetActive(false);
        // The array has to exist before the loop below fills its four slots.
        dwarf->dwarfAnimators = System::Array<Ref<VeltoEngine::Animator>>::New(4);
        const char* names[4] = {"Dwarf0", "Dwarf1", "Dwarf2", "Dwarf3"};
        for (int i = 0; i < 4; ++i)
            (*dwarf->dwarfAnimators)[i] = Script<VeltoEngine::Animator>(make(names[i], "Animator"));
    }
};
} // namespace GameTesting
