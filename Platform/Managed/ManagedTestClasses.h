// Managed runtime tests: a small script-class hierarchy written the way game scripts are.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

#define kTestImageName "Assembly-CSharp.dll"

struct TestVector
{
    float x, y, z;
    float Sum() const { return x + y + z; }
};

enum class TestColor : int32_t
{
    Red,
    Green,
};

struct TestTagAttribute : System::Attribute {};

// These methods are not virtual, so which one runs depends on the static type or on the method
// record chosen, not on the object.
struct TestBase : VeltoEngine::Object
{
    int32_t baseValue;
    int32_t Update() { return 1; }
    int32_t Describe() { return 10; }
    int32_t Ping() { return 7; }
};

// A script component: fields, message methods, a coroutine.
struct TestPlayer : TestBase
{
    float speed = 2.5f;
    Ref<TestPlayer> target;
    TestVector position;
    TestColor color;
    Ref<ManagedString> label;
    Ref<System::Array<int32_t>> scores;
    Ref<System::Collections::Generic::List<Ref<TestPlayer>>> friends;
    int32_t updates = 0;
    int32_t steps = 0;
    static inline Ref<TestPlayer> s_Instance;

    // Hides TestBase::Describe instead of overriding it: a call through TestBase gives 10, through
    // TestPlayer 20.
    int32_t Describe() { return 20; }
    // Shares its name with TestBase::Ping but takes one parameter, so the name alone does not tell
    // the two apart.
    int32_t Ping(int32_t value) { return value; }
    // With the initial speed of 2.5, Scale(2, 3, true) gives -1 * 2 * 3 * 2.5 = -15.
    float Scale(float factor, int32_t times, bool negate) { return (negate ? -1.0f : 1.0f) * factor * float(times) * speed; }
    void Move(const TestVector& delta)
    {
        position.x += delta.x;
        position.y += delta.y;
        position.z += delta.z;
    }
    TestVector GetPosition() { return position; }
    Ref<ManagedString> Greet(Ref<ManagedString> name);
    bool Split(Ref<ManagedString>& first, int32_t& count);
    void Fail();
    int32_t UseTarget() { return target->updates; }
    int32_t CallTargetThenContinue();
    static int32_t Twice(int32_t value) { return value * 2; }
    ManagedCoroutine Walk(int32_t count);
    ManagedCoroutine FailLater();
};
