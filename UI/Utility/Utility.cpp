// The support utilities' script classes, the destruction helpers and their logged messages.
#include "Platform/Managed/ManagedRuntime.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/UILibrary.h"
#include "UI/Utility/ColorTween.h"
#include "UI/Utility/ListPools.h"
#include "UI/Utility/Misc.h"

namespace System
{
// The class library has no such class of its own; the indexed set raises it.
struct NotImplementedException : SystemException {};
}

namespace
{
// The last argument, where the ColorTween registration passes its member builder, is null: the
// exception adds no members to SystemException.
ManagedClassRegistration<System::NotImplementedException, System::SystemException> s_NotImplementedException(
    kManagedCorlibImageName, "System", "NotImplementedException", nullptr);
}

// Only logs and returns, so ObjectPool::Release still runs its release action and pushes the
// element after the message.
void UIPoolLogDoubleRelease()
{
    VeltoEngine::Debug::LogError(ManagedStringNew("Internal error. Trying to destroy object that is already released to pool."));
}

namespace VeltoEngine
{
namespace UI
{
namespace CoroutineTween
{
// The runner test counts warnings containing "Init", so that word has to stay in the text.
void TweenRunnerLogNoContainer()
{
    Debug::LogWarning(ManagedStringNew("Coroutine container not configured... did you forget to call Init?"));
}
} // namespace CoroutineTween

namespace CoroutineTween
{
// clang cannot place the fuzzer's coverage tables of a split coroutine: the tween goes uncovered.
#if defined(__clang__) && defined(VELTO_FUZZ_BUILD)
__attribute__((no_sanitize("coverage")))
#endif
ManagedCoroutine TweenRunnerStart(ColorTween tweenInfo)
{
    // The tween is a by-value parameter, so the coroutine frame keeps its own copy across the
    // yields and the caller's may go away meanwhile.
    if (!tweenInfo.ValidTarget())
        co_return;
    float elapsedTime = 0.0f;
    // A duration of zero, below zero or NaN never enters the loop, so the division below never
    // sees it and only the final write runs.
    while (elapsedTime < tweenInfo.GetDuration())
    {
        // Time is added before the value is written, so the first step is already past the start:
        // with a duration of 0.1 and frames of 0.04 the steps are 0.4, 0.8 and 1.0 (0.12 clamped).
        elapsedTime += tweenInfo.GetIgnoreTimescale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
        const float percentage = Mathf::Clamp01(elapsedTime / tweenInfo.GetDuration());
        tweenInfo.TweenValue(percentage);
        co_yield nullptr;
    }
    // Reached one resume after the last yield, so a timed tween writes its end value a second
    // time; for a zero duration this is the only write.
    tweenInfo.TweenValue(1.0f);
}
} // namespace CoroutineTween

void Misc::Destroy(Ref<Object> object)
{
    if (Object::op_Equality(object, Ref<Object>()))
        return;
    if (Application::get_isPlaying())
    {
        // A component gives null here and keeps its place. A game object is detached because
        // Destroy below is deferred: until it takes effect the object would still count among its
        // parent's children.
        if (ManagedObject* gameObject = ManagedObjectIsInstance(object.Get(), ManagedClassOf<GameObject>()))
            static_cast<GameObject*>(gameObject)->get_transform()->set_parent(Ref<Transform>());
        Object::Destroy(object);
    }
    else
        Object::DestroyImmediate(object);
}

// Asks for the editor rather than for play mode, unlike Destroy: in the editor destruction is
// immediate even while playing, and elsewhere it is deferred. Nothing is detached from its parent
// here.
void Misc::DestroyImmediate(Ref<Object> object)
{
    if (Object::op_Equality(object, Ref<Object>()))
        return;
    if (Application::get_isEditor())
        Object::DestroyImmediate(object);
    else
        Object::Destroy(object);
}

namespace
{
using CoroutineTween::ColorTween;
using CoroutineTween::ColorTweenCallback;
using CoroutineTween::ColorTweenMode;

ManagedClassRegistration<ColorTweenCallback, Events::VeltoEvent<Color>> s_ColorTweenCallback(
    kUIImageName, "VeltoEngine.UI.CoroutineTween", "ColorTween/ColorTweenCallback", nullptr);
ManagedEnumRegistration<ColorTweenMode> s_ColorTweenMode(kUIImageName, "VeltoEngine.UI.CoroutineTween",
                                                         "ColorTween/ColorTweenMode");
// The strings are the names scripts see, so the capitals matter: get_ignoreTimeScale and
// GetIgnoreTimescale differ in one letter. The fields are registered as private, although C++ code
// such as the tests writes them directly.
ManagedValueTypeRegistration<ColorTween> s_ColorTween(
    kUIImageName, "VeltoEngine.UI.CoroutineTween", "ColorTween", [](ManagedClassBuilder<ColorTween>& c) {
        c.Field("m_Target", &ColorTween::m_Target, kManagedFieldPrivate)
            .Field("m_StartColor", &ColorTween::m_StartColor, kManagedFieldPrivate)
            .Field("m_TargetColor", &ColorTween::m_TargetColor, kManagedFieldPrivate)
            .Field("m_TweenMode", &ColorTween::m_TweenMode, kManagedFieldPrivate)
            .Field("m_Duration", &ColorTween::m_Duration, kManagedFieldPrivate)
            .Field("m_IgnoreTimeScale", &ColorTween::m_IgnoreTimeScale, kManagedFieldPrivate)
            .Method("get_startColor", &ColorTween::get_startColor)
            .Method("set_startColor", &ColorTween::set_startColor)
            .Method("get_targetColor", &ColorTween::get_targetColor)
            .Method("set_targetColor", &ColorTween::set_targetColor)
            .Method("get_duration", &ColorTween::get_duration)
            .Method("set_duration", &ColorTween::set_duration)
            .Method("get_ignoreTimeScale", &ColorTween::get_ignoreTimeScale)
            .Method("set_ignoreTimeScale", &ColorTween::set_ignoreTimeScale)
            .Method("GetDuration", &ColorTween::GetDuration)
            .Method("GetIgnoreTimescale", &ColorTween::GetIgnoreTimescale)
            .Method("TweenValue", &ColorTween::TweenValue)
            .Method("AddOnChangedCallback", &ColorTween::AddOnChangedCallback)
            .Method("ValidTarget", &ColorTween::ValidTarget);
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Utility)
