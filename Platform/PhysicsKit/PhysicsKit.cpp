// The kit's foundation and physics object: creation with the version word, Bullet's memory sent
// through the foundation's allocator, error reports, the material table, tasks and triangle data.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <LinearMath/btAlignedAllocator.h>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
// One foundation and one physics object live at a time: the create functions refuse a second, and
// release clears the pointer so that another can be made.
Foundation* g_Foundation = nullptr;
Physics* g_Physics = nullptr;
// Stays in force until SetCreationFailure is called again, so kFailNothing must be set before a
// normal creation can follow.
CreationFailure g_Failure = kFailNothing;
bool g_ExtensionsOpen = false;
// The allocator of the live foundation; each block records its allocator in a 16-byte header, so
// blocks freed after the foundation changed still go back where they came from.
AllocatorCallback* g_Allocator = nullptr;
// Larger than the one pointer it holds, because adding 16 keeps an aligned block aligned: a block
// at 0x1000 is handed out as 0x1010.
constexpr size_t kHeader = 16;

// Gives null before a first foundation has set the allocator, and when the allocator itself fails.
// The allocator must outlive its blocks, since FreeBlock calls it through the pointer in the
// header.
void* AllocateBlock(size_t size)
{
    AllocatorCallback* allocator = g_Allocator;
    if (allocator == nullptr)
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(allocator->allocate(size + kHeader, "PhysicsKit", __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<AllocatorCallback**>(block) = allocator;
    return block + kHeader;
}

// Steps back over the header to find the allocator that made the block, so the pointer must be one
// that AllocateBlock gave out. Null is ignored.
void FreeBlock(void* pointer)
{
    if (pointer == nullptr)
        return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - kHeader;
    (*reinterpret_cast<AllocatorCallback**>(block))->deallocate(block);
}

// Alignments up to 16 need no padding, as long as the allocator keeps its promise of 16-byte
// aligned blocks.
void* BulletAlignedAllocate(size_t size, int alignment)
{
    if (alignment > 16)
        KIT_ERROR(kInternalError, "an alignment of %d bytes was asked for; blocks are 16-byte aligned", alignment);
    return AllocateBlock(size);
}

void* BulletAllocate(size_t size) { return AllocateBlock(size); }
} // namespace

void* KitAllocate(size_t size) { return AllocateBlock(size); }
void KitFree(void* pointer) { FreeBlock(pointer); }

// Reports through the global foundation; while there is none, the message is dropped. Codes are
// tested as bits of the level: a level of 12 passes kInvalidParameter (4) and kInvalidOperation
// (8) and drops kPerfWarning (128).
void ReportKitError(int code, const char* file, int line, const char* format, ...)
{
    if (g_Foundation == nullptr || (g_Foundation->getErrorLevel() & code) == 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // A long message is cut at 511 characters and still ends with a zero.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_Foundation->getErrorCallback().reportError(code, text, file, line);
}

void Foundation::error(int code, const char* file, int line, const char* format, ...) const
{
    if ((m_ErrorLevel & code) == 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_Errors->reportError(code, text, file, line);
}

void SetCreationFailure(CreationFailure failure) { g_Failure = failure; }

// The refusals come before any global is changed. The first two are reported through the caller's
// own errors object, since there may be no foundation to report through; a failure that was asked
// for returns null silently.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (version != kVersion)
    {
        errors.reportError(kInvalidParameter, "Wrong version: the kit's version word is 0x03030100", __FILE__,
                           __LINE__);
        return nullptr;
    }
    if (g_Foundation != nullptr)
    {
        errors.reportError(kInvalidOperation, "Foundation object exists already. Only one instance per process can be created.",
                           __FILE__, __LINE__);
        return nullptr;
    }
    if (g_Failure == kFailFoundation)
        return nullptr;
    g_Allocator = &allocator;
    // Both pairs of hooks free with FreeBlock, which expects the header AllocateBlock writes. They
    // must be in place before Bullet allocates, or a block from its default allocator would later
    // arrive without that header.
    btAlignedAllocSetCustom(&BulletAllocate, &FreeBlock);
    btAlignedAllocSetCustomAligned(&BulletAlignedAllocate, &FreeBlock);
    void* memory = AllocateBlock(sizeof(Foundation));
    if (memory == nullptr)
    {
        errors.reportError(kOutOfMemory, "The foundation could not be allocated", __FILE__, __LINE__);
        return nullptr;
    }
    // Built by placement new in the allocator's memory, so release has to run the destructor and
    // FreeBlock itself; a plain delete would not match.
    g_Foundation = new (memory) Foundation(allocator, errors);
    return g_Foundation;
}

Foundation* GetFoundation() { return g_Foundation; }

void Foundation::release()
{
    if (m_PhysicsCount != 0)
    {
        error(kInvalidOperation, __FILE__, __LINE__, "Foundation::release: the physics object is still alive");
        return;
    }
    // Cleared first, so GetFoundation and ReportKitError no longer reach an object that is being
    // destroyed.
    g_Foundation = nullptr;
    this->~Foundation();
    FreeBlock(this);
}

// The last two parameters are ignored. The foundation's physics count goes up here and down in
// Physics::release, which is how Foundation::release knows that it must refuse.
Physics* CreateBasePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale, bool, void*)
{
    if (version != kVersion)
    {
        foundation.error(kInvalidParameter, __FILE__, __LINE__, "Wrong version: the kit's version word is 0x03030100");
        return nullptr;
    }
    if (g_Physics != nullptr)
    {
        foundation.error(kInvalidOperation, __FILE__, __LINE__, "The physics object exists already");
        return nullptr;
    }
    if (g_Failure == kFailPhysics)
        return nullptr;
    // The negated comparisons also refuse NaN: NaN > 0 is false, while a test for <= 0 would let
    // it through.
    if (!(scale.length > 0.0f) || !(scale.mass > 0.0f) || !(scale.speed > 0.0f))
    {
        foundation.error(kInvalidParameter, __FILE__, __LINE__, "The tolerance scale must be positive");
        return nullptr;
    }
    void* memory = AllocateBlock(sizeof(Physics));
    if (memory == nullptr)
        return nullptr;
    g_Physics = new (memory) Physics(foundation, scale);
    ++foundation.m_PhysicsCount;
    return g_Physics;
}

Physics* GetPhysics() { return g_Physics; }

// Each part has its own bit and repeated calls change nothing; articulations and cloth together
// read as 5.
void RegisterArticulations(Physics& physics) { physics.m_RegisteredParts |= 1; }
void RegisterHeightFields(Physics& physics) { physics.m_RegisteredParts |= 2; }
void RegisterCloth(Physics& physics) { physics.m_RegisteredParts |= 4; }
void RegisterParticles(Physics& physics) { physics.m_RegisteredParts |= 8; }

bool InitExtensions(Physics&)
{
    g_ExtensionsOpen = true;
    return true;
}

void CloseExtensions() { g_ExtensionsOpen = false; }

void Physics::release()
{
    if (m_SceneCount != 0)
    {
        m_Foundation->error(kInvalidOperation, __FILE__, __LINE__, "Physics::release: scenes are still alive");
        return;
    }
    // Actors go before the materials: their shapes hold material references, and dropping a last
    // one writes to m_Materials, so the table must still exist.
    ReleaseLiveActors();
    EmptyGraveyard();
    // Materials still in the table are freed whatever their reference count, so a Material pointer
    // must not be used after this.
    for (uint32_t i = 0; i < m_MaterialCapacity; ++i)
        if (m_Materials[i])
            FreeBlock(m_Materials[i]);
    FreeBlock(m_Materials);
    --m_Foundation->m_PhysicsCount;
    g_Physics = nullptr;
    this->~Physics();
    FreeBlock(this);
}

// ---------------------------------------------------------------------------------------------
// Materials

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (m_MaterialCount >= kMaxMaterials)
    {
        m_Foundation->error(kInvalidOperation, __FILE__, __LINE__,
                            "Physics::createMaterial: the limit of %u materials is reached", kMaxMaterials);
        return nullptr;
    }
    // Every slot below the hint is taken, so the first null found is the lowest free slot. Ending
    // at the capacity means the table is full.
    uint32_t slot = m_FreeHint;
    while (slot < m_MaterialCapacity && m_Materials[slot] != nullptr)
        ++slot;
    if (slot == m_MaterialCapacity)
    {
        // Capacities run 16, 32, 64 and so on. When 16 slots are full, slot is 16, which is the
        // first empty entry of the 32-entry table, so no second search is needed.
        const uint32_t capacity = m_MaterialCapacity == 0 ? 16 : m_MaterialCapacity * 2;
        Material** grown = static_cast<Material**>(AllocateBlock(sizeof(Material*) * capacity));
        if (grown == nullptr)
            return nullptr;
        // Null marks a free slot, so the new upper half has to be zeroed before it is searched.
        std::memset(grown, 0, sizeof(Material*) * capacity);
        if (m_Materials)
            std::memcpy(grown, m_Materials, sizeof(Material*) * m_MaterialCapacity);
        FreeBlock(m_Materials);
        m_Materials = grown;
        m_MaterialCapacity = capacity;
    }
    void* memory = AllocateBlock(sizeof(Material));
    if (memory == nullptr)
        return nullptr;
    Material* material = new (memory) Material();
    material->m_Physics = this;
    material->m_Index = slot;
    // The setters do the checking: a refused value is reported and leaves its field at 0, and the
    // material is still created.
    material->setStaticFriction(staticFriction);
    material->setDynamicFriction(dynamicFriction);
    material->setRestitution(restitution);
    m_Materials[slot] = material;
    m_FreeHint = slot + 1;
    ++m_MaterialCount;
    return material;
}

