// PhysicsKit: our rigid-body physics kit over Debian's Bullet. A foundation carries the memory and
// error callbacks; a physics object makes scenes, actors, shapes and materials; a scene steps its
// actors as one task handed to the caller's CPU dispatcher and reports contacts and triggers when
// its results are fetched. Every shape carries two filter records that the scene's filter shader
// reads for each new pair. docs/Physics3D.md tells how the kit maps onto Bullet.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class btRigidBody;
class btDiscreteDynamicsWorld;

namespace PhysicsKit
{
// The version word every creation call checks.
constexpr uint32_t kVersion = 0x03030100;
// Material slots: the 65536th creation fails.
constexpr uint32_t kMaxMaterials = 65535;

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    Quat() = default;
    Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// A rigid pose: rotation then translation.
struct Pose
{
    Quat q;
    Vec3 p;
    Pose() = default;
    Pose(const Vec3& position, const Quat& rotation) : q(rotation), p(position) {}
};

struct Bounds3
{
    Vec3 minimum, maximum;
};

// Report codes of the error callback.
enum ErrorCode : int
{
    kNoError = 0,
    kDebugInfo = 1,
    kDebugWarning = 2,
    kInvalidParameter = 4,
    kInvalidOperation = 8,
    kOutOfMemory = 16,
    kInternalError = 32,
    kAbort = 64,
    kPerfWarning = 128,
    kMaskAll = -1,
};

class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() {}
    // Blocks must be 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() {}
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
};

// ---------------------------------------------------------------------------------------------
// Tasks

class TaskManager;

class BaseTask
{
public:
    virtual ~BaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual int32_t getReference() const = 0;
    virtual void release() = 0;
    TaskManager* getTaskManager() const { return m_TaskManager; }

protected:
    TaskManager* m_TaskManager = nullptr;
};

// A task counted by its task manager: when the count falls to zero the manager hands it to the
// dispatcher; after its run, release lets go of the continuation's reference.
class LightCpuTask : public BaseTask
{
public:
    // Sets the manager, takes a reference on the continuation and sets the count to 1.
    void setContinuation(TaskManager& manager, BaseTask* continuation);
    BaseTask* getContinuation() const { return m_Continuation; }
    void addReference() override;
    void removeReference() override;
    int32_t getReference() const override { return m_RefCount.load(std::memory_order_acquire); }
    void release() override;

protected:
    friend class TaskManager;
    BaseTask* m_Continuation = nullptr;
    std::atomic<int32_t> m_RefCount{0};
};

class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() {}
    // The task's run and then its release are called, on any thread.
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    void addReference(LightCpuTask& task);
    // The last reference submits the task (runs it here without a dispatcher).
    void decrReference(LightCpuTask& task);
    CpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }

private:
    CpuDispatcher* m_Dispatcher;
};

// ---------------------------------------------------------------------------------------------
// Foundation and physics

class Foundation;
class Physics;
class Scene;
class Material;
class Shape;
class Actor;
class RigidActor;
class RigidStatic;
class RigidDynamic;
class TriangleMesh;
class ConvexMesh;
class HeightField;
struct HeightFieldDesc;
class Cloth;
class ClothFabric;
struct ClothParticle;
struct TolerancesScale;

// Which creation a test makes fail, for the path without a kit.
enum CreationFailure
{
    kFailNothing = 0,
    kFailFoundation = 1,
    kFailPhysics = 2,
};
void SetCreationFailure(CreationFailure failure);

// Null on a wrong version, while another foundation lives, or when failure is asked for. All of
// Bullet's memory then goes through allocator.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
Foundation* GetFoundation();

class Foundation
{
public:
    // Codes outside the level are not reported.
    void setErrorLevel(int mask) { m_ErrorLevel = mask; }
    int getErrorLevel() const { return m_ErrorLevel; }
    AllocatorCallback& getAllocatorCallback() const { return *m_Allocator; }
    ErrorCallback& getErrorCallback() const { return *m_Errors; }
    // Reports through the error callback when the level has the code.
    void error(int code, const char* file, int line, const char* format, ...) const __attribute__((format(printf, 5, 6)));
    // Refused (with an error) while a physics object lives.
    void release();

private:
    friend Foundation* CreateFoundation(uint32_t, AllocatorCallback&, ErrorCallback&);
    friend Physics* CreateBasePhysics(uint32_t, Foundation&, const TolerancesScale&, bool, void*);
    friend class Physics;
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(&allocator), m_Errors(&errors) {}
    AllocatorCallback* m_Allocator;
    ErrorCallback* m_Errors;
    int m_ErrorLevel = kMaskAll;
    int m_PhysicsCount = 0;
};

struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

Physics* CreateBasePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
// The optional parts of a full physics creation; they are recorded only (no such actors here).
void RegisterArticulations(Physics& physics);
void RegisterHeightFields(Physics& physics);
void RegisterCloth(Physics& physics);
void RegisterParticles(Physics& physics);
bool InitExtensions(Physics& physics);
void CloseExtensions();

// ---------------------------------------------------------------------------------------------
// Filtering

struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    FilterData() = default;
    FilterData(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const FilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
};

