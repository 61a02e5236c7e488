// WriterCanvasMaker: the canvas maker of the bundle's scenes (the maker interface of
// Game/Screens/PlayCanvas.h) over unwoken objects the scene file stores: a root canvas with its
// scaler (640 x 1136 reference) and raycaster, the event system with its touch module, rect
// children, images, texts in the built-in font (referenced from the built-in resource file), relays
// and animators.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Game/Gameplay/Characters.h"
#include "Game/Screens/PressCall.h"
#include "Game/Screens/UIButtonRelay.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/GameData/PlayCanvasContent.h"
#include "Tools/GameData/SceneBuilder.h"
#include "Tools/GameData/ScreenClips.h"
#include "UI/Controls/CanvasScaler.h"
#include "UI/Core/Image.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/EventSystem/InputModules.h"

namespace CanvasMakerDetail
{
// The cast is unchecked: T must be the script-side class that matches the native object's own
// type, as with Font for the font and Animator for an animator.
template<class T>
Ref<T> Wrap(Object& object)
{
    return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
}
// The reverse of Wrap, through the native pointer that the script object holds. It tests nothing,
// so go must be a non-null reference whose native object is alive.
inline ::GameObject& Native(const Ref<VeltoEngine::GameObject>& go) { return *static_cast<::GameObject*>(go->m_CachedPtr); }
} // namespace CanvasMakerDetail

// Root and Node make objects and hand them to the hooks; the Add methods then put components on
// them through the references those two return. Native components are appended without messages,
// while scripts come from the addScript hook, and values are written straight into them
// afterwards.
class WriterCanvasMaker
{
public:
    using GO = Ref<VeltoEngine::GameObject>;
    // The event system's script runs before every script of the default order.
    static constexpr int32_t kEventSystemOrder = -1000;

    // rootName names the canvas object Root makes; a canvas beside another scene's event system
    // goes without one of its own.
    explicit WriterCanvasMaker(CanvasSceneHooks& hooks, const char* rootName = "PlayCanvas", bool withEventSystem = true)
        : m_Hooks(hooks), m_RootName(rootName), m_WithEventSystem(withEventSystem)
    {
        TextRenderingPrivate::Font* font = ::Object::Produce<TextRenderingPrivate::Font>();
        font->Reset();
        m_Hooks.made(*font);
        // Texts point at this one font object, and the mapping ties its instance ID to file 1 and
        // the identifier of Arial.ttf there. It has to be in place before a reference to the font
        // is resolved.
        m_Hooks.mapReference(font->GetInstanceID(), 1, BuiltinResourceLocalIdentifier("Arial.ttf", TextRenderingPrivate::Font::kClassID));
        m_Font = CanvasMakerDetail::Wrap<VeltoEngine::Font>(*font);
    }

