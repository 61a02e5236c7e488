/*
 * Implements the script-side particle system as a thin layer over internal calls and registers its
 * class and the Particle value type with the managed runtime. Property accessors pass straight to
 * one bound call each. Play, Stop and Clear go through ForTree, which applies the matching
 * Internal_ method either to this system or to the array GetParticleSystems collects. That array
 * starts with the root and follows child transforms for as long as each carries a system of its
 * own.
 */
#include "ScriptApi/Particles/ParticleSystem.h"

#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// The text names the class, the method and its parameter types, and the function type beside it
// has to agree with it, with the wrapper as the first argument. A change to one side needs the
// same change to the other.
ManagedInternalCall<float (*)(ParticleSystem*)> s_GetEmissionRate("VeltoEngine.ParticleSystem::get_emissionRate()");
ManagedInternalCall<void (*)(ParticleSystem*, float)> s_SetEmissionRate(
    "VeltoEngine.ParticleSystem::set_emissionRate(System.Single)");
ManagedInternalCall<void (*)(ParticleSystem*, float)> s_SetStartSpeed(
    "VeltoEngine.ParticleSystem::set_startSpeed(System.Single)");
// The color travels by reference, as both the & in the text and the const Color& in the function
// type say, so set_startColor can hand over its by-value parameter directly.
ManagedInternalCall<void (*)(ParticleSystem*, const Color&)> s_SetStartColor(
    "VeltoEngine.ParticleSystem::INTERNAL_set_startColor(VeltoEngine.Color&)");
ManagedInternalCall<void (*)(ParticleSystem*, float)> s_SetGravityModifier(
    "VeltoEngine.ParticleSystem::set_gravityModifier(System.Single)");
ManagedInternalCall<void (*)(ParticleSystem*)> s_Play("VeltoEngine.ParticleSystem::Internal_Play()");
ManagedInternalCall<void (*)(ParticleSystem*)> s_Stop("VeltoEngine.ParticleSystem::Internal_Stop()");
ManagedInternalCall<void (*)(ParticleSystem*)> s_Clear("VeltoEngine.ParticleSystem::Internal_Clear()");

// A pointer to a member function lets Play, Stop and Clear share one walk and differ just in the
// call they pass.
typedef void (ParticleSystem::*SystemCall)();

// The call on every system of the tree, or on this one only.
void ForTree(ParticleSystem* self, bool withChildren, SystemCall call)
{
    // This path skips the tree walk, so for a destroyed system the exception comes from the
    // internal call itself.
    if (!withChildren)
    {
        (self->*call)();
        return;
    }
    // The whole tree is collected before the first call is made, and self is entry 0, so it needs
    // no call of its own. For a destroyed self the result is null, and using it below raises the
    // null reference that callers of Play() see.
    Ref<System::Array<Ref<ParticleSystem>>> systems = ParticleSystem::GetParticleSystems(self);
    for (int32_t i = 0; i < systems->get_Length(); ++i)
        ((*systems)[i].Get()->*call)();
}
} // namespace

float ParticleSystem::get_emissionRate() { return s_GetEmissionRate(this); }
void ParticleSystem::set_emissionRate(float value) { s_SetEmissionRate(this, value); }
void ParticleSystem::set_startSpeed(float value) { s_SetStartSpeed(this, value); }
void ParticleSystem::set_startColor(Color value) { s_SetStartColor(this, value); }
void ParticleSystem::set_gravityModifier(float value) { s_SetGravityModifier(this, value); }
void ParticleSystem::Internal_Play() { s_Play(this); }
void ParticleSystem::Internal_Stop() { s_Stop(this); }
void ParticleSystem::Internal_Clear() { s_Clear(this); }

void ParticleSystem::Play(bool withChildren) { ForTree(this, withChildren, &ParticleSystem::Internal_Play); }
void ParticleSystem::Stop(bool withChildren) { ForTree(this, withChildren, &ParticleSystem::Internal_Stop); }
void ParticleSystem::Clear(bool withChildren) { ForTree(this, withChildren, &ParticleSystem::Internal_Clear); }

Ref<System::Array<Ref<ParticleSystem>>> ParticleSystem::GetParticleSystems(Ref<ParticleSystem> root)
{
    // op_Implicit is false for a null reference and for a wrapper whose native object is gone, so
    // both give a null array instead of an exception.
    if (!Object::op_Implicit(root))
        return nullptr;
    auto systems = ManagedNew<System::Collections::Generic::List<Ref<ParticleSystem>>>();
    // The recursion adds just the systems below a transform, so the root is put in first.
    systems->Add(root);
    GetDirectParticleSystemChildrenRecursive(root->get_transform(), systems);
    // The number of systems is known once the walk is done, so the list is copied into an array of
    // exactly that length.
    Ref<System::Array<Ref<ParticleSystem>>> array = System::Array<Ref<ParticleSystem>>::New(systems->get_Count());
    for (int32_t i = 0; i < systems->get_Count(); ++i)
        (*array)[i] = (*systems)[i];
    return array;
}

