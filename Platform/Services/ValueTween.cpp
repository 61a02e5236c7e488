#include "Platform/Services/ValueTween.h"

#include <cmath>

namespace ValueTween
{
float Evaluate(EaseType ease, float from, float to, float t)
{
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    switch (ease)
    {
    case EaseType::EaseOutCirc:
    {
        const float u = t - 1.0f;
        return from + (to - from) * std::sqrt(1.0f - u * u);
    }
    case EaseType::Linear:
        break;
    }
    return from + (to - from) * t;
}

Tween::Tween(float from, float to, float time, EaseType ease, std::function<void(float)> onUpdate,
             std::function<void()> onComplete)
    : m_From(from), m_To(to), m_Time(time), m_Ease(ease), m_OnUpdate(std::move(onUpdate)), m_OnComplete(std::move(onComplete))
{
}

bool Tween::Advance(float deltaTime)
{
    if (m_Finished)
        return false;
    if (deltaTime > 0.0f)
        m_Elapsed += deltaTime;
    // A time of zero or less ends at the first step.
    const bool ended = !(m_Time > 0.0f) || m_Elapsed >= m_Time;
    const float value = ended ? m_To : Evaluate(m_Ease, m_From, m_To, m_Elapsed / m_Time);
    // Mark the end before the callbacks, so a callback that steps or drops the tween cannot complete it twice.
    m_Finished = ended;
    if (m_OnUpdate)
        m_OnUpdate(value);
    if (ended && m_OnComplete)
        m_OnComplete();
    return !ended;
}
} // namespace ValueTween
