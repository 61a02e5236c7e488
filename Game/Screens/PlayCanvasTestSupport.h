// Game tests: the play canvas built on live objects (rect transforms, images, texts without a
// font, animators: without a controller, or with the controller and clips the bundle stores), wired
// to a screen controller as the scene wires it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Game/GameTestSupport.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/PressCall.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "Tools/GameData/ScreenClips.h"
#include "UI/EventSystem/GraphicRaycaster.h"

namespace GameTesting
{
// Builds a canvas tree piece by piece: the root comes first, nodes are hung under it or under each
// other, and the other calls then add components to those nodes. The instance id of each game
// object, controller and clip made here goes into a list that belongs to the caller; components
// are not listed. Animator controllers are shared by name between nodes of the same maker.
class TestCanvasMaker
{
public:
    using GO = Ref<VeltoEngine::GameObject>;
    // The list is held by reference, so it must outlive the maker.
    explicit TestCanvasMaker(std::vector<int32_t>& made) : m_Made(made) {}

    GO Root()
    {
        GO root = Make("PlayCanvas", "Canvas");
        root->AddComponent<VeltoEngine::UI::GraphicRaycaster>();
        return root;
    }
    // The anchors keep their defaults here, and x and y are an offset from them. The parent must
    // already be a live object.
    GO Node(const char* name, const GO& parent, float x, float y, float w, float h)
    {
        GO go = Make(name, "CanvasRenderer");
        Ref<VeltoEngine::RectTransform> rect = VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
        rect->set_parent(parent->get_transform());
        // Set after the parent, so that reparenting cannot alter the final position and size.
        rect->set_anchoredPosition(VeltoEngine::Vector2(x, y));
        rect->set_sizeDelta(VeltoEngine::Vector2(w, h));
        return go;
    }
    // Stretches the node over its parent and discards the position and size given to Node. With
    // anchors 0 to 1 and a zero delta, a parent 800 wide gives a width of (1 - 0) * 800 + 0 = 800.
    void Fill(const GO& go)
    {
        Ref<VeltoEngine::RectTransform> rect = VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
        rect->set_anchorMin(VeltoEngine::Vector2(0, 0));
        rect->set_anchorMax(VeltoEngine::Vector2(1, 1));
        rect->set_anchoredPosition(VeltoEngine::Vector2(0, 0));
        rect->set_sizeDelta(VeltoEngine::Vector2(0, 0));
    }
    Ref<VeltoEngine::UI::Image> AddImage(const GO& go, VeltoEngine::Color colour)
    {
        Ref<VeltoEngine::UI::Image> image = go->AddComponent<VeltoEngine::UI::Image>();
        image->set_color(colour);
        return image;
    }
    Ref<VeltoEngine::UI::Text> AddText(const GO& go, const char* text, int32_t size, VeltoEngine::Color colour)
    {
        Ref<VeltoEngine::UI::Text> label = go->AddComponent<VeltoEngine::UI::Text>();
        label->set_fontSize(size);
        label->set_color(colour);
        label->set_text(ManagedStringNew(text));
        return label;
    }
    Ref<VeltoEngine::Animator> AddAnimator(const GO& go)
    {
        ::GameObject& native = *static_cast<::GameObject*>(go->m_CachedPtr);
        ::GameObject::AddComponentByClassID(native, ::Animator::kClassID, nullptr);
        return go->GetComponent<VeltoEngine::Animator>();
    }
    // The states and the shown path count only on the first call for a controller name. A later
    // call with the same name and other states gets the first controller back unchanged.
    Ref<VeltoEngine::Animator> AddStateAnimator(const GO& go, const char* controllerName, const std::vector<const char*>& states,
                                                const char* shownPath = nullptr)
    {
        // A new name inserts a null entry; the reference lets the assignment below fill the map
        // itself.
        AnimatorController*& controller = m_Controllers[controllerName];
        if (!controller)
        {
            std::vector<AnimationClip*> clips;
            controller = &screenclips::Controller(controllerName, states, shownPath, clips);
            // Recorded only on creation, so a shared controller and its clips are listed once.
            m_Made.push_back(controller->GetInstanceID());
            for (AnimationClip* clip : clips)
                m_Made.push_back(clip->GetInstanceID());
        }
        Ref<VeltoEngine::Animator> animator = AddAnimator(go);
        static_cast<::Animator*>(animator->m_CachedPtr)->SetRuntimeAnimatorController(controller);
        return animator;
    }
    Ref<Golf::UIButtonRelay> AddRelay(const GO& go) { return go->AddComponent<Golf::UIButtonRelay>(); }
    Ref<Golf::EventChecker> AddEventRelay(const GO& go) { return go->AddComponent<Golf::EventChecker>(); }
    void AddPressCall(const GO& go, const Ref<VeltoEngine::Object>& target, const char* method)
    {
        Golf::AddPressCall(go->AddComponent<VeltoEngine::EventSystems::EventTrigger>(), target, method);
    }
    // Gives null whatever the arguments, so callers must cope with images that have no sprite.
    Ref<VeltoEngine::Sprite> MakeSprite(const char*, int, int, int) { return nullptr; }
    void SetActive(const GO& go, bool active) { go->SetActive(active); }
    // Keeps the node and its children from catching the pointer, so that what lies behind them can
    // receive it.
    void PassPointer(const GO& go)
    {
        ::GameObject& native = *static_cast<::GameObject*>(go->m_CachedPtr);
        ::GameObject::AddComponentByClassID(native, ::UI::CanvasGroup::kClassID, nullptr);
        native.QueryComponent<::UI::CanvasGroup>()->SetBlocksRaycasts(false);
    }

private:
    // RectTransform is requested for each object because Node and Fill cast the transform to that
    // type. The closing nullptr ends the variable argument list.
    GO Make(const char* name, const char* component)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", component, nullptr);
        m_Made.push_back(go.GetInstanceID());
        return Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&go)));
    }
    std::vector<int32_t>& m_Made;
    // Plain pointers that this class never frees. Once the listed objects are destroyed, these
    // entries dangle and the maker must not be asked for the same controller again.
    std::map<std::string, AnimatorController*> m_Controllers;
};
} // namespace GameTesting
