// Script field serialization: the engine image's value types and wrapper classes that script
// fields are stored as (vectors, colours, layer masks, curves, gradients), and the stored forms
// of rect offsets and styles.
#pragma once

#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Vector2.h"
// The value types' layouts and script members, header-only over the managed runtime.
#include "Runtime/ScriptMath/ValueTypes.h"

// The stored forms of a GUI rectangle's offsets and of a style: what script fields of those types
// are written as. The GUI's own records are converted through GetStoredGUIStyleHooks().
struct StoredRectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct StoredGUIStyleState
{
    int32_t background = 0;   // instance identifier of the texture
    ColorRGBA textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct StoredGUIStyle
{
    std::string name;
    StoredGUIStyleState normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
    StoredRectOffset border, margin, padding, overflow;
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

    StoredGUIStyleState* States() { return &normal; }
    const StoredGUIStyleState* States() const { return &normal; }
};

// How the record behind a RectOffset or GUIStyle wrapper (its first field) is read into and
// written from the stored form. The GUI library installs these; without them such fields are
// skipped with a logged error rather than written over a record of another layout.
struct StoredGUIStyleHooks
{
    void (*loadOffset)(const void* record, StoredRectOffset& out) = nullptr;
    void (*storeOffset)(void* record, const StoredRectOffset& value) = nullptr;
    void (*loadStyle)(const void* record, StoredGUIStyle& out) = nullptr;
    void (*storeStyle)(void* record, const StoredGUIStyle& value) = nullptr;
};
StoredGUIStyleHooks& GetStoredGUIStyleHooks();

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

struct ISerializationCallbackReceiver {};
}

// Referenced by the scripting manager's start so that the registrations are linked.
void LinkScriptFieldClasses();