    GO Root()
    {
        ::GameObject& go = RectObject(nullptr, m_RootName);
        ::UI::Canvas& canvas = Add<::UI::Canvas>(go);
        canvas.SetRenderMode(0);
        Ref<VeltoEngine::UI::CanvasScaler> scaler = Script<VeltoEngine::UI::CanvasScaler>(go);
        scaler->m_UiScaleMode = VeltoEngine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->m_ReferenceResolution = VeltoEngine::Vector2(640, 1136);
        // Width and height weigh equally in the scale. A 1280 x 2272 screen is twice the reference
        // both ways, so the weight matters only where the aspect differs from 640 x 1136.
        scaler->m_MatchWidthOrHeight = 0.5f;
        Script<VeltoEngine::UI::GraphicRaycaster>(go);
        if (!m_WithEventSystem)
            return CanvasMakerDetail::Wrap<VeltoEngine::GameObject>(go);
        // The event system and its touch module (which also takes the mouse on a desktop).
        ::GameObject& events = Produce("EventSystem");
        // The event system is no UI rectangle, so it gets a plain Transform and bypasses
        // RectObject. That is why it has to be adopted by hand below.
        Transform* transform = ::Object::Produce<Transform>();
        transform->Reset();
        events.AppendComponentNoMessages(transform);
        // The event system takes each frame's input before the game's scripts update, so a script
        // that asks whether a press is over the UI learns it in the press's own frame.
        MonoBehaviour& system = m_Hooks.addScript(events, ManagedClassOf<VeltoEngine::EventSystems::EventSystem>());
        // The order is set on the script asset, not on this component, so it holds for the class
        // as a whole. With no script asset the order is left alone.
        if (MonoScript* script = system.GetScript())
            script->SetExecutionOrder(kEventSystemOrder);
        Script<VeltoEngine::EventSystems::TouchInputModule>(events)->m_AllowActivationOnStandalone = true;
        m_Hooks.adoptObject(events);
        return CanvasMakerDetail::Wrap<VeltoEngine::GameObject>(go);
    }
    // The parent must already have a transform. The canvas renderer is added here for plain
    // containers too, so AddImage and AddText add only their script.
    GO Node(const char* name, const GO& parent, float x, float y, float w, float h)
    {
        ::GameObject& go = RectObject(&CanvasMakerDetail::Native(parent), name);
        ::UI::RectTransform& rect = *go.QueryComponent<::UI::RectTransform>();
        rect.SetAnchoredPosition(Vector2f(x, y));
        rect.SetSizeDelta(Vector2f(w, h));
        Add<::UI::CanvasRenderer>(go);
        return CanvasMakerDetail::Wrap<VeltoEngine::GameObject>(go);
    }
    // Replaces the position and size given to Node. With the anchors on the parent's corners the
    // size delta is added to the parent's size: under a 640 x 1136 parent, zero gives 640 x 1136,
    // while a leftover (100, 50) would give 740 x 1186.
    void Fill(const GO& go)
    {
        ::UI::RectTransform& rect = *CanvasMakerDetail::Native(go).QueryComponent<::UI::RectTransform>();
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetAnchoredPosition(Vector2f(0, 0));
        rect.SetSizeDelta(Vector2f(0, 0));
    }
    Ref<VeltoEngine::UI::Image> AddImage(const GO& go, VeltoEngine::Color colour)
    {
        Ref<VeltoEngine::UI::Image> image = Script<VeltoEngine::UI::Image>(CanvasMakerDetail::Native(go));
        image->m_Color = colour;
        return image;
    }
    Ref<VeltoEngine::UI::Text> AddText(const GO& go, const char* text, int32_t size, VeltoEngine::Color colour)
    {
        Ref<VeltoEngine::UI::Text> label = Script<VeltoEngine::UI::Text>(CanvasMakerDetail::Native(go));
        // A new label may come without font data, and the writes below need it.
        if (!label->m_FontData)
            label->m_FontData = VeltoEngine::UI::FontData::get_defaultFontData();
        label->m_FontData->m_Font = m_Font;
        label->m_FontData->m_FontSize = size;
        label->m_FontData->m_Alignment = VeltoEngine::TextAnchor::MiddleCenter;
        // Text larger than its rectangle runs past the edges instead of wrapping or being cut, so
        // the rectangle serves mainly to centre it.
        label->m_FontData->m_HorizontalOverflow = VeltoEngine::HorizontalWrapMode::Overflow;
        label->m_FontData->m_VerticalOverflow = VeltoEngine::VerticalWrapMode::Overflow;
        label->m_Color = colour;
        label->m_Text = ManagedStringNew(text);
        return label;
    }
    Ref<VeltoEngine::Animator> AddAnimator(const GO& go)
    {
        return CanvasMakerDetail::Wrap<VeltoEngine::Animator>(Add<::Animator>(CanvasMakerDetail::Native(go)));
    }
    // Controllers are shared by name: the first call with a name builds the controller, and later
    // calls get the same one, their states and shownPath ignored. Different states therefore need
    // a different name.
    Ref<VeltoEngine::Animator> AddStateAnimator(const GO& go, const char* controllerName, const std::vector<const char*>& states,
                                                const char* shownPath = nullptr)
    {
        AnimatorController*& controller = m_Controllers[controllerName];
        if (!controller)
        {
            std::vector<AnimationClip*> clips;
            // The variable is a reference to the map's slot, so this assignment also fills the
            // cache. Clips and controller become assets only on this first pass, which keeps them
            // from being added twice.
            controller = &screenclips::Controller(controllerName, states, shownPath, clips);
            for (AnimationClip* clip : clips)
                m_Hooks.addAsset(*clip);
            m_Hooks.addAsset(*controller);
        }
        ::Animator& animator = Add<::Animator>(CanvasMakerDetail::Native(go));
        animator.SetRuntimeAnimatorController(controller);
        return CanvasMakerDetail::Wrap<VeltoEngine::Animator>(animator);
    }
    Ref<Golf::UIButtonRelay> AddRelay(const GO& go) { return Script<Golf::UIButtonRelay>(CanvasMakerDetail::Native(go)); }
    Ref<Golf::EventChecker> AddEventRelay(const GO& go) { return Script<Golf::EventChecker>(CanvasMakerDetail::Native(go)); }
    void AddPressCall(const GO& go, const Ref<VeltoEngine::Object>& target, const char* method)
    {
        // The Golf qualifier is needed, since the bare name would find this member function
        // instead.
        Golf::AddPressCall(Script<VeltoEngine::EventSystems::EventTrigger>(CanvasMakerDetail::Native(go)), target, method);
    }
    Ref<VeltoEngine::Sprite> MakeSprite(const char* name, int r, int g, int b)
    {
        // Channels are expected in 0 to 255; the casts wrap anything else, so 256 becomes 0.
        return CanvasMakerDetail::Wrap<VeltoEngine::Sprite>(m_Hooks.makeSprite(name, uint8_t(r), uint8_t(g), uint8_t(b)));
    }
    void SetActive(const GO& go, bool active) { CanvasMakerDetail::Native(go).SetSelfActiveFlag(active); }
    // The group acts on the object and its children: presses go through them to whatever lies
    // behind.
    void PassPointer(const GO& go) { Add<::UI::CanvasGroup>(CanvasMakerDetail::Native(go)).SetBlocksRaycasts(false); }

private:
    ::GameObject& Produce(const char* name)
    {
        ::GameObject* go = ::Object::Produce<::GameObject>();
        go->Reset();
        go->SetName(name);
        go->SetSelfActiveFlag(true);
        return *go;
    }
    ::GameObject& RectObject(::GameObject* parent, const char* name)
    {
        ::GameObject& go = Produce(name);
        ::UI::RectTransform* rect = ::Object::Produce<::UI::RectTransform>();
        rect->Reset();
        go.AppendComponentNoMessages(rect);
        // Only Root passes no parent. The link is made before adoption, but Node and the Add
        // methods append further components after it.
        if (parent)
            rect->SetParent(parent->FindTransform(), SetParentMode::LocalPositionStays);
        m_Hooks.adoptObject(go);
        return go;
    }
    template<class T>
    T& Add(::GameObject& go)
    {
        T* component = ::Object::Produce<T>();
        component->Reset();
        go.AppendComponentNoMessages(component);
        return *component;
    }
    template<class T>
    Ref<T> Script(::GameObject& go)
    {
        MonoBehaviour& behaviour = m_Hooks.addScript(go, ManagedClassOf<T>());
        // The cast holds because the behaviour was requested with T's own class. Fields set
        // through the result land in the script instance itself.
        return Ref<T>(static_cast<T*>(behaviour.GetInstance()));
    }