uint32_t Physics::getNbMaterials() const { return m_MaterialCount; }

// startIndex counts live materials, not slots: with slots 0, 2 and 3 in use, a start of 1 writes
// the materials of slots 2 and 3.
uint32_t Physics::getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0, seen = 0;
    for (uint32_t i = 0; i < m_MaterialCapacity && written < bufferSize; ++i)
    {
        if (m_Materials[i] == nullptr)
            continue;
        if (seen++ >= startIndex)
            buffer[written++] = m_Materials[i];
    }
    return written;
}

void MaterialAccess::RemoveReference(Material& material)
{
    // A count already at 0 is left alone, because decrementing it would wrap to a huge number.
    if (material.m_References == 0 || --material.m_References != 0)
        return;
    Physics& physics = *material.m_Physics;
    physics.m_Materials[material.m_Index] = nullptr;
    // Keeps the hint's promise to createMaterial: if slot 3 is freed while the hint is 10, the
    // hint must drop to 3 or the search would pass the slot over.
    if (material.m_Index < physics.m_FreeHint)
        physics.m_FreeHint = material.m_Index;
    --physics.m_MaterialCount;
    material.~Material();
    FreeBlock(&material);
}

void Material::release() { MaterialAccess::RemoveReference(*this); }

namespace
{
// Negative or non-finite values are refused, as the library would assert on them.
bool CheckMaterialValue(float value, const char* what)
{
    if (std::isfinite(value) && value >= 0.0f)
        return true;
    KIT_ERROR(kInvalidParameter, "Material::%s: the value must be a finite number not below 0", what);
    return false;
}
} // namespace

