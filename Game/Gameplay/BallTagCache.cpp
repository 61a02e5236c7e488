/*
 * Turns a contact object's tag into a case number for each of four maps and remembers the answers
 * by instance id. The header's inline Case answers a repeat of the last object; other objects come
 * to CaseOfNewObject, which reads the tag text only for an id it has not stored. It fills all four
 * cases at once, so an object met through different messages is read once.
 */
#include "Game/Gameplay/BallTagCache.h"
#include "Game/GameUnit.h"

#include <cstring>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;

struct TagCase
{
    const char* tag;
    int32_t value;
};
const TagCase kCollisionEnter[] = {{kTagGround, CollisionTag::Ground}};
const TagCase kTriggerEnter[] = {{kTagHole, EnterTag::Hole},   {kTagOut, EnterTag::Out},     {kTagOutSecond, EnterTag::OutSecond},
                                 {kTagWater, EnterTag::Water}, {kTagZoneA, EnterTag::ZoneA}, {kTagZoneB, EnterTag::ZoneB},
                                 {kTagBonus, EnterTag::Bonus}};
const TagCase kTriggerStay[] = {{kTagWater, StayTag::Water}, {kTagDebug, StayTag::Debug}, {kTagWind, StayTag::Wind}};
const TagCase kTriggerExit[] = {{kTagZoneA, ExitTag::ZoneA}, {kTagZoneB, ExitTag::ZoneB}};

template<size_t N>
int32_t Lookup(const TagCase (&map)[N], const char* tag)
{
    for (const TagCase& entry : map)
        if (std::strcmp(entry.tag, tag) == 0)
            return entry.value;
    return -1;
}
} // namespace

int32_t Golf::BallTagCaseOfText(TagMap map, const char* tag)
{
    switch (map)
    {
        case TagMap::CollisionEnter: return Lookup(kCollisionEnter, tag);
        case TagMap::TriggerEnter: return Lookup(kTriggerEnter, tag);
        case TagMap::TriggerStay: return Lookup(kTriggerStay, tag);
        case TagMap::TriggerExit: return Lookup(kTriggerExit, tag);
    }
    // Reached only when map holds a value outside TagMap's four.
    return -1;
}

// Out of line, so that the inlined repeated case stays a compare and a load without a frame to set up.
[[gnu::noinline]] int32_t BallTagCache::CaseOfNewObject(TagMap map, VeltoEngine::GameObject* object, int32_t id)
{
    auto found = m_Cases.find(id);
    if (found == m_Cases.end())
    {
        const std::string tag = Cpp(object->get_tag());
        ObjectCases cases;
        // A tag listed as Water, for instance, stores {-1, 3, 0, -1}: case 3 on entering, case 0
        // on staying, absent from the other two maps.
        for (int m = 0; m < 4; ++m)
            cases.cases[m] = (int8_t)BallTagCaseOfText((TagMap)m, tag.c_str());
        found = m_Cases.emplace(id, cases).first;
    }
    // The id and its cases change together, because Case returns the stored pair on an id match
    // alone.
    m_LastID = id;
    m_LastCases = found->second;
    return found->second.cases[(int)map];
}

VELTO_GAME_UNIT(BallTagCache)
