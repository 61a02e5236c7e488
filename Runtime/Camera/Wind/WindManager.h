// Local wind for trees: the wind object (our own simulation), the scene's wind sources, and the
// manager that hands each registered wind the wind reaching it once per frame.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class GameObject;
class ShaderPropertyBlock;
struct FastPropertyName;

enum { kWindShaderVectorCount = 16 };

// A tree's wind state. The direction and strength blend towards the target; advancing writes the
// sixteen shader vectors from the state at that time.
class TreeWind
{
public:
    TreeWind();
    // direction is normalized, strength at least 0.
    void SetTarget(const Vector3f& direction, float strength);
    void Advance(double time, bool enabled);
    // Moves the clock without simulating, so that the next advance does not jump.
    void SetTimeStamp(double time) { m_Time = time; }

    const Vector3f& GetTargetDirection() const { return m_TargetDirection; }
    float GetTargetStrength() const { return m_TargetStrength; }
    const Vector3f& GetDirection() const { return m_Direction; }
    float GetStrength() const { return m_Strength; }
    double GetTime() const { return m_Time; }
    bool IsEnabled() const { return m_Enabled; }
    const Vector4f* GetShaderVectors() const { return m_Vectors; }
    // The sixteen vectors and "_WindEnabled" into a renderer's properties.
    void WriteShaderProperties(ShaderPropertyBlock& properties) const;

private:
    Vector3f m_Direction;
    float m_Strength;
    Vector3f m_TargetDirection;
    float m_TargetStrength;
    double m_Time;
    double m_Phase;
    bool m_Enabled;
    Vector4f m_Vectors[kWindShaderVectorCount];
};

// One entry of the scene's wind source list; the particles' external forces read the same list.
struct WindSource : public ListElement
{
    GameObject* gameObject = nullptr; // for its transform
    int32_t mode = 0;                 // 0 directional, 1 spherical
    float radius = 20.0f;
    float windMain = 1.0f;
    float windPulseMagnitude = 0.0f;
    float windPulseFrequency = 0.0f;
};

// The global list, made on first use and destroyed at engine clean-up.
ListHead& GetWindSources();

// What a source adds for a tree's bounds; false when it adds nothing.
bool GetWindSourceContribution(const WindSource& source, const AABB& bounds, int mode, Vector3f& direction,
                               float& strength);

// A wind that follows the wind at a position (the tree's bounds); made from the manager's pool.
struct LocalWind
{
    AABB bounds;
    TreeWind* wind;
    bool needsUpdate;
};

class WindManager
{
public:
    WindManager();
    ~WindManager();

    void AddSharedWind(TreeWind* wind);
    void RemoveSharedWind(TreeWind* wind);
    // The wind is advanced in the next update.
    void FlagSharedWind(TreeWind* wind);

    LocalWind* CreateLocalWind(TreeWind* wind, const AABB& bounds);
    void DestroyLocalWind(LocalWind* local);

    // Sum of the directional sources, computed once per update time.
    const Vector3f& GetGlobalWind();
    void UpdateWinds(float time);

    size_t GetSharedWindCount() const { return m_SharedWinds.size(); }
    size_t GetLocalWindCount() const { return m_LocalWinds.size(); }

private:
    struct SharedWind
    {
        TreeWind* wind;
        bool needsUpdate;
    };
    dynamic_array<SharedWind> m_SharedWinds;
    dynamic_array<LocalWind*> m_LocalWinds;
    Vector3f m_CachedGlobalWind;
    float m_CacheTime;
    float m_LastUpdateTime;
};

// Made by the static set-up, which also installs the per-frame update; null before it runs.
WindManager* GetWindManager();
// The wind shader property names: the sixteen vectors, then "_WindEnabled".
const FastPropertyName* GetWindShaderProperties();
// Referenced from the linked registrations so that the set-up is linked into the player.
void LinkLocalWind();