void Material::setDynamicFriction(float value)
{
    if (CheckMaterialValue(value, "setDynamicFriction"))
        m_DynamicFriction = value;
}

void Material::setStaticFriction(float value)
{
    if (CheckMaterialValue(value, "setStaticFriction"))
        m_StaticFriction = value;
}

void Material::setRestitution(float value)
{
    if (!CheckMaterialValue(value, "setRestitution"))
        return;
    // A value such as 1.5 is refused, not clamped, and the old one stays. The friction setters
    // have no upper limit.
    if (value > 1.0f)
    {
        KIT_ERROR(kInvalidParameter, "Material::setRestitution: the value must be between 0 and 1");
        return;
    }
    m_Restitution = value;
}

void Material::setFrictionCombineMode(CombineMode mode)
{
    // An unknown mode must not be stored: CombineMaterialValues ranks modes by number, so it would
    // outrank the known ones and end in the average.
    if (uint32_t(mode) <= kCombineMax)
        m_FrictionCombine = mode;
    else
        KIT_ERROR(kInvalidParameter, "Material::setFrictionCombineMode: unknown combine mode %u", uint32_t(mode));
}

void Material::setRestitutionCombineMode(CombineMode mode)
{
    if (uint32_t(mode) <= kCombineMax)
        m_RestitutionCombine = mode;
    else
        KIT_ERROR(kInvalidParameter, "Material::setRestitutionCombineMode: unknown combine mode %u", uint32_t(mode));
}