// Attributes of the two objects of a pair.
enum FilterObjectAttribute : uint32_t
{
    kFilterRigidStatic = 0,
    kFilterRigidDynamic = 1,
    kFilterKinematic = 16,
    kFilterTrigger = 32,
};

enum PairFlag : uint16_t
{
    kPairSolveContact = 1,
    kPairModifyContacts = 2,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyContactPoints = 512,
    kPairDetectDiscreteContact = 1024,
    kPairDetectCCDContact = 2048,
    kPairTriggerDefault = kPairNotifyTouchFound | kPairNotifyTouchLost,
    kPairContactDefault = kPairSolveContact | kPairDetectDiscreteContact,
};

enum FilterFlag : uint16_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2,
};

// Called for each new pair of shapes, on the thread that finds it; answers the filter flags and
// writes the pair flags.
typedef uint16_t (*SimulationFilterShader)(uint32_t attributes0, FilterData filterData0, uint32_t attributes1,
                                           FilterData filterData1, uint16_t& pairFlags, const void* constantBlock,
                                           uint32_t constantBlockSize);

// The kit's own filter: every pair is a contact pair (triggers report), none is suppressed.
uint16_t DefaultSimulationFilterShader(uint32_t attributes0, FilterData filterData0, uint32_t attributes1,
                                       FilterData filterData1, uint16_t& pairFlags, const void* constantBlock,
                                       uint32_t constantBlockSize);

// ---------------------------------------------------------------------------------------------
// Simulation events

struct ContactPairPoint
{
    Vec3 position;
    float separation = 0.0f;
    Vec3 normal;
    uint32_t internalFaceIndex0 = 0, internalFaceIndex1 = 0;
    Vec3 impulse;
};

enum ContactPairFlag : uint16_t
{
    kRemovedShape0 = 1,
    kRemovedShape1 = 2,
};

// One touching pair of shapes. A shape whose removed flag is set has left the scene: its pointer
// names it, nothing more (its user data is null).
struct ContactPair
{
    enum { kMaxPoints = 4 };
    Shape* shapes[2] = {nullptr, nullptr};
    uint16_t contactCount = 0;
    uint16_t flags = 0;
    uint16_t events = 0;  // kPairNotifyTouchFound, Persists or Lost
    ContactPairPoint points[kMaxPoints];
    uint32_t extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const;
};

enum ContactPairHeaderFlag : uint16_t
{
    kRemovedActor0 = 1,
    kRemovedActor1 = 2,
};

struct ContactPairHeader
{
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
};

enum TriggerPairFlag : uint8_t
{
    kRemovedTriggerShape = 1,
    kRemovedOtherShape = 2,
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    RigidActor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    RigidActor* otherActor = nullptr;
    uint16_t status = 0;  // kPairNotifyTouchFound or Lost
    uint8_t flags = 0;
};

struct ConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    uint32_t type = 0;
};

// Called inside fetchResults, on the thread that fetches.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() {}
    virtual void onConstraintBreak(ConstraintInfo* constraints, uint32_t count) = 0;
    virtual void onWake(Actor** actors, uint32_t count) = 0;
    virtual void onSleep(Actor** actors, uint32_t count) = 0;
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void onTrigger(TriggerPair* pairs, uint32_t count) = 0;
};

// ---------------------------------------------------------------------------------------------
// Scenes

enum SceneFlag : uint32_t
{
    kSceneEnableActiveTransforms = 2,
    kSceneEnableCCD = 4,
    kSceneDisableCCDResweep = 8,
    kSceneAdaptiveForce = 16,
};

struct SceneLimits
{
    uint32_t maxNbActors = 0, maxNbBodies = 0, maxNbStaticShapes = 0, maxNbDynamicShapes = 0, maxNbAggregates = 0,
             maxNbConstraints = 0, maxNbRegions = 0, maxNbObjectsPerRegion = 0;
};

struct SceneDesc
{
    // The kit's defaults for the scale.
    explicit SceneDesc(const TolerancesScale& scale);
    bool isValid() const;

    Vec3 gravity;
    SimulationEventCallback* simulationEventCallback = nullptr;
    void* contactModifyCallback = nullptr;
    void* ccdContactModifyCallback = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    SimulationFilterShader filterShader = nullptr;
    void* filterCallback = nullptr;
    uint32_t broadPhaseType = 0;
    void* broadPhaseCallback = nullptr;
    SceneLimits limits;
    float meshContactMargin;
    uint32_t frictionType = 0;
    float contactCorrelationDistance;
    float bounceThresholdVelocity;
    float frictionOffsetThreshold;
    uint32_t flags = 0;
    CpuDispatcher* cpuDispatcher = nullptr;
    void* gpuDispatcher = nullptr;
    void* spuDispatcher = nullptr;
    uint32_t staticStructure = 1;
    uint32_t dynamicStructure = 1;
    uint32_t dynamicTreeRebuildRateHint = 100;
    void* userData = nullptr;
    uint32_t solverBatchSize = 128;
    uint32_t nbContactDataBlocks = 0;
    uint32_t maxNbContactDataBlocks = 65536;
    uint32_t contactReportStreamBufferSize = 8192;
    uint32_t ccdMaxPasses = 1;
    uint32_t simulationOrder = 0;
    float wakeCounterResetValue;
};

