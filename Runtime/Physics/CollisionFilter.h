// The meaning of the four filter words every shape carries, and the scene's filter shader that
// decides from them, the layer matrix and the colliders' ignore sets whether a new pair of shapes
// is simulated, whether it is a trigger or a contact pair, which touches it reports and whether
// continuous detection applies. It runs on the kit's threads during a step and takes no lock.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

class Collider;

// word2 of the simulation filter data.
enum ShapeBodyBits : uint32_t
{
    kShapeOnStaticActor = 1,
    kShapeOnDynamicActor = 2,
    kShapeContinuous = 4,
    kShapeContinuousDynamic = 8,
    kShapeCollisionsSuppressed = 16,
};

// Contact-report requests in word0 above the layer: the kit's pair flags shifted left by 8.
enum ContactReportBits : uint32_t
{
    kReportTouchesAndPersists = 0x21C00,
    kReportTouches = 0x21400,
};

// The collider whose address word1 (low half) and word3 (high half) carry, or null.
inline Collider* ColliderFromFilterData(const PhysicsKit::FilterData& data)
{
    const uint64_t address = (uint64_t(data.word3) << 32) | uint64_t(data.word1);
    return reinterpret_cast<Collider*>(uintptr_t(address));
}
void SetColliderInFilterData(PhysicsKit::FilterData& data, const Collider* collider);
// The report bits of a supported-messages mask: 0x21C00 for a receiver of "OnCollisionStay",
// 0x21400 for one of "OnCollisionEnter" or "OnCollisionExit", else 0.
uint32_t ContactReportBitsForMask(uint32_t supportedMessages);

// Whether A's collider ignores B's (one direction; the owners keep the relation on both sides).
bool IsIgnoringCollision(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b);

// Query hit types.
enum QueryHitType : uint32_t
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2,
};

// The pre-filter of the vehicles' suspension rays over the query words: no hit on the ray's own
// vehicle (the same non-zero number in the upper half of word2), on a trigger, on layers that do
// not collide, on colliders that ignore each other or on shapes whose collisions are suppressed;
// a blocking hit otherwise.
uint32_t VehicleSuspensionPreFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::FilterData& shapeData);

uint16_t CollisionFilterShader(uint32_t attributes0, PhysicsKit::FilterData filterData0, uint32_t attributes1,
                               PhysicsKit::FilterData filterData1, uint16_t& pairFlags, const void* constantBlock,
                               uint32_t constantBlockSize);