// The enum values are the ranks, so the larger one decides and the order of the two materials does
// not matter. With 0.4 (average) and 0.8 (multiply) the result is 0.32; with average on both it is
// 0.6.
float CombineMaterialValues(float a, CombineMode modeA, float b, CombineMode modeB)
{
    switch (modeA > modeB ? modeA : modeB)
    {
    case kCombineMin:
        return a < b ? a : b;
    case kCombineMultiply:
        return a * b;
    case kCombineMax:
        return a > b ? a : b;
    default:
        return 0.5f * (a + b);
    }
}

// Only the attributes are read; the filter records and the constant block are ignored. One trigger
// is enough to make a trigger pair, with flags 20 (touch found 4, lost 16); other pairs get 1025
// (solve 1, discrete detection 1024).
uint16_t DefaultSimulationFilterShader(uint32_t attributes0, FilterData, uint32_t attributes1, FilterData,
                                       uint16_t& pairFlags, const void*, uint32_t)
{
    if ((attributes0 | attributes1) & kFilterTrigger)
        pairFlags = kPairTriggerDefault;
    else
        pairFlags = kPairContactDefault;
    return kFilterDefault;
}

// ---------------------------------------------------------------------------------------------
// Tasks

void LightCpuTask::setContinuation(TaskManager& manager, BaseTask* continuation)
{
    m_TaskManager = &manager;
    m_Continuation = continuation;
    // This first reference is the caller's, and the task is not submitted until it is dropped. The
    // store overwrites the count, so a task must not be armed while references to it are pending.
    m_RefCount.store(1, std::memory_order_release);
    // Holds the continuation back until this task's release. A continuation that is itself a
    // LightCpuTask must be armed before the tasks in front of it, or its own store of 1 would wipe
    // out their references. Armed first, with two tasks ahead, it stands at 3.
    if (continuation)
        continuation->addReference();
}