void ParticleSystem::GetDirectParticleSystemChildrenRecursive(
    Ref<Transform> transform, Ref<System::Collections::Generic::List<Ref<ParticleSystem>>> systems)
{
    // GetEnumerator hands back a plain managed object, so it is cast to the transform's own
    // enumerator before the children can be stepped through.
    Ref<ManagedObject> walk = transform->GetEnumerator();
    Transform::Enumerator& children = *CastObject<Transform::Enumerator>(walk);
    while (children.MoveNext())
    {
        Ref<Transform> child = CastObject<Transform>(children.get_Current());
        Ref<ParticleSystem> system = child->GetComponent<ParticleSystem>();
        // A child without a system ends its branch, and nothing below it is visited. If A holds B
        // and a plain D, B holds C, and D holds E, with systems on A, B, C and E, the result is A,
        // B, C.
        if (!Object::op_Implicit(system))
            continue;
        // Adding before descending puts a system ahead of those below it; its later siblings
        // follow after its whole branch.
        systems->Add(system);
        GetDirectParticleSystemChildrenRecursive(child, systems);
    }
}

namespace
{
// Play, Stop and Clear are each registered twice under one name, with and without the bool. The
// casts select the overload, as the address of an overloaded method is ambiguous on its own.
ManagedClassRegistration<ParticleSystem, Component> s_ParticleSystem(
    kManagedEngineImageName, "VeltoEngine", "ParticleSystem", [](ManagedClassBuilder<ParticleSystem>& c) {
        c.Method("get_emissionRate", &ParticleSystem::get_emissionRate)
            .Method("set_emissionRate", &ParticleSystem::set_emissionRate)
            .Method("set_startSpeed", &ParticleSystem::set_startSpeed)
            .Method("set_startColor", &ParticleSystem::set_startColor)
            .Method("set_gravityModifier", &ParticleSystem::set_gravityModifier)
            .Method("Play", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Play))
            .Method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
            .Method("Stop", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Stop))
            .Method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
            .Method("Clear", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Clear))
            .Method("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear))
            .Method("Internal_Play", &ParticleSystem::Internal_Play)
            .Method("Internal_Stop", &ParticleSystem::Internal_Stop)
            .Method("Internal_Clear", &ParticleSystem::Internal_Clear)
            .Method("GetParticleSystems", &ParticleSystem::GetParticleSystems)
            .Method("GetDirectParticleSystemChildrenRecursive", &ParticleSystem::GetDirectParticleSystemChildrenRecursive);
    });

// Registered as a value type, so it is no managed reference. The fields are marked private, and
// the get_ and set_ methods give scripts access to them.
ManagedValueTypeRegistration<Particle> s_Particle(kManagedEngineImageName, "VeltoEngine", "Particle",
                                                  [](ManagedClassBuilder<Particle>& c) {
    c.Field("m_Position", &Particle::m_Position, kManagedFieldPrivate)
        .Field("m_Velocity", &Particle::m_Velocity, kManagedFieldPrivate)
        .Field("m_Size", &Particle::m_Size, kManagedFieldPrivate)
        .Field("m_Rotation", &Particle::m_Rotation, kManagedFieldPrivate)
        .Field("m_AngularVelocity", &Particle::m_AngularVelocity, kManagedFieldPrivate)
        .Field("m_Lifetime", &Particle::m_Lifetime, kManagedFieldPrivate)
        .Field("m_StartLifetime", &Particle::m_StartLifetime, kManagedFieldPrivate)
        .Field("m_Color", &Particle::m_Color, kManagedFieldPrivate)
        .Method("get_position", &Particle::get_position)
        .Method("set_position", &Particle::set_position)
        .Method("get_velocity", &Particle::get_velocity)
        .Method("set_velocity", &Particle::set_velocity)
        .Method("get_size", &Particle::get_size)
        .Method("set_size", &Particle::set_size)
        .Method("get_rotation", &Particle::get_rotation)
        .Method("set_rotation", &Particle::set_rotation)
        .Method("get_angularVelocity", &Particle::get_angularVelocity)
        .Method("set_angularVelocity", &Particle::set_angularVelocity)
        .Method("get_lifetime", &Particle::get_lifetime)
        .Method("set_lifetime", &Particle::set_lifetime)
        .Method("get_startLifetime", &Particle::get_startLifetime)
        .Method("set_startLifetime", &Particle::set_startLifetime)
        .Method("get_color", &Particle::get_color)
        .Method("set_color", &Particle::set_color);
});
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(ParticleSystem)
