// The ball's contact tags, looked up once per object: the case number of an object's tag in one
// of the ball's maps (-1 when the tag is not in it). Each ball holds its own cache, so a new scene
// (whose objects may reuse instance ids) starts with an empty one.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace Golf
{
enum class TagMap : int32_t
{
    CollisionEnter = 0,
    TriggerEnter = 1,
    TriggerStay = 2,
    TriggerExit = 3,
};

// The cases of each map, by the tag they stand for.
namespace CollisionTag
{
enum : int32_t { Ground = 0 };
}
namespace EnterTag
{
enum : int32_t { Hole = 0, Out, OutSecond, Water, ZoneA, ZoneB, Bonus };
}
namespace StayTag
{
enum : int32_t { Water = 0, Debug, Wind };
}
namespace ExitTag
{
enum : int32_t { ZoneA = 0, ZoneB };
}

// The case of a tag text in a map, -1 when it is not in it.
int32_t BallTagCaseOfText(TagMap map, const char* tag);

// The object's tag is read as text the first time the object is met only; the game never changes
// a tag at run time.
class BallTagCache
{
public:
    int32_t Case(TagMap map, Ref<VeltoEngine::GameObject> object);

private:
    // Every map's case of one object.
    struct ObjectCases
    {
        int8_t cases[4];
    };
    int32_t CaseOfNewObject(TagMap map, VeltoEngine::GameObject* object, int32_t id);

    std::unordered_map<int32_t, ObjectCases> m_Cases;
    // Stay messages repeat for the same object every physics step: the last one is kept apart.
    int32_t m_LastID = 0;
    ObjectCases m_LastCases = {};
};

// Inline, so that the repeated case is a compare and a load in the message handler itself.
inline int32_t BallTagCache::Case(TagMap map, Ref<VeltoEngine::GameObject> object)
{
    VeltoEngine::GameObject* target = object.Get();
    if (!target)
        return -1;
    const int32_t id = target->m_InstanceID;
    if (id == m_LastID && id != 0) [[likely]]
        return m_LastCases.cases[(int)map];
    return CaseOfNewObject(map, target, id);
}
} // namespace Golf