void LightCpuTask::addReference()
{
    if (m_TaskManager)
        m_TaskManager->addReference(*this);
    else
        m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

// Only the manager's path starts the task at zero; without a manager the count falls and nothing
// runs.
void LightCpuTask::removeReference()
{
    if (m_TaskManager)
        m_TaskManager->decrReference(*this);
    else
        m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
}

void LightCpuTask::release()
{
    // Nothing is written without a continuation: a finished task's owner may arm it again on
    // another thread as soon as its run has been seen.
    BaseTask* continuation = m_Continuation;
    if (continuation == nullptr)
        return;
    // Cleared before the reference is dropped: removeReference may set the continuation going at
    // once, and if this task is then armed again, a later clear would erase its new continuation.
    m_Continuation = nullptr;
    continuation->removeReference();
}

void TaskManager::addReference(LightCpuTask& task) { task.m_RefCount.fetch_add(1, std::memory_order_acq_rel); }

void TaskManager::decrReference(LightCpuTask& task)
{
    // fetch_sub returns the count before the subtraction, so 1 means this call dropped the last
    // reference. Of several threads only one sees it, and the task is submitted once.
    if (task.m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (m_Dispatcher)
        m_Dispatcher->submitTask(task);
    else
    {
        // Does what a dispatcher would do, on this thread. The release may drop the continuation's
        // last reference and run that task too, nested inside this call.
        task.run();
        task.release();
    }
}

// ---------------------------------------------------------------------------------------------
// Triangle meshes

struct TriangleMesh::Data
{
    // Bullet's vertex array keeps pointers into points and indices and copies neither, so both
    // must stay unchanged in size and place once arrays exists.
    KitVector<float> points;
    KitVector<int> indices;
    btTriangleIndexVertexArray* arrays = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
    // Empty for a mesh made directly from triangles; getTrianglesRemap then returns null.
    KitVector<uint32_t> remap;
    uint32_t references = 1;
};

struct ConvexMesh::Data
{
    KitVector<float> points;
    uint32_t references = 1;
};

// Friend of both mesh classes; it lets the free functions here reach their private data.
struct MeshAccess
{
    static btBvhTriangleMeshShape* Shape(const TriangleMesh& mesh) { return mesh.m_Data->shape; }
    static const float* ConvexPoints(const ConvexMesh& mesh) { return mesh.m_Data->points.data(); }
    static const TriangleMesh::Data& DataOf(const TriangleMesh& mesh) { return *mesh.m_Data; }
};

btBvhTriangleMeshShape* MeshShapeOf(const TriangleMesh& mesh) { return MeshAccess::Shape(mesh); }

// Gives the corners as stored, without a geometry's scale or an actor's pose. A negative triangle,
// such as the face index -1 of a hit on another kind of shape, returns false and leaves corners
// untouched.
bool TriangleCornersOf(const TriangleMesh& mesh, int32_t triangle, btVector3 (&corners)[3])
{
    const TriangleMesh::Data& data = MeshAccess::DataOf(mesh);
    if (triangle < 0 || size_t(triangle) >= data.indices.size() / 3)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        // Triangle 2 has its corners at indices 6 to 8; a point index of 5 found there starts at
        // float 15.
        const size_t point = size_t(data.indices[size_t(triangle) * 3 + size_t(k)]) * 3;
        corners[k] = btVector3(data.points[point], data.points[point + 1], data.points[point + 2]);
    }
    return true;
}

// Takes the buffers over without checking them, so indices must already be known to lie within the
// points.
TriangleMesh* MakeTriangleMesh(KitVector<float>&& points, KitVector<int>&& indices, KitVector<uint32_t>&& remap)
{
    TriangleMesh::Data* data = KitNew<TriangleMesh::Data>();
    data->points = static_cast<KitVector<float>&&>(points);
    data->indices = static_cast<KitVector<int>&&>(indices);
    data->remap = static_cast<KitVector<uint32_t>&&>(remap);
    const int triangleCount = int(data->indices.size() / 3), pointCount = int(data->points.size() / 3);
    // The addresses are taken only now, when the vectors have reached their final place in data.
    data->arrays = new btTriangleIndexVertexArray(triangleCount, data->indices.data(), 3 * sizeof(int), pointCount,
                                                  data->points.data(), 3 * sizeof(float));
    data->shape = new btBvhTriangleMeshShape(data->arrays, true);
    return KitNew<TriangleMesh>(data);
}

// Keeps the points alone; MakeCollisionShape builds a Bullet hull from them for each shape.
ConvexMesh* MakeConvexMesh(KitVector<float>&& points)
{
    ConvexMesh::Data* data = KitNew<ConvexMesh::Data>();
    data->points = static_cast<KitVector<float>&&>(points);
    return KitNew<ConvexMesh>(data);
}

uint32_t ConvexMesh::getNbVertices() const { return uint32_t(m_Data->points.size() / 3); }
// The index is not checked and must be below getNbVertices().
Vec3 ConvexMesh::getVertex(uint32_t index) const
{
    return Vec3(m_Data->points[index * 3], m_Data->points[index * 3 + 1], m_Data->points[index * 3 + 2]);
}
uint32_t ConvexMesh::getReferenceCount() const { return m_Data->references; }
void ConvexMesh::acquireReference() { ++m_Data->references; }
void ConvexMesh::release()
{
    if (--m_Data->references != 0)
        return;
    KitDelete(m_Data);
    KitDelete(this);
}

const float* ConvexPointsOf(const ConvexMesh& mesh) { return MeshAccess::ConvexPoints(mesh); }

// The arguments are checked before anything is allocated, so a refusal has nothing to free. Points
// and indices are copied, and the caller may drop its arrays afterwards.
TriangleMesh* Physics::createTriangleMesh(const Vec3* points, uint32_t pointCount, const uint32_t* indices,
                                          uint32_t triangleCount)
{
    if (points == nullptr || indices == nullptr || pointCount == 0 || triangleCount == 0)
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "createTriangleMesh: no points or no triangles");
        return nullptr;
    }
    for (uint32_t i = 0; i < pointCount; ++i)
        if (!IsFinite(points[i]))
        {
            m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "createTriangleMesh: a point is not finite");
            return nullptr;
        }
    for (uint32_t i = 0; i < triangleCount * 3; ++i)
        if (indices[i] >= pointCount)
        {
            m_Foundation->error(kInvalidParameter, __FILE__, __LINE__,
                                "createTriangleMesh: index %u is past the %u points", indices[i], pointCount);
            return nullptr;
        }
    TriangleMesh::Data* data = KitNew<TriangleMesh::Data>();
    data->points.resize(size_t(pointCount) * 3);
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        data->points[i * 3] = points[i].x;
        data->points[i * 3 + 1] = points[i].y;
        data->points[i * 3 + 2] = points[i].z;
    }
    data->indices.assign(indices, indices + size_t(triangleCount) * 3);
    data->arrays = new btTriangleIndexVertexArray(int(triangleCount), data->indices.data(), 3 * sizeof(int),
                                                  int(pointCount), data->points.data(), 3 * sizeof(float));
    data->shape = new btBvhTriangleMeshShape(data->arrays, true);
    return KitNew<TriangleMesh>(data);
}

