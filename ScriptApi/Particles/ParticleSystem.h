// Script API: ParticleSystem, whose properties and play, stop and clear each forward to one
// internal call and may act on the whole tree of systems below it, and the legacy Particle record.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{

struct ParticleSystem : Component
{
    float get_emissionRate();
    void set_emissionRate(float value);
    void set_startSpeed(float value);
    void set_startColor(Color value);
    void set_gravityModifier(float value);

    void Play(bool withChildren);
    void Play() { Play(true); }
    void Stop(bool withChildren);
    void Stop() { Stop(true); }
    void Clear(bool withChildren);
    void Clear() { Clear(true); }

    void Internal_Play();
    void Internal_Stop();
    void Internal_Clear();

    // The root and every system below it that is reached through systems only, depth first; null
    // for a null or destroyed root.
    static Ref<System::Array<Ref<ParticleSystem>>> GetParticleSystems(Ref<ParticleSystem> root);
    static void GetDirectParticleSystemChildrenRecursive(
        Ref<Transform> transform, Ref<System::Collections::Generic::List<Ref<ParticleSystem>>> systems);
};

// A particle as the legacy particle API hands it over; nothing in the engine reads it.
struct Particle
{
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Lifetime;
    float m_StartLifetime;
    Color m_Color;

    Vector3 get_position() { return m_Position; }
    void set_position(Vector3 value) { m_Position = value; }
    Vector3 get_velocity() { return m_Velocity; }
    void set_velocity(Vector3 value) { m_Velocity = value; }
    float get_size() { return m_Size; }
    void set_size(float value) { m_Size = value; }
    float get_rotation() { return m_Rotation; }
    void set_rotation(float value) { m_Rotation = value; }
    float get_angularVelocity() { return m_AngularVelocity; }
    void set_angularVelocity(float value) { m_AngularVelocity = value; }
    float get_lifetime() { return m_Lifetime; }
    void set_lifetime(float value) { m_Lifetime = value; }
    float get_startLifetime() { return m_StartLifetime; }
    void set_startLifetime(float value) { m_StartLifetime = value; }
    Color get_color() { return m_Color; }
    void set_color(Color value) { m_Color = value; }
};

} // namespace VeltoEngine
