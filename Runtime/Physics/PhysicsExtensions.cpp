/*
 * Holds the process-wide state of character controllers and vehicles, and reads joint forces. The
 * controller manager is created on demand for the current physics scene; the callbacks filter
 * pairs by layer and ignore rules and store hits as records. UpdateVehicles works in a fixed
 * order: it tags shapes and wheels, sizes the ray buffer, casts the suspension rays and then
 * updates the vehicles from those hits.
 */
#include "Runtime/Physics/PhysicsExtensions.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
PhysicsKit::ControllerManager* g_ControllerManager = nullptr;
}

PhysicsKit::ControllerManager* GetControllerManager() { return g_ControllerManager; }

void CreateControllerManager()
{
    if (g_ControllerManager == nullptr && GetPhysicsScene())
        g_ControllerManager = PhysicsKit::CreateControllerManager(*GetPhysicsScene());
}

void ReleaseControllerManager()
{
    if (g_ControllerManager)
        g_ControllerManager->release();
    g_ControllerManager = nullptr;
}

// Replaces a manager only where one exists, so a manager nobody asked for is not created. The new
// one belongs to the current scene; without a scene the pointer ends up null.
void RecreateControllerManager()
{
    if (g_ControllerManager == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport s_Report;
    return s_Report;
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback s_Filter;
    return s_Filter;
}

// Stores the hit instead of sending a message, and only when the controller's object would handle
// one. The position is narrowed from double to float.
void ControllerHitReport::RecordHit(Component& controller, Collider* hit, const double position[3],
                                    const Vector3f& normal, const Vector3f& direction, float length)
{
    GameObject* gameObject = controller.GetGameObjectPtr();
    if (gameObject == nullptr || !HasMessageHandler())
        return;
    if (!gameObject->WillHandleMessage(kOnControllerColliderHit))
        return;
    records.push_back(ControllerHitRecord{hit, Vector3f(float(position[0]), float(position[1]), float(position[2])),
                                          normal, direction, length});
}

// True lets the pair collide. The layers of the game objects are checked first, then the layers in
// the low byte of each shape's word0, then the ignore rules. A missing manager, object or shape
// leaves nothing further to check and gives true.
bool ControllerFilterCallback::filter(Component& a, const PhysicsKit::Shape* shapeA, Component& b,
                                      const PhysicsKit::Shape* shapeB) const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || a.GetGameObjectPtr() == nullptr || b.GetGameObjectPtr() == nullptr)
        return true;
    if (manager->GetIgnoreLayerCollision(a.GetGameObject().GetLayer(), b.GetGameObject().GetLayer()))
        return false;
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    const PhysicsKit::FilterData dataA = shapeA->getQueryFilterData(), dataB = shapeB->getQueryFilterData();
    if (manager->GetIgnoreLayerCollision(int(dataA.word0 & 0xFF), int(dataB.word0 & 0xFF)))
        return false;
    return !IsIgnoringCollision(dataA, dataB);
}

VehicleState& GetVehicleState()
{
    static VehicleState s_State;
    return s_State;
}

void UpdateVehicles(float timeStep)
{
    VehicleState& state = GetVehicleState();
    for (int vehicle : state.vehiclesToTag)
    {
        // The range check comes first because the index selects a bit in the dirty words. A
        // vehicle listed twice is tagged once, since the first pass clears its bit.
        if (vehicle < 0 || vehicle >= 256 || !state.IsDirty(vehicle) || size_t(vehicle) >= state.vehicles.size())
            continue;
        // Each word covers 32 vehicles: vehicle 37 is bit 5 of word 1.
        state.dirty[vehicle >> 5] &= ~(1u << (vehicle & 31));
        // Adding 1 keeps the tag of vehicle 0 nonzero: it gets 0x10000, and vehicle 37 gets
        // 0x260000. The tag fills the upper half of word2, and the masks below preserve the lower
        // 16 bits.
        const uint32_t tag = uint32_t(vehicle + 1) << 16;
        VehicleState::Vehicle& entry = state.vehicles[size_t(vehicle)];
        if (entry.actor)
        {
            PhysicsKit::Shape* shapes[8];
            // Shapes are fetched in blocks of 8, so 19 shapes arrive as 8, 8 and 3.
            for (uint32_t start = 0; start < entry.actor->getNbShapes(); start += 8)
            {
                const uint32_t count = entry.actor->getShapes(shapes, 8, start);
                for (uint32_t i = 0; i < count; ++i)
                {
                    PhysicsKit::FilterData data = shapes[i]->getQueryFilterData();
                    data.word2 = (data.word2 & 0xFFFFu) | tag;
                    shapes[i]->setQueryFilterData(data);
                }
            }
        }
        for (PhysicsKit::VehicleWheel& wheel : entry.wheels)
            wheel.sceneQueryFilter.word2 = (wheel.sceneQueryFilter.word2 & 0xFFFFu) | tag;
    }
    // Skipped entries are dropped as well, so a vehicle that was not tagged now has to be marked
    // and listed again.
    state.vehiclesToTag.clear();
    for (uint32_t& word : state.dirty)
        word = 0;
    // Growing discards the old hits and adds 32 spare entries: a need of 40 gives 72, and the
    // buffer grows here again only past 72.
    if (state.raycastBuffer.size() < state.wheelsNeedingRaycasts)
        state.raycastBuffer.assign(state.wheelsNeedingRaycasts + 32, PhysicsKit::QueryHit());
    if (state.vehicles.empty() || GetPhysicsScene() == nullptr)
        return;
    VehicleSuspensionRaycasts(state);
    VehicleUpdates(state, timeStep, GetPhysicsScene()->getGravity());
}

