// A small value tween: a number moved from a start to an end value over a time along an ease curve,
// reported to an update callback each step and ended by a completion callback that runs once.
// It holds no clock of its own: its host advances it by the frame's time (see Golf::ValueTo for
// the game's host, which stops the tween with its object). Main thread only.
#pragma once

#include <functional>

namespace ValueTween
{
enum class EaseType
{
    Linear,
    // from + (to - from) * sqrt(1 - (t - 1)^2)
    EaseOutCirc,
};

// The value at the elapsed fraction t (held to [0, 1]).
float Evaluate(EaseType ease, float from, float to, float t);

class Tween
{
public:
    Tween(float from, float to, float time, EaseType ease, std::function<void(float)> onUpdate,
          std::function<void()> onComplete);

    // Adds the step's time, reports the value, and at the end reports the end value and completes.
    // Returns whether the tween still runs afterwards; a finished tween ignores further steps.
    bool Advance(float deltaTime);
    bool Finished() const { return m_Finished; }
    float Elapsed() const { return m_Elapsed; }

private:
    float m_From, m_To, m_Time;
    EaseType m_Ease;
    std::function<void(float)> m_OnUpdate;
    std::function<void()> m_OnComplete;
    float m_Elapsed = 0.0f;
    bool m_Finished = false;
};
} // namespace ValueTween
