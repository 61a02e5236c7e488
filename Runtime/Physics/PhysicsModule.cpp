// The 3D module's entry: its three callbacks in the module arrays, which publish the module's
// interface (the particles read their gravity through it) and fill the doors other libraries left
// for it (the wake after a scene load, the collision-mesh cache, the skinned cloth), and empty
// them again.
#include <cmath>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/SkinnedMeshCloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Input/CollisionReport.h"

namespace
{
// Looks the manager up at each call instead of keeping a pointer, so a scene load without a
// manager does nothing here.
void ReawakePhysicsManager()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Awake(0);
}

// The default of (0, -9.81, 0) serves two cases: no manager, and a stored vector with a NaN or
// infinite component. One bad component replaces the whole vector, so (3, NaN, 0) gives (0, -9.81,
// 0) and the 3 is dropped too.
Vector3f ManagerGravity()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const Vector3f gravity = manager ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    // Stored gravity that is not a number would spread through every particle.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return Vector3f(0.0f, -9.81f, 0.0f);
    return gravity;
}

// Does nothing; it is what RegisterModule_Physics puts in the afterRegistration array.
void AfterPhysicsRegistration(ModuleCallbackArrays&) {}

// The module's operations for other modules: stateless forwards to the manager, the bodies, the
// colliders and the cooking.
class PhysicsModule : public IPhysics
{
public:
    // Writes the same four values that GetRigidbodyState reads, so a state that was read can be
    // handed back to restore the body.
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override
    {
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
    }
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override { return body.GetVelocity(); }
    Vector3f GetGravity() override { return ManagerGravity(); }
    void SetCapsuleHeight(Collider& capsule, float height) override { capsule.SetCapsuleHeight(height); }
    ScriptingObjectPtr ConvertContactToCollision(const CollisionPairRecord& contact) override
    {
        return BuildCollisionReport(contact);
    }
    int32_t GetColliderMaterial(Collider& collider) override { return collider.GetMaterial(); }
    // Gives the instance ID of the shared mesh, with 0 standing for a collider that has none.
    int32_t GetMeshColliderMesh(Collider& meshCollider) override
    {
        const Object* mesh = meshCollider.GetSharedMeshObject();
        return mesh ? mesh->GetInstanceID() : 0;
    }
    void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformKind) override
    {
        // The leading :: is needed: without it the name would find this member, which takes the
        // same arguments, and the call would recurse without end.
        return ::CreateCollisionMesh(mesh, convex, transform, transformKind);
    }
    // An empty array is how the caller learns of failure: it is cleared first and filled only when
    // the cooking succeeds.
    void CookCollisionMeshData(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& out) override
    {
        out.clear();
        PhysicsKit::Cooking* cooking = GetPhysicsCooking();
        if (cooking == nullptr)
            return;
        // The cooking object outlives this call, so its parameters are copied before the target
        // platform is changed. Without the restore at the end, later cooking through the same
        // object would still aim at this call's platform.
        const PhysicsKit::CookingParams saved = cooking->getParams();
        PhysicsKit::CookingParams params = saved;
        params.targetPlatform = uint32_t(targetPlatform);
        cooking->setParams(params);
        MemoryStream stream;
        Matrix4x4f identity;
        identity.SetIdentity();
        // The bytes are copied out because the stream and its buffer end with this function.
        if (CookMeshToStream(mesh, convex, identity, 0, stream))
            out.assign(stream.GetData(), stream.GetData() + stream.GetSize());
        // Reached whether or not the mesh could be cooked; a return added between the two
        // setParams calls would skip it.
        cooking->setParams(saved);
    }
    void UpdateClothFromMesh(Cloth& cloth, const void* vertices, const void* normals, const void*, int stride,
                             bool finish) override
    {
        // The renderer's buffers are handed over for the results to be written into.
        cloth.ProcessSkinnedVertices(const_cast<void*>(vertices), const_cast<void*>(normals), stride);
        // With finish false the vertices are only handed over, and no results are fetched in this
        // call.
        if (finish)
            cloth.FetchResults();
    }
    void ReleaseKitObject(PhysicsKit::Actor* object) override
    {
        if (object)
            object->release();
    }
    // The descriptor must point to a HeightFieldDesc, since the cast from void cannot check it.
    // The caller gets the kit's height field as an untyped pointer, or null.
    void* CreateHeightField(const void* descriptor) override
    {
        PhysicsKit::Physics* physics = GetPhysicsSDK();
        if (descriptor == nullptr || physics == nullptr)
        {
            // When both the descriptor and the kit are absent, the message names the descriptor.
            LogMessage(descriptor ? "CreateHeightField: the physics kit is not loaded"
                                  : "CreateHeightField: no height-field descriptor given",
                       0, "", 0, kLogModeError, 0, 0, 0);
            return nullptr;
        }
        // The kit checks the descriptor and logs what is wrong through its error stream.
        return physics->createHeightField(*static_cast<const PhysicsKit::HeightFieldDesc*>(descriptor));
    }
    // The pointer must come from a triangle mesh and not a convex one: the type is lost in the
    // void pointer, so the caller has to remember which release function fits.
    void ReleaseTriangleMesh(void* mesh) override
    {
        if (mesh)
            static_cast<PhysicsKit::TriangleMesh*>(mesh)->release();
    }
    void ReleaseConvexMesh(void* mesh) override
    {
        if (mesh)
            static_cast<PhysicsKit::ConvexMesh*>(mesh)->release();
    }
    void* CreateMeshFromCookedData(bool convex, const void* data, int32_t size) override
    {
        return ::CreateMeshFromCookedData(convex, data, size);
    }
    // Fits raw memory from ::operator new only, because no destructor runs. A null pointer is
    // accepted.
    void FreeModuleMemory(void* pointer) override { ::operator delete(pointer); }
};