    // Held by reference, so the hooks must outlive the maker.
    CanvasSceneHooks& m_Hooks;
    // The pointer is kept, not the text, so the name must stay valid until Root has run.
    const char* m_RootName;
    bool m_WithEventSystem;
    Ref<VeltoEngine::Font> m_Font;
    std::map<std::string, AnimatorController*> m_Controllers;
};

// The canvas hooks over a scene builder: made objects are stored in its scene, sprites with its
// assets.
inline CanvasSceneHooks CanvasHooksOf(SceneBuilder& b)
{
    // The initialisers are matched to the struct's members by position. The fourth and sixth take
    // the same argument type, so swapping Remember and AddAsset would still compile. Each captures
    // the builder by reference, so it must outlive the hooks.
    return {[&b](GameObject& go) { b.Adopt(go); },
            [&b](GameObject& go, ManagedClass* klass) -> MonoBehaviour& { return b.ScriptOfClass(go, klass); },
            [&b](const char* name, uint8_t r, uint8_t g, uint8_t bl) -> Sprite& { return b.MakeSprite(name, {r, g, bl}, false); },
            [&b](Object& object) { b.Remember(object); },
            [&b](int32_t id, int32_t file, int64_t at) { b.MapReference(id, file, at); },
            [&b](Object& asset) { b.AddAsset(asset); }};
}