// Selects actor kinds in getNbActors and getActors.
enum ActorTypeSelection : uint32_t
{
    kSelectRigidStatic = 1,
    kSelectRigidDynamic = 2,
    kSelectCloth = 32,
};

struct SceneState;

// One shape a ray met: the face index is the triangle's for a triangle mesh, else -1.
struct QueryHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    // On a triangle mesh the hit triangle's weights of its corners 1 and 2 (the point is
    // (1 - u - v) c0 + u c1 + v c2); 0 on other shapes.
    float u = 0.0f, v = 0.0f;
    int32_t faceIndex = -1;
};

// Asked once per shape of a query before its geometry is tested.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() {}
    virtual bool preFilter(const Shape& shape) = 0;
};

enum QueryFlag : uint32_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
};

struct SceneState;

class Scene
{
public:
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const;
    void setSimulationEventCallback(SimulationEventCallback* callback, uint32_t client = 0);
    SimulationEventCallback* getSimulationEventCallback(uint32_t client = 0) const;
    uint32_t getFlags() const;
    float getWakeCounterResetValue() const;
    const SceneDesc& getDesc() const;
    CpuDispatcher* getCpuDispatcher() const;
    TaskManager* getTaskManager() const;
    Physics& getPhysics() const;

    void addActor(Actor& actor);
    void removeActor(Actor& actor, bool wakeOnLostTouch = true);
    uint32_t getNbActors(uint32_t types) const;
    uint32_t getActors(uint32_t types, Actor** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

    // Starts one step of elapsedTime as a task; completion (if any) runs when the step's work ends.
    bool simulate(float elapsedTime, BaseTask* completion = nullptr, void* scratch = nullptr, uint32_t scratchSize = 0,
                  bool controlSimulation = true);
    // Whether the step's work is done (waits for it when block is set).
    bool checkResults(bool block = false);
    // Ends the step: the events go to the callback here. False when no step ran or, unblocked,
    // it has not finished.
    bool fetchResults(bool block = false, uint32_t* errorState = nullptr);
    bool isSimulating() const;
    // Scene queries: they read the scene and keep their state on the caller's stack, so several
    // threads may query at once while no step runs. Every shape of the chosen actor kinds that the
    // filter accepts is tested; a hit at distance 0 or less (a ray starting inside) is not one.
    // The closest hit along a unit direction within distance (FLT_MAX and infinity alike).
    bool raycast(const Vec3& origin, const Vec3& unitDirection, float distance, uint32_t queryFlags,
                 QueryFilterCallback& filter, QueryHit& hit) const;
    // Every shape's nearest hit, in actor order, at most maxHits; returns the count written.
    uint32_t raycastAll(const Vec3& origin, const Vec3& unitDirection, float distance, uint32_t queryFlags,
                        QueryFilterCallback& filter, QueryHit* hits, uint32_t maxHits) const;
    // The shapes whose world bounds meet the box; returns the count written (at most maxShapes).
    uint32_t overlapBounds(const Bounds3& bounds, uint32_t queryFlags, QueryFilterCallback& filter, Shape** shapes,
                           uint32_t maxShapes) const;
    // Pairs of the actor's shapes are filtered again at the next step.
    void resetFiltering(Actor& actor);
    void release();

    SceneState& state() const { return *m_State; }
    // The library's world, for measuring beside it.
    btDiscreteDynamicsWorld* getLibraryWorld() const;

private:
    friend class Physics;
    explicit Scene(SceneState* state) : m_State(state) {}
    SceneState* m_State;
};

// ---------------------------------------------------------------------------------------------
// Materials

enum CombineMode : uint32_t
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};

class Material
{
public:
    void setDynamicFriction(float value);
    float getDynamicFriction() const { return m_DynamicFriction; }
    void setStaticFriction(float value);
    float getStaticFriction() const { return m_StaticFriction; }
    void setRestitution(float value);
    float getRestitution() const { return m_Restitution; }
    void setFrictionCombineMode(CombineMode mode);
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    void setRestitutionCombineMode(CombineMode mode);
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    // Lets go of the creator's reference; shapes using the material keep it alive.
    void release();
    uint32_t getReferenceCount() const { return m_References; }
    uint32_t getIndex() const { return m_Index; }

private:
    friend class Physics;
    friend struct MaterialAccess;
    Physics* m_Physics = nullptr;
    uint32_t m_Index = 0;
    uint32_t m_References = 1;
    float m_DynamicFriction = 0.0f, m_StaticFriction = 0.0f, m_Restitution = 0.0f;
    CombineMode m_FrictionCombine = kCombineAverage, m_RestitutionCombine = kCombineAverage;
};

// Friction or restitution of a touching pair: the mode of higher rank (average, min, multiply,
// max) of the two decides.
float CombineMaterialValues(float a, CombineMode modeA, float b, CombineMode modeB);

// ---------------------------------------------------------------------------------------------
// Geometry and shapes

enum GeometryType : uint32_t
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
    kGeometryInvalid = 7,
};

struct Geometry
{
    GeometryType type = kGeometryInvalid;
    Vec3 halfExtents;       // box
    float radius = 0.0f;    // sphere, capsule
    float halfHeight = 0.0f;  // capsule, along x
    TriangleMesh* triangleMesh = nullptr;
    ConvexMesh* convexMesh = nullptr;
    Vec3 scale{1.0f, 1.0f, 1.0f};  // triangle and convex mesh
    // Height field: sample (row, column) of height h sits at (row x rowScale, h x heightScale,
    // column x columnScale) in the shape's frame.
    HeightField* heightField = nullptr;
    float heightScale = 1.0f, rowScale = 1.0f, columnScale = 1.0f;