uint32_t TriangleMesh::getNbVertices() const { return uint32_t(m_Data->points.size() / 3); }
uint32_t TriangleMesh::getNbTriangles() const { return uint32_t(m_Data->indices.size() / 3); }
const uint32_t* TriangleMesh::getTrianglesRemap() const { return m_Data->remap.empty() ? nullptr : m_Data->remap.data(); }
uint32_t TriangleMesh::getReferenceCount() const { return m_Data->references; }
void TriangleMesh::acquireReference() { ++m_Data->references; }

void TriangleMesh::release()
{
    if (--m_Data->references != 0)
        return;
    // Taken down in reverse order of creation: the shape points to the arrays object, which points
    // into the vectors of m_Data.
    delete m_Data->shape;
    delete m_Data->arrays;
    KitDelete(m_Data);
    KitDelete(this);
}

// ---------------------------------------------------------------------------------------------
// Geometry

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry g;
    g.type = kGeometryBox;
    g.halfExtents = halfExtents;
    return g;
}

Geometry Geometry::Sphere(float radius)
{
    Geometry g;
    g.type = kGeometrySphere;
    g.radius = radius;
    return g;
}

Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry g;
    g.type = kGeometryCapsule;
    g.radius = radius;
    g.halfHeight = halfHeight;
    return g;
}

// Stores the mesh's address without taking a reference, as Mesh does, so the caller must keep the
// mesh alive while the geometry is in use. Nothing is checked here; isValid does that.
Geometry Geometry::Convex(ConvexMesh& mesh, const Vec3& scale)
{
    Geometry g;
    g.type = kGeometryConvexMesh;
    g.convexMesh = &mesh;
    g.scale = scale;
    return g;
}

Geometry Geometry::Mesh(TriangleMesh& mesh, const Vec3& scale)
{
    Geometry g;
    g.type = kGeometryTriangleMesh;
    g.triangleMesh = &mesh;
    g.scale = scale;
    return g;
}

bool Geometry::isValid() const
{
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    switch (type)
    {
    case kGeometryBox:
        return positive(halfExtents.x) && positive(halfExtents.y) && positive(halfExtents.z);
    case kGeometrySphere:
        return positive(radius);
    case kGeometryCapsule:
        // A half height of 0 is accepted: the capsule is then a sphere.
        return positive(radius) && std::isfinite(halfHeight) && halfHeight >= 0.0f;
    case kGeometryTriangleMesh:
        // Negative factors may mirror a triangle mesh, so (-1, 1, 1) passes here, while the convex
        // case refuses it.
        return triangleMesh != nullptr && IsFinite(scale) && scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f;
    case kGeometryConvexMesh:
        return convexMesh != nullptr && convexMesh->getNbVertices() > 0 && IsFinite(scale) && positive(scale.x) &&
               positive(scale.y) && positive(scale.z);
    case kGeometryHeightField:
    {
        // Cells far below a micrometre or past a thousand kilometres leave Bullet's grid
        // arithmetic nothing sound to work with.
        auto sane = [](float v) { return v >= 1e-6f && v <= 1e6f; };
        // The comparisons in sane are false for NaN. The height scale has no lower bound but 0:
        // 1e-9 passes as a height scale and fails as a row scale.
        return heightField != nullptr && positive(heightScale) && heightScale <= 1e6f && sane(rowScale) &&
               sane(columnScale);
    }
    default:
        return false;
    }
}

