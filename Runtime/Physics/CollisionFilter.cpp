/*
 * Answers whether two shapes may meet, from their filter words alone plus the layer matrix and the
 * ignore sets reached through the collider addresses in those words. The setter and the report-bit
 * function produce parts of the words; the shader and the suspension pre-filter read them back. An
 * address must therefore name a living collider for as long as its words can be read.
 */
#include "Runtime/Physics/CollisionFilter.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

// For example, address 0x123456780 becomes word1 = 0x23456780 and word3 = 0x1. A null collider
// gives two zeros, which read back as null.
void SetColliderInFilterData(PhysicsKit::FilterData& data, const Collider* collider)
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(collider));
    data.word1 = uint32_t(address);
    data.word3 = uint32_t(address >> 32);
}

uint32_t ContactReportBitsForMask(uint32_t supportedMessages)
{
    // Bit 1 is tested first because its result contains the other's bits: mask 3 must give
    // 0x21C00, not 0x21400.
    if (supportedMessages & 1)
        return kReportTouchesAndPersists;
    if (supportedMessages & 2)
        return kReportTouches;
    return 0;
}

namespace
{
inline bool IgnoresPair(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b)
{
    const Collider* first = ColliderFromFilterData(a);
    const Collider* second = ColliderFromFilterData(b);
    if (first == nullptr || second == nullptr)
        return false;
    return first->IsIgnoring(second);
}
} // namespace

bool IsIgnoringCollision(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b) { return IgnoresPair(a, b); }

uint16_t CollisionFilterShader(uint32_t attributes0, PhysicsKit::FilterData filterData0, uint32_t attributes1,
                               PhysicsKit::FilterData filterData1, uint16_t& pairFlags, const void*, uint32_t)
{
    // Both tests always run; the layer test logs a layer out of range.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool ignoreLayers =
        manager && manager->GetIgnoreLayerCollision(int(filterData0.word0 & 0xFF), int(filterData1.word0 & 0xFF));
    const bool ignorePair = IgnoresPair(filterData0, filterData1);
    if ((filterData0.word2 & kShapeCollisionsSuppressed) || ignoreLayers || ignorePair ||
        (filterData1.word2 & kShapeCollisionsSuppressed))
        return PhysicsKit::kFilterSuppress;
    // A request from either side is enough. The shift drops the layer byte and brings the reports
    // to the kit's positions: 0x21C00 becomes 0x21C.
    uint16_t flags = uint16_t((filterData0.word0 | filterData1.word0) >> 8);
    if ((attributes0 | attributes1) & PhysicsKit::kFilterTrigger)
        flags |= PhysicsKit::kPairTriggerDefault;
    else
        flags |= PhysicsKit::kPairContactDefault;
    // One side continuous against a static side, or continuous dynamic against a dynamic side.
    const uint32_t continuous =
        (((filterData1.word2 >> 2) & filterData0.word2) | ((filterData0.word2 >> 2) & filterData1.word2)) & 0x3FF3;
    if (continuous != 0)
        flags |= PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectCCDContact;
    pairFlags = flags;
    return PhysicsKit::kFilterDefault;
}

uint32_t VehicleSuspensionPreFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::FilterData& shapeData)
{
    // Zero means untagged, so it is excluded; otherwise an untagged ray would pass through
    // untagged shapes.
    const uint32_t vehicle = queryData.word2 >> 16;
    if (vehicle != 0 && vehicle == (shapeData.word2 >> 16))
        return kQueryHitNone;
    const Collider* collider = ColliderFromFilterData(shapeData);
    if (collider && collider->GetIsTrigger())
        return kQueryHitNone;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if ((manager && manager->GetIgnoreLayerCollision(int(queryData.word0 & 0xFF), int(shapeData.word0 & 0xFF))) ||
        IgnoresPair(queryData, shapeData) || (queryData.word2 & kShapeCollisionsSuppressed) ||
        (shapeData.word2 & kShapeCollisionsSuppressed))
        return kQueryHitNone;
    return kQueryHitBlock;
}