    static Geometry Box(const Vec3& halfExtents);
    static Geometry Sphere(float radius);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry Mesh(TriangleMesh& mesh, const Vec3& scale);
    static Geometry Convex(ConvexMesh& mesh, const Vec3& scale);
    static Geometry HeightFieldGeometry(HeightField& field, float heightScale, float rowScale, float columnScale);
    // Finite, positive sizes (a mesh scale may be negative, not zero; height-field scales are
    // positive, at most 1e6, and the row and column scales at least 1e-6).
    bool isValid() const;
};

// Counted triangle data that triangle-mesh geometries share.
class TriangleMesh
{
public:
    uint32_t getNbVertices() const;
    uint32_t getNbTriangles() const;
    // For each triangle, the index of the source triangle it was cooked from (null when the
    // mesh was made from triangles directly: the order is the source's).
    const uint32_t* getTrianglesRemap() const;
    uint32_t getReferenceCount() const;
    void acquireReference();
    void release();

    struct Data;
    // Made by the physics object only.
    explicit TriangleMesh(Data* data) : m_Data(data) {}

private:
    friend struct MeshAccess;
    Data* m_Data;
};

// Counted hull points that convex-mesh geometries share.
class ConvexMesh
{
public:
    uint32_t getNbVertices() const;
    Vec3 getVertex(uint32_t index) const;
    uint32_t getReferenceCount() const;
    void acquireReference();
    void release();

    struct Data;
    explicit ConvexMesh(Data* data) : m_Data(data) {}

private:
    friend struct MeshAccess;
    Data* m_Data;
};

// ---------------------------------------------------------------------------------------------
// Height fields: a grid of rows x columns samples, row-major (sample row x columns + column).
// Each cell of four samples makes two triangles; the tessellation bit of the cell's first sample
// picks the diagonal. Collision goes through Bullet's terrain shape, which splits every cell one
// way: cells of both kinds all take the diagonal most of them have (with a warning).

enum HeightFieldFormat : uint32_t
{
    kHeightFieldS16TM = 1,  // 16-bit signed height, two 7-bit material indices, tessellation bit
};

enum HeightFieldFlag : uint16_t
{
    kHeightFieldNoBoundaryEdges = 1,
};

// The material index that marks a hole.
constexpr uint8_t kHeightFieldMaterialHole = 127;

struct HeightFieldSample
{
    int16_t height = 0;
    // Low 7 bits: material of the cell's first triangle; top bit: the cell's diagonal runs from
    // this sample to (row + 1, column + 1), else from (row + 1, column) to (row, column + 1).
    uint8_t materialIndex0 = 0;
    // Low 7 bits: material of the cell's second triangle.
    uint8_t materialIndex1 = 0;
    uint8_t material0() const { return materialIndex0 & 0x7F; }
    uint8_t material1() const { return materialIndex1 & 0x7F; }
    bool tessellationFlag() const { return (materialIndex0 & 0x80) != 0; }
};

struct HeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    HeightFieldFormat format = kHeightFieldS16TM;
    // sampleCount samples, sampleStride bytes apart; the count must be rows x columns.
    const void* samples = nullptr;
    uint32_t sampleCount = 0;
    uint32_t sampleStride = sizeof(HeightFieldSample);
    // Depth below the surface that still counts as inside (kept; Bullet's terrain is a surface).
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint16_t flags = 0;
    // At least 2 x 2 samples (counted without overflow), the count matching, a known format and
    // flags, finite thickness and threshold.
    bool isValid() const;
};

// Counted samples that height-field geometries share.
class HeightField
{
public:
    uint32_t getNbRows() const;
    uint32_t getNbColumns() const;
    HeightFieldFormat getFormat() const { return kHeightFieldS16TM; }
    uint16_t getFlags() const;
    float getThickness() const;
    float getConvexEdgeThreshold() const;
    // Copies up to bufferSize samples, row-major; returns the count copied.
    uint32_t saveCells(HeightFieldSample* buffer, uint32_t bufferSize) const;
    // The sample's height (0 outside the grid).
    float getHeight(uint32_t row, uint32_t column) const;
    // Height in sample units between samples, at grid coordinates (row, column), on the triangle
    // under it; 0 outside the grid.
    float getHeight(float row, float column) const;
    // Material of a triangle: 2 x (row x (columns - 1) + column) for a cell's first, + 1 for its
    // second; kHeightFieldMaterialHole past the grid.
    uint8_t getTriangleMaterialIndex(uint32_t triangleIndex) const;
    uint32_t getReferenceCount() const;
    void acquireReference();
    void release();

    struct Data;
    explicit HeightField(Data* data) : m_Data(data) {}
    Data& data() const { return *m_Data; }

private:
    Data* m_Data;
};

// ---------------------------------------------------------------------------------------------
// Cooking: meshes into the kit's own byte format and back (docs/Physics3D.md)

