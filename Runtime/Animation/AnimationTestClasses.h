// Test support of the animation library: a component and a script class with fields of every
// animatable kind. Defined in TestMain.cpp, which registers them before the classes start.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/EngineScriptClasses.h"

#include <vector>

#define kAnimationTestImageName "AnimationTests.dll"

struct TAnimatedInner
{
    float m_Value = 0.0f;
    static const char* GetTypeString() { return "TAnimatedInner"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
};

// Float, bool and byte fields, a nested record, an integer and a field marked as never animated.
class TAnimatedComponent : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TAnimatedComponent, 280, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TAnimatedComponent(MemoryLabel label) : Behaviour(label) {}
    void Awake(int awakeMode) override
    {
        ++awakes;
        lastAwakeMode = awakeMode;
        Super::Awake(awakeMode);
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    float m_Speed = 1.0f;
    bool m_Flag = false;
    uint8_t m_ByteFlag = 0;
    uint8_t m_PlainByte = 0;
    int32_t m_Count = 0;
    TAnimatedInner m_Inner;
    float m_Hidden = 0.0f;
    int awakes = 0;
    int lastAwakeMode = -1;
};

struct TestAnimatedInner
{
    float value = 0.0f;
};

struct TestAnimatedScript : VeltoEngine::MonoBehaviour
{
    float speed = 0.0f;
    bool flag = false;
    int32_t count = 0;
    TestAnimatedInner inner{};
    Ref<VeltoEngine::Transform> follow;
    Ref<TestAnimatedScript> buddy;
};

// A state behaviour that records the messages it gets, and one shared by every animator.
struct TestStateRecorder : VeltoEngine::StateMachineBehaviour
{
    struct Heard
    {
        const TestStateRecorder* behaviour;
        const char* message;
        int32_t fullPath;
        int32_t layer;
    };
    static std::vector<Heard>& Log();
    void OnStateEnter(Ref<VeltoEngine::Animator>, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Log().push_back(Heard{this, "enter", info.m_FullPath, layer});
    }
    void OnStateExit(Ref<VeltoEngine::Animator>, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Log().push_back(Heard{this, "exit", info.m_FullPath, layer});
    }
};
struct TestSharedStateRecorder : TestStateRecorder {};

// Registers the test component's class; run before the class system starts.
void RegisterAnimationTestClasses();
