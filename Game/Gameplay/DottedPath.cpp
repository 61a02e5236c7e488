/*
 * Keeps the looked-up handles of two dot sets, so that redrawing either one needs no new lookups.
 */
#include "Game/Gameplay/DottedPath.h"
#include "Game/GameUnit.h"


using namespace Golf;

Ref<ManagedObject>* DottedPath::Cache(DotSet* set)
{
    for (int32_t k = 0; k < 2; ++k)
        if (m_Sets[k].set.Get() == set)
        {
            m_LastUsed = k;
            return m_Sets[k].entries.Get()->Elements();
        }
    // A set found in neither cache replaces the one not used last.
    m_LastUsed = 1 - m_LastUsed;
    SetCache& cache = m_Sets[m_LastUsed];
    cache.entries = System::Array<Ref<ManagedObject>>::New(3 * int64_t(set->get_Length()));
    cache.set = set;
    return cache.entries.Get()->Elements();
}

void DottedPath::Refresh(Ref<ManagedObject>* entry, const Ref<PointInfo>& dot)
{
    // Both lookups precede the writes, so one that raises leaves the entry unchanged.
    Ref<VeltoEngine::Transform> transform = dot->get_transform();
    Ref<VeltoEngine::GameObject> object = dot->get_gameObject();
    entry[1] = transform.Get();
    entry[2] = object.Get();
    entry[0] = dot.Get();
}

VELTO_GAME_UNIT(DottedPath)