class OutputStream
{
public:
    virtual ~OutputStream() {}
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

class InputStream
{
public:
    virtual ~InputStream() {}
    // Returns the bytes copied, fewer at the end of the data.
    virtual uint32_t read(void* destination, uint32_t count) = 0;
};

struct TriangleMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    const uint16_t* triangles = nullptr;  // three per triangle
    uint32_t triangleCount = 0;
    bool flipNormals = false;
};

struct ConvexMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t vertexLimit = 256;
};

struct CookingParams
{
    uint32_t targetPlatform = 0;
    float convexEdgeThreshold = 0.001f;
};

class Cooking
{
public:
    // False (reported) for points that are not finite, indices past the points or nothing to
    // cook; triangles without area are left out, the remap table naming the source triangles.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
    // The hull of the points, at most the vertex limit of them.
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;
    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }
    void release();

private:
    friend Cooking* CreateCooking(uint32_t, Foundation&, const CookingParams&);
    Cooking(Foundation& foundation, const CookingParams& params) : m_Foundation(&foundation), m_Params(params) {}
    Foundation* m_Foundation;
    CookingParams m_Params;
};

Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params);

enum ShapeFlag : uint8_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8,
};

struct ShapeState;

class Shape
{
public:
    uint8_t getFlags() const;
    void setFlags(uint8_t flags);
    void setFlag(ShapeFlag flag, bool value);
    FilterData getSimulationFilterData() const;
    void setSimulationFilterData(const FilterData& data);
    FilterData getQueryFilterData() const;
    void setQueryFilterData(const FilterData& data);
    void setRestOffset(float offset);
    float getRestOffset() const;
    void setContactOffset(float offset);
    float getContactOffset() const;
    void setLocalPose(const Pose& pose);
    Pose getLocalPose() const;
    void setMaterials(Material* const* materials, uint16_t count);
    uint16_t getNbMaterials() const;
    uint16_t getMaterials(Material** buffer, uint16_t bufferSize) const;
    GeometryType getGeometryType() const;
    const Geometry& getGeometry() const;
    RigidActor* getActor() const;

    void* userData = nullptr;
    ShapeState& state() const { return *m_State; }

    // Made by actors only (the state is the kit's own record).
    explicit Shape(ShapeState* state) : m_State(state) {}

private:
    ShapeState* m_State;
};

// ---------------------------------------------------------------------------------------------
// Actors

enum ActorType : uint32_t
{
    kActorRigidStatic = 0,
    kActorRigidDynamic = 1,
    kActorCloth = 2,
};

enum ActorFlag : uint8_t
{
    kActorVisualization = 1,
    kActorDisableGravity = 2,
    kActorSendSleepNotifies = 4,
    kActorDisableSimulation = 8,
};

enum RigidBodyFlag : uint8_t
{
    kRigidBodyKinematic = 1,
    kRigidBodyUseKinematicTargetForQueries = 2,
    kRigidBodyEnableCCD = 4,
};

enum ForceMode : uint32_t
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};

struct ActorState;

class Actor
{
public:
    ActorType getType() const;
    Scene* getScene() const;
    // Leaves the scene and frees the actor with its shapes.
    void release();
    RigidDynamic* isRigidDynamic();
    RigidStatic* isRigidStatic();

    void* userData = nullptr;
    ActorState& state() const { return *m_State; }

protected:
    friend struct ActorAccess;
    explicit Actor(ActorState* state) : m_State(state) {}
    ActorState* m_State;
};

class RigidActor : public Actor
{
public:
    // Null (with an error) for a geometry that is not valid.
    Shape* createShape(const Geometry& geometry, Material& material, uint8_t flags = kShapeSimulation |
                                                                                       kShapeSceneQuery |
                                                                                       kShapeVisualization);
    uint32_t getNbShapes() const;
    uint32_t getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    // The shape is freed; pairs it touched end with its removed flag.
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    void setGlobalPose(const Pose& pose, bool autowake = true);
    Pose getGlobalPose() const;
    // The pose's position alone; the rotation stays.
    void setGlobalPosition(const Vec3& position, bool autowake = true);
    Vec3 getGlobalPosition() const;

protected:
    explicit RigidActor(ActorState* state) : Actor(state) {}
};

class RigidStatic : public RigidActor
{
public:
    // Made by the physics object only (the state is the kit's own record).
    explicit RigidStatic(ActorState* state) : RigidActor(state) {}
};

class RigidDynamic : public RigidActor
{
public:
    void setMass(float mass);
    float getMass() const;
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 getMassSpaceInertiaTensor() const;
    void setCMassLocalPose(const Pose& pose);
    Pose getCMassLocalPose() const;
    void setLinearVelocity(const Vec3& velocity, bool autowake = true);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity, bool autowake = true);
    Vec3 getAngularVelocity() const;
    void setLinearDamping(float damping);
    float getLinearDamping() const;
    void setAngularDamping(float damping);
    float getAngularDamping() const;
    void setActorFlag(ActorFlag flag, bool value);
    uint8_t getActorFlags() const;
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    uint8_t getRigidBodyFlags() const;
    // Kinematic bodies in a scene only; the body reaches the target in the next step.
    void setKinematicTarget(const Pose& target);
    bool getKinematicTarget(Pose& target) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
    void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const;
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const;
    // Ignored on kinematic bodies and outside a scene (with an error).
    void addForce(const Vec3& force, ForceMode mode = kForce, bool autowake = true);
    void addTorque(const Vec3& torque, ForceMode mode = kForce, bool autowake = true);

    // The library's body, for measuring beside it.
    btRigidBody* getLibraryBody() const;

    // Made by the physics object only (the state is the kit's own record).
    explicit RigidDynamic(ActorState* state) : RigidActor(state) {}
};

