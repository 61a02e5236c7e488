// Colour tweens and the coroutine runner that plays them: one tween per runner, a new one stops
// the previous wherever it was. Times are the frame's delta (unscaled when asked).
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoEngine
{
namespace UI
{
namespace CoroutineTween
{
struct ColorTweenCallback : Events::VeltoEvent<Color> {};

// Which channels a colour tween changes.
enum class ColorTweenMode : int32_t { All = 0, RGB = 1, Alpha = 2 };

// A value type: copies are independent, a running tween keeps its own.
struct ColorTween
{
    Ref<ColorTweenCallback> m_Target;
    Color m_StartColor = Color(0, 0, 0, 0);
    Color m_TargetColor = Color(0, 0, 0, 0);
    ColorTweenMode m_TweenMode = ColorTweenMode::All;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    ColorTweenMode get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(ColorTweenMode value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    float GetDuration() const { return m_Duration; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

    void TweenValue(float percentage)
    {
        if (!ValidTarget())
            return;
        Color color = Color::Lerp(m_StartColor, m_TargetColor, percentage);
        if (m_TweenMode == ColorTweenMode::Alpha)
        {
            color.r = m_StartColor.r;
            color.g = m_StartColor.g;
            color.b = m_StartColor.b;
        }
        else if (m_TweenMode == ColorTweenMode::RGB)
            color.a = m_StartColor.a;
        m_Target->Invoke(color);
    }
    // callback: a delegate taking a Color.
    void AddOnChangedCallback(Ref<System::Delegate> callback)
    {
        if (!m_Target)
            m_Target = ManagedNew<ColorTweenCallback>();
        m_Target->AddListener(callback);
    }
    bool ValidTarget() const { return static_cast<bool>(m_Target); }
};

// Logs that a runner started a tween without a container.
void TweenRunnerLogNoContainer();

// The tween coroutine: steps once a frame with its own copy of the tween. Defined out of line:
// a coroutine in a header is emitted in every unit, which clang's sanitizer builds refuse.
ManagedCoroutine TweenRunnerStart(ColorTween tweenInfo);

template<typename T>
struct TweenRunner
{
    Ref<MonoBehaviour> m_CoroutineContainer;
    Ref<ManagedObject> m_Tween;

    void Init(Ref<MonoBehaviour> coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

    void StartTween(T info)
    {
        if (Object::op_Equality(m_CoroutineContainer, Ref<Object>()))
        {
            TweenRunnerLogNoContainer();
            return;
        }
        if (m_Tween)
        {
            m_CoroutineContainer->StopCoroutine(m_Tween);
            m_Tween = nullptr;
        }
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            info.TweenValue(1.0f);
            return;
        }
        m_Tween = TweenRunnerStart(info);
        m_CoroutineContainer->StartCoroutine(m_Tween);
    }
};
} // namespace CoroutineTween
} // namespace UI
} // namespace VeltoEngine