// Each call makes a new shape that the caller owns and gives to DestroyCollisionShape. The
// geometry should have passed isValid, since the mesh cases dereference their pointers; a type
// without a case gives null.
btCollisionShape* MakeCollisionShape(const Geometry& geometry)
{
    switch (geometry.type)
    {
    case kGeometryBox:
    {
        btBoxShape* box = new btBoxShape(ToBt(geometry.halfExtents));
        const float smallest = std::fmin(geometry.halfExtents.x, std::fmin(geometry.halfExtents.y, geometry.halfExtents.z));
        // Bullet keeps a box's margin inside its extents, so the margin must stay small beside the
        // thinnest side: a smallest half extent of 0.1 gives 0.02, and from 0.2 upwards it is
        // 0.04.
        box->setMargin(std::fmin(0.04f, 0.2f * smallest));
        return box;
    }
    case kGeometrySphere:
        return new btSphereShape(geometry.radius);
    case kGeometryCapsule:
        // Bullet's height runs between the centres of the end caps: radius 0.25 and half height
        // 0.5 give a height of 1 and a total length of 1.5.
        return new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
    case kGeometryTriangleMesh:
        // A light wrapper with its own scale around the mesh's one shape, so differently scaled
        // geometries share a single tree. The mesh must outlive the wrapper.
        return new btScaledBvhTriangleMeshShape(MeshShapeOf(*geometry.triangleMesh), ToBt(geometry.scale));
    case kGeometryConvexMesh:
    {
        // Bullet copies the points into the hull, so this shape does not depend on the mesh
        // afterwards.
        btConvexHullShape* hull = new btConvexHullShape(ConvexPointsOf(*geometry.convexMesh),
                                                        int(geometry.convexMesh->getNbVertices()), 3 * sizeof(float));
        hull->setLocalScaling(ToBt(geometry.scale));
        return hull;
    }
    case kGeometryHeightField:
        return MakeHeightFieldShape(geometry);
    default:
        return nullptr;
    }
}

void DestroyCollisionShape(btCollisionShape* shape) { delete shape; }

namespace GeometryQuery
{
// Builds a temporary shape just to measure it. An invalid geometry or a pose that is not finite
// gives the default box, both corners at the origin, which the caller cannot tell from a result by
// a flag.
Bounds3 getWorldBounds(const Geometry& geometry, const Pose& pose, float inflation)
{
    Bounds3 bounds;
    if (!geometry.isValid() || !IsFinite(pose))
        return bounds;
    btCollisionShape* shape = MakeCollisionShape(geometry);
    if (shape == nullptr)
        return bounds;
    btVector3 minimum, maximum;
    shape->getAabb(ToBt(pose), minimum, maximum);
    DestroyCollisionShape(shape);
    const btVector3 centre = 0.5f * (minimum + maximum);
    // Inflation scales the half extents about the centre: a side from 1 to 3 with 1.01 becomes
    // 0.99 to 3.01.
    const btVector3 extents = 0.5f * (maximum - minimum) * inflation;
    bounds.minimum = FromBt(centre - extents);
    bounds.maximum = FromBt(centre + extents);
    return bounds;
}
} // namespace GeometryQuery

uint32_t ContactPair::extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const
{
    // Points beyond the buffer are left out, and a size of 0 writes nothing. contactCount must not
    // exceed kMaxPoints, the length of points.
    const uint32_t count = contactCount < bufferSize ? contactCount : bufferSize;
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = points[i];
    return count;
}
} // namespace PhysicsKit