namespace RigidBodyExt
{
// Mass, centre and principal inertia of the body from its simulation shapes (and the others when
// asked) at uniform density; a body without such shapes keeps its inertia and gets the mass.
bool setMassAndUpdateInertia(RigidDynamic& body, float mass, const Vec3* massLocalPose = nullptr,
                             bool includeNonSimShapes = false);
void addForceAtPos(RigidDynamic& body, const Vec3& force, const Vec3& position, ForceMode mode = kForce,
                   bool wakeup = true);
} // namespace RigidBodyExt

namespace GeometryQuery
{
Bounds3 getWorldBounds(const Geometry& geometry, const Pose& pose, float inflation = 1.01f);
// The nearest hit of a unit-direction ray on one shape's geometry at its world pose.
bool raycast(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, const Pose& worldPose,
             float distance, QueryHit& hit);
// A shape's world frame made once for many rays (a batch's), as a rotation matrix (rows) and an
// origin, and the ray on the shape at it when the caller has already kept the ray to the shape's
// world box.
struct ShapeFrame
{
    float basis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 origin;
};
ShapeFrame getShapeWorldFrame(const Shape& shape);
bool raycastInBox(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, const ShapeFrame& frame,
                  float distance, QueryHit& hit);
} // namespace GeometryQuery

// The shape's pose in the world: its actor's pose times its local pose.
Pose getShapeGlobalPose(const Shape& shape);
// The shape's world box at that pose (no inflation), from its own collision shape.
Bounds3 getShapeWorldBounds(const Shape& shape);

class Physics
{
public:
    Scene* createScene(const SceneDesc& desc);
    uint32_t getNbScenes() const;
    // Null (with an invalid-operation report) once kMaxMaterials exist.
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    uint32_t getNbMaterials() const;
    uint32_t getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    // Null (with an invalid-parameter report) for a pose that is not finite.
    RigidDynamic* createRigidDynamic(const Pose& pose);
    RigidStatic* createRigidStatic(const Pose& pose);
    // A cloth of the fabric's particles at the pose (particles in its frame); null (reported) for
    // a pose that is not finite or particles that are not.
    Cloth* createCloth(const Pose& pose, ClothFabric& fabric, const ClothParticle* particles, uint32_t flags);
    // Triangles index the points; null (reported) when an index is out of range or nothing is given.
    TriangleMesh* createTriangleMesh(const Vec3* points, uint32_t pointCount, const uint32_t* indices,
                                     uint32_t triangleCount);
    // From cooked bytes; null (reported) for data that is not the kit's or is damaged. Storage
    // grows with the bytes that arrive, never with a count the data states.
    TriangleMesh* createTriangleMesh(InputStream& stream);
    ConvexMesh* createConvexMesh(InputStream& stream);
    // Null (with an invalid-parameter report naming what is wrong) for a descriptor that is not
    // valid. The samples are copied.
    HeightField* createHeightField(const HeightFieldDesc& desc);
    const TolerancesScale& getTolerancesScale() const { return m_Scale; }
    Foundation& getFoundation() const { return *m_Foundation; }
    uint32_t getRegisteredParts() const { return m_RegisteredParts; }
    // Refused (with an error) while scenes live.
    void release();

private:
    friend Physics* CreateBasePhysics(uint32_t, Foundation&, const TolerancesScale&, bool, void*);
    friend void RegisterArticulations(Physics&);
    friend void RegisterHeightFields(Physics&);
    friend void RegisterCloth(Physics&);
    friend void RegisterParticles(Physics&);
    friend struct MaterialAccess;
    friend class Scene;
    Physics(Foundation& foundation, const TolerancesScale& scale) : m_Foundation(&foundation), m_Scale(scale) {}
    Foundation* m_Foundation;
    TolerancesScale m_Scale;
    uint32_t m_RegisteredParts = 0;
    uint32_t m_SceneCount = 0;
    // Slot i holds material i, or null; freed slots are reused lowest first.
    Material** m_Materials = nullptr;
    uint32_t m_MaterialCapacity = 0;
    uint32_t m_MaterialCount = 0;
    // No free slot below this one.
    uint32_t m_FreeHint = 0;
};

Physics* GetPhysics();

// ---------------------------------------------------------------------------------------------
// Cloth: particles joined by the edges of a triangle mesh, over Bullet's soft bodies. A cloth's
// particles live in the frame of its global pose; the frame follows the target pose, and only the
// inertia share of that motion acts on the particles. Besides the edge springs a cloth keeps its
// particles within per-particle motion spheres, outside separation spheres and outside its own
// collision spheres and capsules; it meets no actor of its scene.

struct ClothParticle
{
    Vec3 pos;
    float invWeight = 0.0f;  // 0: fixed
    ClothParticle() = default;
    ClothParticle(const Vec3& position, float inverseWeight) : pos(position), invWeight(inverseWeight) {}
};

