// Script API: the classes of the value types' helpers (Ray and Plane, which no stored field
// uses, Mathf and its internal constants, Gizmos), and the members that need the frame time.
#include "Runtime/ScriptMath/ValueTypes.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Reaches the engine's clock by the name of its script call, so this unit needs no header of the
// time manager.
float FrameDeltaTime()
{
    // A local static is built on the first call and kept, so the call object is not made at
    // program start and not made again per frame.
    static ManagedInternalCall<float (*)()> s_DeltaTime("VeltoEngine.Time::get_deltaTime()");
    return s_DeltaTime();
}
}

// Passes Infinity as the speed limit and the frame's length as the step. currentVelocity is the
// state between frames: the caller keeps it and hands the same variable back each time.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, FrameDeltaTime());
}

// As above, but for degrees, where the full overload takes the short way round the circle.
float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDampAngle(current, target, currentVelocity, smoothTime, Infinity, FrameDeltaTime());
}

namespace
{
// A static object, so the registration runs during static initialisation. The strings are the
// names the managed side sees, tied to the C++ members by pointer; a renamed member needs its
// string left alone.
ManagedValueTypeRegistration<Ray> s_Ray(kManagedEngineImageName, "VeltoEngine", "Ray", [](ManagedClassBuilder<Ray>& c) {
    c.Field("m_Origin", &Ray::m_Origin, kManagedFieldPrivate).Field("m_Direction", &Ray::m_Direction, kManagedFieldPrivate);
});
ManagedValueTypeRegistration<Plane> s_Plane(kManagedEngineImageName, "VeltoEngine", "Plane", [](ManagedClassBuilder<Plane>& c) {
    c.Field("m_Normal", &Plane::m_Normal, kManagedFieldPrivate).Field("m_Distance", &Plane::m_Distance, kManagedFieldPrivate);
});
ManagedClassRegistration<VeltoEngineInternal::MathfInternal> s_MathfInternal(
    kManagedEngineImageName, "VeltoEngineInternal", "MathfInternal",
    [](ManagedClassBuilder<VeltoEngineInternal::MathfInternal>& c) {
        c.StaticField("FloatMinNormal", &VeltoEngineInternal::MathfInternal::FloatMinNormal)
            .StaticField("FloatMinDenormal", &VeltoEngineInternal::MathfInternal::FloatMinDenormal)
            .StaticField("IsFlushToZeroEnabled", &VeltoEngineInternal::MathfInternal::IsFlushToZeroEnabled);
    });
// Lists a few members; others that C++ code calls directly, such as Round and Clamp, have no entry
// here.
ManagedClassRegistration<Mathf> s_Mathf(kManagedEngineImageName, "VeltoEngine", "Mathf", [](ManagedClassBuilder<Mathf>& c) {
    c.StaticField("Epsilon", &Mathf::Epsilon)
        .Method("NextPowerOfTwo", &Mathf::NextPowerOfTwo)
        .Method("Approximately", &Mathf::Approximately)
        .Method("DeltaAngle", &Mathf::DeltaAngle);
});
ManagedClassRegistration<Gizmos> s_Gizmos(kManagedEngineImageName, "VeltoEngine", "Gizmos", [](ManagedClassBuilder<Gizmos>& c) {
    c.Method("DrawLine", &Gizmos::DrawLine).Method("set_color", &Gizmos::set_color);
});
}
}

VELTO_SCRIPT_API_UNIT(MathClasses)
