// Script field serialization: the engine image's value types and wrapper classes that script
// fields are stored as (vectors, colours, layer masks, curves, gradients, rect offsets, styles),
// and the native rect offset and style those wrappers own.
#pragma once

#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Vector2.h"
// The value types' layouts and script members, header-only over the managed runtime.
#include "ScriptApi/Math/ValueTypes.h"

// The native offsets of a GUI rectangle.
struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct GUIStyleState
{
    int32_t background = 0;   // instance identifier of the texture
    ColorRGBA textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

// The native style: only the members that script fields store.
struct GUIStyle
{
    std::string name;
    GUIStyleState normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
    RectOffset border, margin, padding, overflow;
    int32_t font = 0;         // instance identifier of the font
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;

    GUIStyleState* States() { return &normal; }
};

namespace VeltoEngine
{

// Wrappers: the first field is the native value, made by the parameterless constructor and
// freed by the finaliser.
// A curve key as scripts see it: the engine's key layout (time, value, in and out tangent).
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    Keyframe() = default;
    Keyframe(float time, float value) : m_Time(time), m_Value(value), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    float get_time() { return m_Time; }
    float get_value() { return m_Value; }
    float get_inTangent() { return m_InTangent; }
    float get_outTangent() { return m_OutTangent; }
};
static_assert(sizeof(Keyframe) == sizeof(::AnimationCurve::Keyframe), "script keys are the engine's keys");

struct AnimationCurve : ManagedObject
{
    ::AnimationCurve* m_Ptr;
    AnimationCurve();
    // Defined with the script API (ScriptApi/Animation): the keys go through the engine's Init.
    explicit AnimationCurve(Ref<System::Array<Keyframe>> keys);
    void Finalize();
    float Evaluate(float time);
    Ref<System::Array<Keyframe>> get_keys();
    Keyframe get_Item(int32_t index);
    int32_t get_length();
};
struct Gradient : ManagedObject
{
    ::Gradient* m_Ptr;
    Gradient();
    void Finalize();
};
struct RectOffset : ManagedObject
{
    ::RectOffset* m_Ptr;
    RectOffset();
    void Finalize();
};
struct GUIStyle : ManagedObject
{
    ::GUIStyle* m_Ptr;
    int32_t m_AfterDeserializeCount = 0;  // counts InternalOnAfterDeserialize calls
    GUIStyle();
    void Finalize();
    void InternalOnAfterDeserialize() { ++m_AfterDeserializeCount; }
};

struct ISerializationCallbackReceiver {};
}

// Referenced by the scripting manager's start so that the registrations are linked.
void LinkScriptFieldClasses();