struct ClothMeshDesc
{
    const ClothParticle* points = nullptr;
    uint32_t pointCount = 0;
    const uint16_t* triangles = nullptr;  // three per triangle
    uint32_t triangleCount = 0;
};

// Edges along the gravity are the vertical phase, the others horizontal; the bending phase joins
// particles two edges apart, and shearing is kept as a setting only (a triangle mesh has no
// separate shear edges).
enum ClothFabricPhaseType : uint32_t
{
    kClothPhaseVertical = 0,
    kClothPhaseHorizontal = 1,
    kClothPhaseBending = 2,
    kClothPhaseShearing = 3,
    kClothPhaseCount = 4,
};

// The springs of one fabric phase (the stiffness is the share of the error solved per iteration).
struct ClothStretchConfig
{
    float stiffness = 1.0f;
    float stiffnessMultiplier = 1.0f;
    float compressionLimit = 1.0f;
    float stretchLimit = 1.0f;
};

// Each free particle stays within stretchLimit times its rest distance (along the mesh) from its
// nearest fixed particle; stiffness 0 turns the tethers off.
struct ClothTetherConfig
{
    float stiffness = 1.0f;
    float stretchLimit = 1.0f;
};

struct ClothSphere
{
    Vec3 pos;
    float radius = 0.0f;
    ClothSphere() = default;
    ClothSphere(const Vec3& position, float r) : pos(position), radius(r) {}
};

enum ClothFlag : uint32_t
{
    kClothSweptContact = 4,
};

// Counted rest state of a cloth mesh: particles, triangles, the phases' edges and the tethers.
class ClothFabric
{
public:
    uint32_t getNbParticles() const;
    uint32_t getNbTriangles() const;
    // Edges of a phase (two particle indices each).
    uint32_t getNbPhaseEdges(ClothFabricPhaseType phase) const;
    // One anchor per particle that has a fixed particle to reach (none without fixed particles).
    uint32_t getNbTethers() const;
    uint32_t getReferenceCount() const;
    void acquireReference();
    void release();

    struct Data;
    explicit ClothFabric(Data* data) : m_Data(data) {}
    Data& data() const { return *m_Data; }

private:
    Data* m_Data;
};

// Null (reported) for indices past the points, no triangles or points that are not finite.
// Geodesic tethers measure rest distances along the edges, else straight.
ClothFabric* ClothFabricCreate(Physics& physics, const ClothMeshDesc& desc, const Vec3& gravity, bool geodesicTethers);

// Particles of the last step while locked; writes go through setParticles.
struct ClothParticleData
{
    const ClothParticle* particles = nullptr;
    const ClothParticle* previousParticles = nullptr;
    uint32_t count = 0;
    Cloth* cloth = nullptr;
    void unlock();
};

struct ClothState;

class Cloth : public Actor
{
public:
    uint32_t getNbParticles() const;
    ClothFabric* getFabric() const;
    void setStretchConfig(ClothFabricPhaseType phase, const ClothStretchConfig& config);
    ClothStretchConfig getStretchConfig(ClothFabricPhaseType phase) const;
    void setTetherConfig(const ClothTetherConfig& config);
    ClothTetherConfig getTetherConfig() const;
    void setActorFlag(ActorFlag flag, bool value);
    uint8_t getActorFlags() const;
    // Velocity lost per second, per axis of the cloth frame (each in [0, 1]).
    void setDampingCoefficient(const Vec3& damping);
    Vec3 getDampingCoefficient() const;
    void setLinearInertiaScale(const Vec3& scale);
    Vec3 getLinearInertiaScale() const;
    void setAngularInertiaScale(const Vec3& scale);
    Vec3 getAngularInertiaScale() const;
    // Share of the tangential velocity a colliding particle loses.
    void setFrictionCoefficient(float friction);
    float getFrictionCoefficient() const;
    // Kept for the collision response; the spheres here are not moved by the cloth.
    void setCollisionMassScale(float scale);
    float getCollisionMassScale() const;
    void setClothFlag(ClothFlag flag, bool value);
    uint32_t getClothFlags() const;
    // Each virtual particle: three particle indices and a weight-set index; the weights place it
    // on its triangle, and it collides like a particle, its push shared by the three.
    void setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount, const Vec3* weights);
    uint32_t getNbVirtualParticles() const;
    uint32_t getNbVirtualParticleWeights() const;
    // Solver iterations per second (at least one per step).
    void setSolverFrequency(float frequency);
    float getSolverFrequency() const;
    // A cloth whose particles all move slower than this sleeps until it is moved or changed.
    void setSleepLinearVelocity(float threshold);
    float getSleepLinearVelocity() const;
    bool isSleeping() const;
    void wakeUp();

    void setTargetPose(const Pose& pose);
    void setGlobalPose(const Pose& pose);
    Pose getGlobalPose() const;
    // The frame's motion up to now no longer acts on the particles.
    void clearInterpolation();
    // Null while locked already.
    ClothParticleData* lockParticleData();
    // Current and previous positions with inverse weights; either may be null.
    void setParticles(const ClothParticle* current, const ClothParticle* previous);
    // One sphere per particle, in the cloth frame; null removes them.
    void setMotionConstraints(const ClothSphere* constraints);
    uint32_t getNbMotionConstraints() const;
    bool getMotionConstraints(ClothSphere* constraints) const;
    void setSeparationConstraints(const ClothSphere* constraints);
    uint32_t getNbSeparationConstraints() const;
    // Collision spheres (at most 32) in the cloth frame; capsules join two of them.
    void setCollisionSpheres(const ClothSphere* spheres, uint32_t count);
    uint32_t getNbCollisionSpheres() const;
    void getCollisionSpheres(ClothSphere* spheres) const;
    bool addCollisionCapsule(uint32_t first, uint32_t second);
    uint32_t getNbCollisionCapsules() const;
    // The particles' world box, its extents scaled by the inflation.
    Bounds3 getWorldBounds(float inflation = 1.01f) const;

    ClothState& cloth() const { return *m_Cloth; }
    // Made by the physics object only.
    Cloth(ActorState* state, ClothState* cloth) : Actor(state), m_Cloth(cloth) {}

