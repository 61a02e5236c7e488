// The kit facilities kept beside the scene for components this build does not register: the
// character-controller manager with the engine's controller callbacks, the vehicle pre-step of
// every simulation step, and a joint's constraint force.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Collider;
class Component;

// The controller manager follows the scene: made at start-up and with every new scene.
void CreateControllerManager();
void ReleaseControllerManager();
void RecreateControllerManager();
PhysicsKit::ControllerManager* GetControllerManager();

// One hit of a moving controller, the record of "OnControllerColliderHit".
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f motionDirection;
    float motionLength = 0.0f;
};

class ControllerHitReport
{
public:
    // Kept only when the controller's game object receives "OnControllerColliderHit".
    void RecordHit(Component& controller, Collider* hit, const double position[3], const Vector3f& normal,
                   const Vector3f& direction, float length);
    std::vector<ControllerHitRecord> records;
};

class ControllerFilterCallback
{
public:
    // Whether two controllers (each with its actor's first shape) collide: their layers first,
    // then the ignore tests of the shapes' query filter words.
    bool filter(Component& a, const PhysicsKit::Shape* shapeA, Component& b, const PhysicsKit::Shape* shapeB) const;
};

ControllerHitReport& GetControllerHitReport();
ControllerFilterCallback& GetControllerFilterCallback();

struct VehicleState;
// The kit's suspension raycasts into the buffer, and its spring and tire update from them.
void VehicleSuspensionRaycasts(VehicleState& state);
void VehicleUpdates(VehicleState& state, float timeStep, const PhysicsKit::Vec3& gravity);

// The vehicles' bookkeeping, made with the scene. A vehicle kind fills the vehicle list (a body and
// its wheels) and marks vehicles dirty by number; without vehicles the pre-step only empties the
// tag list and the dirty bits.
struct VehicleState
{
    struct Vehicle
    {
        PhysicsKit::RigidDynamic* actor = nullptr;
        std::vector<PhysicsKit::VehicleWheel> wheels;
    };
    std::vector<Vehicle> vehicles;
    std::vector<int> vehiclesToTag;
    uint32_t dirty[8] = {};
    uint32_t wheelsNeedingRaycasts = 0;
    std::vector<PhysicsKit::QueryHit> raycastBuffer;
    // The raycasts cast into the buffer in the last pre-step, and one result per wheel.
    uint32_t raycastCount = 0;
    std::vector<PhysicsKit::VehicleWheelQueryResult> wheelQueryResults;
    PhysicsKit::TireFrictionPairs tireFriction;

    void MarkDirty(int vehicle) { dirty[(vehicle >> 5) & 7] |= 1u << (vehicle & 31); }
    bool IsDirty(int vehicle) const { return (dirty[(vehicle >> 5) & 7] >> (vehicle & 31)) & 1u; }
};
VehicleState& GetVehicleState();
void UpdateVehicles(float timeStep);

// What a joint's solver applied to its first body in the last step.
void GetJointConstraintForce(const PhysicsKit::Joint& joint, Vector3f& linear, Vector3f& torque);