// The mesh's collision cache cooks and releases through the module.
void* CookMeshHook(Mesh& mesh, int kind)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Kind 1 asks for a convex mesh and any other value for a triangle mesh. Outside the class the
    // plain name reaches the free function, so no :: is needed here.
    return CreateCollisionMesh(mesh, kind == 1, identity, 0);
}
void* CookedDataHook(int kind, const uint8_t* bytes, uint32_t count)
{
    // The size is passed on as a signed 32-bit number. A count of 0x80000000 would turn into
    // -2147483648, so anything above 0x7FFFFFFF is refused with null.
    if (count > 0x7FFFFFFFu)
        return nullptr;
    return CreateMeshFromCookedData(kind == 1, bytes, int32_t(count));
}
void ReleaseTriangleHook(void* mesh)
{
    if (mesh)
        static_cast<PhysicsKit::TriangleMesh*>(mesh)->release();
}
void ReleaseConvexHook(void* mesh)
{
    if (mesh)
        static_cast<PhysicsKit::ConvexMesh*>(mesh)->release();
}
// Owned here: made by CreatePhysicsModule and deleted by DestroyPhysicsModule, while the interface
// slot only borrows it.
PhysicsModule* g_Module = nullptr;
// The two release hooks have the same type, so swapping them would compile and release meshes as
// the wrong kind. The table's address also serves as its identity when the hooks are taken out
// again.
const MeshPhysicsHooks kMeshHooks = {&CookMeshHook, &CookedDataHook, &ReleaseTriangleHook, &ReleaseConvexHook};

} // namespace

// A second call without a destroy in between keeps the existing module and just sets the doors
// again.
void CreatePhysicsModule()
{
    GetSceneLoadingCallbacks().reawakePhysics = &ReawakePhysicsManager;
    if (g_Module == nullptr)
        g_Module = new PhysicsModule();
    SetIPhysics(g_Module);
    SetMeshPhysicsHooks(&kMeshHooks);
    InstallSkinnedMeshCloth();
}

// The wake callback, the mesh hooks and the interface are emptied only while they still hold this
// module's own entry, so a replacement set by someone else stays in place.
void DestroyPhysicsModule()
{
    if (GetSceneLoadingCallbacks().reawakePhysics == &ReawakePhysicsManager)
        GetSceneLoadingCallbacks().reawakePhysics = nullptr;
    RemoveSkinnedMeshCloth();
    if (GetMeshPhysicsHooks() == &kMeshHooks)
        SetMeshPhysicsHooks(nullptr);
    // Has to come before the delete, or GetIPhysics would go on handing out a pointer to a deleted
    // object.
    if (GetIPhysics() == g_Module)
        SetIPhysics(nullptr);
    delete g_Module;
    // Lets a later CreatePhysicsModule make a new module.
    g_Module = nullptr;
}

void RegisterModule_Physics()
{
    // The module's binding unit is linked with the module; RegisterInternalCalls runs it.
    KeepRegistrationsLinked({&RegisterBindings_Physics});
    // Only stores the callbacks; the module object is not made until the initialize callback runs.
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.RegisterOnce(&CreatePhysicsModule);
    modules.afterRegistration.RegisterOnce(&AfterPhysicsRegistration);
    modules.cleanup.RegisterOnce(&DestroyPhysicsModule);
}