namespace
{
// The kit's view of the vehicle list.
std::vector<PhysicsKit::Vehicle> KitVehicles(VehicleState& state, std::vector<PhysicsKit::Vehicle*>& pointers,
                                             uint32_t& wheelCount)
{
    std::vector<PhysicsKit::Vehicle> vehicles(state.vehicles.size());
    wheelCount = 0;
    for (size_t i = 0; i < vehicles.size(); ++i)
    {
        vehicles[i].actor = state.vehicles[i].actor;
        // The view points into the state's own wheel vector, so changes the kit makes to wheels
        // land there. That vector must not be resized while the view is in use.
        vehicles[i].wheels = state.vehicles[i].wheels.data();
        vehicles[i].wheelCount = uint32_t(state.vehicles[i].wheels.size());
        wheelCount += vehicles[i].wheelCount;
    }
    // Pointers are taken once vehicles has its final size. Returning the vector moves or elides
    // it, which keeps the elements in place, so the pointers hold as long as the caller keeps the
    // result.
    pointers.resize(vehicles.size());
    for (size_t i = 0; i < vehicles.size(); ++i)
        pointers[i] = &vehicles[i];
    return vehicles;
}
} // namespace

void VehicleSuspensionRaycasts(VehicleState& state)
{
    // Reset first, so that without a scene VehicleUpdates gets a count of 0 and not that of the
    // last step.
    state.raycastCount = 0;
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    std::vector<PhysicsKit::Vehicle*> pointers;
    uint32_t wheels = 0;
    std::vector<PhysicsKit::Vehicle> vehicles = KitVehicles(state, pointers, wheels);
    // A vehicle kind that did not count its wheels still gets every ray.
    if (state.raycastBuffer.size() < wheels)
        state.raycastBuffer.resize(wheels + 32);
    state.raycastCount = PhysicsKit::VehicleSuspensionRaycasts(*scene, uint32_t(pointers.size()), pointers.data(),
                                                               uint32_t(state.raycastBuffer.size()),
                                                               state.raycastBuffer.data());
}

// Reads raycastBuffer and raycastCount, so VehicleSuspensionRaycasts has to run before it on the
// same vehicle list.
void VehicleUpdates(VehicleState& state, float timeStep, const PhysicsKit::Vec3& gravity)
{
    std::vector<PhysicsKit::Vehicle*> pointers;
    uint32_t wheels = 0;
    std::vector<PhysicsKit::Vehicle> vehicles = KitVehicles(state, pointers, wheels);
    // One result per wheel over all vehicles: two vehicles with 4 and 6 wheels need 10.
    state.wheelQueryResults.resize(wheels);
    PhysicsKit::VehicleUpdates(timeStep, gravity, state.tireFriction, uint32_t(pointers.size()), pointers.data(),
                               state.raycastBuffer.data(), state.raycastCount, state.wheelQueryResults.data());
}

void GetJointConstraintForce(const PhysicsKit::Joint& joint, Vector3f& linear, Vector3f& torque)
{
    // The kit fills its own vector type, and the values are then copied by component into the
    // engine's.
    PhysicsKit::Vec3 l, a;
    joint.getConstraintForce(l, a);
    linear = Vector3f(l.x, l.y, l.z);
    torque = Vector3f(a.x, a.y, a.z);
}
