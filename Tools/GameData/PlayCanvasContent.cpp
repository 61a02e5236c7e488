#include "Tools/GameData/PlayCanvasContent.h"

#include "Game/Screens/PlayCanvas.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "UI/Controls/CanvasScaler.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/EventSystem/InputModules.h"

namespace
{
using GO = Ref<VeltoEngine::GameObject>;

template<class T>
Ref<T> Wrap(Object& object)
{
    return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
}
::GameObject& Native(const GO& go) { return *static_cast<::GameObject*>(go->m_CachedPtr); }

class WriterCanvasMaker
{
public:
    WriterCanvasMaker(CanvasSceneHooks& hooks) : m_Hooks(hooks)
    {
        TextRenderingPrivate::Font* font = ::Object::Produce<TextRenderingPrivate::Font>();
        font->Reset();
        m_Hooks.made(*font);
        m_Hooks.mapReference(font->GetInstanceID(), 1, BuiltinResourceLocalIdentifier("Arial.ttf", TextRenderingPrivate::Font::kClassID));
        m_Font = Wrap<VeltoEngine::Font>(*font);
    }

    GO Root()
    {
        ::GameObject& go = RectObject(nullptr, "PlayCanvas");
        ::UI::Canvas& canvas = Add<::UI::Canvas>(go);
        canvas.SetRenderMode(0);
        Ref<VeltoEngine::UI::CanvasScaler> scaler = Script<VeltoEngine::UI::CanvasScaler>(go);
        scaler->m_UiScaleMode = VeltoEngine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->m_ReferenceResolution = VeltoEngine::Vector2(640, 1136);
        scaler->m_MatchWidthOrHeight = 0.5f;
        Script<VeltoEngine::UI::GraphicRaycaster>(go);
        // The event system and its touch module (which also takes the mouse on a desktop).
        ::GameObject& events = Produce("EventSystem");
        Transform* transform = ::Object::Produce<Transform>();
        transform->Reset();
        events.AppendComponentNoMessages(transform);
        Script<VeltoEngine::EventSystems::EventSystem>(events);
        Script<VeltoEngine::EventSystems::TouchInputModule>(events)->m_AllowActivationOnStandalone = true;
        m_Hooks.adoptObject(events);
        return Wrap<VeltoEngine::GameObject>(go);
    }
    GO Node(const char* name, const GO& parent, float x, float y, float w, float h)
    {
        ::GameObject& go = RectObject(&Native(parent), name);
        ::UI::RectTransform& rect = *go.QueryComponent<::UI::RectTransform>();
        rect.SetAnchoredPosition(Vector2f(x, y));
        rect.SetSizeDelta(Vector2f(w, h));
        Add<::UI::CanvasRenderer>(go);
        return Wrap<VeltoEngine::GameObject>(go);
    }
    Ref<VeltoEngine::UI::Image> AddImage(const GO& go, VeltoEngine::Color colour)
    {
        Ref<VeltoEngine::UI::Image> image = Script<VeltoEngine::UI::Image>(Native(go));
        image->m_Color = colour;
        return image;
    }
    Ref<VeltoEngine::UI::Text> AddText(const GO& go, const char* text, int32_t size, VeltoEngine::Color colour)
    {
        Ref<VeltoEngine::UI::Text> label = Script<VeltoEngine::UI::Text>(Native(go));
        if (!label->m_FontData)
            label->m_FontData = VeltoEngine::UI::FontData::get_defaultFontData();
        label->m_FontData->m_Font = m_Font;
        label->m_FontData->m_FontSize = size;
        label->m_FontData->m_Alignment = VeltoEngine::TextAnchor::MiddleCenter;
        label->m_FontData->m_HorizontalOverflow = VeltoEngine::HorizontalWrapMode::Overflow;
        label->m_FontData->m_VerticalOverflow = VeltoEngine::VerticalWrapMode::Overflow;
        label->m_Color = colour;
        label->m_Text = ManagedStringNew(text);
        return label;
    }
    Ref<VeltoEngine::Animator> AddAnimator(const GO& go)
    {
        return Wrap<VeltoEngine::Animator>(Add<::Animator>(Native(go)));
    }
    Ref<Golf::UIButtonRelay> AddRelay(const GO& go) { return Script<Golf::UIButtonRelay>(Native(go)); }
    Ref<VeltoEngine::Sprite> MakeSprite(const char* name, int r, int g, int b)
    {
        return Wrap<VeltoEngine::Sprite>(m_Hooks.makeSprite(name, uint8_t(r), uint8_t(g), uint8_t(b)));
    }
    void SetActive(const GO& go, bool active) { Native(go).SetSelfActiveFlag(active); }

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
        return Ref<T>(static_cast<T*>(behaviour.GetInstance()));
    }

    CanvasSceneHooks& m_Hooks;
    Ref<VeltoEngine::Font> m_Font;
};
} // namespace

void AddPlayCanvas(CanvasSceneHooks& hooks, const Ref<Golf::UIManager>& ui)
{
    WriterCanvasMaker maker(hooks);
    Golf::PlayCanvas::Build(maker, ui);
}