private:
    ClothState* m_Cloth;
};

// ---------------------------------------------------------------------------------------------
// Joints: a fixed joint between two rigid actors of one scene (one may be null: the world). Its
// solver force is read back after each step; a force or torque past the break limits breaks it,
// and the scene reports the break to the event callback (external reference = userData).

struct JointState;

class Joint
{
public:
    // FLT_MAX (the default) never breaks.
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    bool isBroken() const;
    // What the joint applied to its first actor in the last step.
    void getConstraintForce(Vec3& linear, Vec3& angular) const;
    RigidActor* getActor(int index) const;
    // Leaves the scene's solver and frees the joint.
    void release();

    void* userData = nullptr;
    JointState& state() const { return *m_State; }
    explicit Joint(JointState* state) : m_State(state) {}

private:
    JointState* m_State;
};

// Null (reported) without an actor in a scene, for two actors of different scenes or the same
// actor twice, or frames that are not finite. Frames are in each actor's frame.
Joint* FixedJointCreate(Physics& physics, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                        const Pose& localFrame1);

// ---------------------------------------------------------------------------------------------
// Vehicles: rigid bodies on sprung wheels. Each wheel casts one ray down its suspension; a hit
// within its travel compresses a spring and a damper that push the body at the wheel's mount, and
// its tire takes away sideways slip within the friction of the road.

struct VehicleWheel
{
    Vec3 mount;                   // top of the suspension, in the actor's frame
    Vec3 direction{0.0f, -1.0f, 0.0f};  // down the suspension, in the actor's frame
    Vec3 axle{1.0f, 0.0f, 0.0f};  // sideways, in the actor's frame
    float restLength = 0.5f;      // mount to wheel centre at rest
    float maxCompression = 0.3f;
    float maxDroop = 0.3f;
    float radius = 0.5f;
    float springStrength = 35000.0f;
    float springDamper = 4500.0f;
    // Its raycast's filter: word2's upper half names the vehicle, whose own shapes the ray skips.
    FilterData sceneQueryFilter;
};

struct Vehicle
{
    RigidDynamic* actor = nullptr;
    VehicleWheel* wheels = nullptr;
    uint32_t wheelCount = 0;
};

struct VehicleWheelQueryResult
{
    bool inAir = true;
    Shape* shape = nullptr;
    Vec3 contactPoint;
    Vec3 contactNormal;
    float jounce = 0.0f;  // compression (positive) or droop (negative) from rest
    float suspensionForce = 0.0f;
    float tireFriction = 0.0f;
};

// The friction of every road surface under every tire (one pair here).
class TireFrictionPairs
{
public:
    static TireFrictionPairs* allocate(uint32_t tireTypes, uint32_t surfaceTypes);
    void setup(uint32_t tireTypes, uint32_t surfaceTypes, const void* materials, const void* surfaceTypesData);
    void setFriction(float friction) { m_Friction = friction; }
    float getFriction() const { return m_Friction; }
    void release();

private:
    float m_Friction = 1.0f;
};

// One ray per wheel of each vehicle into the hit buffer, in order (hits with a null shape missed);
// returns the rays cast, at most the buffer's size.
uint32_t VehicleSuspensionRaycasts(const Scene& scene, uint32_t vehicleCount, Vehicle* const* vehicles,
                                   uint32_t bufferSize, QueryHit* hits);
// Springs and tires from the raycasts' hits; results has one entry per wheel, in order.
void VehicleUpdates(float timeStep, const Vec3& gravity, const TireFrictionPairs& friction, uint32_t vehicleCount,
                    Vehicle* const* vehicles, const QueryHit* hits, uint32_t hitCount,
                    VehicleWheelQueryResult* results);

// ---------------------------------------------------------------------------------------------
// Character controllers: the manager that would own them, bound to one scene. The kit makes no
// controllers; the manager's life follows the scene's.
class ControllerManager
{
public:
    Scene& getScene() const { return *m_Scene; }
    uint32_t getNbControllers() const { return 0; }
    void release();

private:
    friend ControllerManager* CreateControllerManager(Scene& scene);
    explicit ControllerManager(Scene& scene) : m_Scene(&scene) {}
    Scene* m_Scene;
};
ControllerManager* CreateControllerManager(Scene& scene);
// Managers not yet released, for checks.
uint32_t GetLiveControllerManagerCount();
} // namespace PhysicsKit
