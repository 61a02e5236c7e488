// Object: the root of every engine object: instance identifier, packed class/label/flag word,
// event listeners, the script twin, and the static door to the class registry.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

class Object;
struct ClassInfo;

// The six transfer kinds; Runtime/Serialize defines them.
class StreamWrite;
class StreamRead;
class RemapPPtr;
class GenerateTypeTree;
class StreamReadSwapped;
class ConvertingRead;

// A script-side object of the managed runtime.
struct ManagedObject;
typedef ManagedObject* ScriptingObjectPtr;

class NonCopyable
{
public:
    NonCopyable() = default;
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// The int passed to Object::Awake.
enum AwakeMode
{
    kDefaultAwake = 0,
    kDidLoadFromDisk = 3,
    kInstantiateOrCreateFromCodeAwake = 4,
    kActivateAwake = 8,
};

// Creation modes of Object::Produce.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,          // register under the object-creation lock
    kCreateObjectFromNonMainThread = 1, // leave unregistered
    kCreateObjectDefaultNoLock = 2,    // register; the caller holds the lock
};

// Event kind sent to listeners while the object is being deleted.
enum { kWillDestroyEvent = 2 };

typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventKind);

// One listener of an object's events; nodes come from the "EventManager" pool.
struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
};

typedef Object* (*ObjectFactory)(MemoryLabel label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

// The services of the script runtime that objects use for their script twin. The scripting
// bridge installs its implementation; without one, twins are cached without a handle.
class ObjectScriptingServices
{
public:
    virtual ~ObjectScriptingServices() {}
    virtual int32_t ScriptingGCHandleNew(ScriptingObjectPtr object) = 0;
    virtual void ScriptingGCHandleFree(int32_t handle) = 0;
    virtual void SetCachedNativePointer(ScriptingObjectPtr twin, Object* native) = 0;
    virtual void SetManagedInstanceID(ScriptingObjectPtr twin, int32_t instanceID) = 0;
};

void SetObjectScriptingServices(ObjectScriptingServices* services);
ObjectScriptingServices* GetObjectScriptingServices();

// What the object registry asks of the persistent manager. The persistent manager installs its
// implementation; without one, nothing is loadable and file identities are (0, 0).
class ObjectPersistenceServices
{
public:
    virtual ~ObjectPersistenceServices() {}
    // Loads and wakes the object now, or null.
    virtual Object* ReadObject(int32_t instanceID) = 0;
    virtual bool IsInstanceIDLoadable(int32_t instanceID) = 0;
    // mode 0: detached, mode 1: destroyed.
    virtual void UnpersistObject(int32_t instanceID, int mode) = 0;
    virtual int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t localIdentifier) = 0;
    virtual void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& localIdentifier) = 0;
    virtual Object* GetOrProduceObjectForLoading(int32_t instanceID) = 0;
};

void SetObjectPersistenceServices(ObjectPersistenceServices* services);
ObjectPersistenceServices* GetObjectPersistenceServices();

class Object : public NonCopyable
{
public:
    static constexpr int kClassID = 0;
    static int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "Object"; }
    static bool IsAbstractStatic() { return true; }

    explicit Object(MemoryLabel label);

    // Virtual operations, in slot order.
    virtual ~Object();
    virtual void CleanupOnDestroy();
    virtual void Awake(int awakeMode);
    virtual void AwakeOnLoadingThread();
    virtual void CheckConsistency();
    virtual void Reset();
    virtual void SmartReset();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool IsExcludedFromDependencyScan() const;
    virtual void SetHideFlags(int flags);
    virtual int GetDataMemorySize() const;
    virtual int GetClassIDVirtual() const;
    virtual void SetCachedScriptingObject(ScriptingObjectPtr object);
    virtual bool IsScriptingOwned() const;
    virtual void Transfer(StreamWrite& transfer);
    virtual void Transfer(StreamRead& transfer);
    virtual void Transfer(RemapPPtr& transfer);
    virtual void Transfer(GenerateTypeTree& transfer);
    virtual void Transfer(StreamReadSwapped& transfer);
    virtual void Transfer(ConvertingRead& transfer);
    virtual void DidChangeSerializedData();

    // Identity and the packed word.
    int32_t GetInstanceID() const { return m_InstanceID; }
    // For the persistent manager, before RegisterObject.
    void SetInstanceIDForRegistration(int32_t instanceID) { m_InstanceID = instanceID; }
    // The class bits: 0 until the object is registered.
    int GetClassID() const { return int(m_Bits >> kClassIDShift); }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Bits & kMemoryLabelMask); }
    int GetHideFlags() const { return int((m_Bits >> kHideFlagsShift) & kHideFlagsMask); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // Writes the class bits from GetClassIDVirtual.
    void SetClassIDBits();

    ScriptingObjectPtr GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    int32_t GetScriptingGCHandle() const { return m_ScriptingGCHandle; }

    // Type tests through the derived-from matrix.
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassID(), classID); }
    template<class T>
    bool IsDerivedFrom() const { return IsDerivedFrom(T::GetClassIDStatic()); }
    const char* GetClassName() const { return GetClassNameByID(GetClassID()); }

    // Events.
    void AddEventCallback(ObjectEventCallback callback, void* userData);
    void RemoveEventCallback(ObjectEventCallback callback, void* userData);
    bool HasEventCallback(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventKind);

    // Registration and identifiers.
    static Object* AllocateInstanceID(Object* object);

    // Class registry.
    static void RegisterClass();
    static void RegisterClass(int classID, int baseClassID, const char* name, int byteSize, ObjectFactory factory,
                              bool isAbstract);
    static void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                                       ClassCallback postInitialize, ClassCallback cleanup);
    static const ClassInfo* GetClassInfo(int classID);
    // "" for an unknown identifier.
    static const char* GetClassNameByID(int classID);
    // -1 when unknown.
    static int GetClassIDByName(const char* name);
    // 0 when the class has no base or is not registered.
    static int GetSuperClassID(int classID);
    // One multiply, one add and one bit test; false for identifiers outside 0-302.
    static bool IsDerivedFromClassID(int classID, int baseClassID);
    static void FindAllDerivedClasses(int baseClassID, std::vector<int>& classIDs, bool onlyNonAbstract);
    static int FindObjectsOfType(int classID, std::vector<Object*>* objects, bool sort);
    static int FindInstanceIDsOfType(int classID, std::vector<int32_t>* instanceIDs, bool sort);
    static int FindObjectsOfTypeIntoArray(int classID, dynamic_array<Object*>* objects, bool sort);
    static Object* Produce(int classID, int32_t instanceID, MemoryLabel label, ObjectCreationMode mode);

    template<class T>
    static T* Produce(MemoryLabel label = MemoryLabel::BaseObject, int32_t instanceID = 0,
                      ObjectCreationMode mode = kCreateObjectDefault)
    {
        return static_cast<T*>(Produce(T::GetClassIDStatic(), instanceID, label, mode));
    }

    // Packed-word layout.
    static constexpr uint32_t kMemoryLabelMask = 0xFFF;
    static constexpr uint32_t kHideFlagsShift = 14;
    static constexpr uint32_t kHideFlagsMask = 0x3F;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kClassIDShift = 21;

private:
    friend void PrepareObjectForDelete(Object* object);

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventIndex;
    int32_t m_ScriptingGCHandle;
    ScriptingObjectPtr m_CachedScriptingObject;
};

// Words of the derived-from matrix (bit classID * 303 + baseClassID); null until RegisterAllClasses.
extern const uint32_t* g_DerivedFromMatrix;

inline bool Object::IsDerivedFromClassID(int classID, int baseClassID)
{
    const int classCount = 303;
    if (uint32_t(classID) >= uint32_t(classCount) || uint32_t(baseClassID) >= uint32_t(classCount) ||
        g_DerivedFromMatrix == nullptr)
        return false;
    int bit = classID * classCount + baseClassID;
    return (g_DerivedFromMatrix[bit >> 5] >> (bit & 31)) & 1u;
}

// Registration of objects whose identifier is already set (the persistent manager).
void RegisterObject(Object* object);
// The caller holds the object-creation lock.
void RegisterObjectUnlocked(Object* object);
// Moves the run-time counter below the identifiers reserved for global managers.
void PushInstanceIDCounter();
// The next run-time identifier (counter - 2); the caller holds the object-creation lock.
int32_t AllocateInstanceIDUnlocked();
// The run-time counter, for tests that check identifier order.
int32_t GetInstanceIDCounterForTests();
void SetInstanceIDCounterForTests(int32_t value);
void LockObjectCreation();
void UnlockObjectCreation();

// Lookup.
// The map lookup, then the persistent manager on a miss; 0 gives null at once.
Object* PPtrToObject(int32_t instanceID);
// The map only, under the object-creation lock (safe from the loading thread).
Object* FindObjectFromInstanceIDThreadSafe(int32_t instanceID);
Object* LoadPersistentObject(int32_t instanceID);
bool IsObjectAvailable(int32_t instanceID);
void ClearLoadedInstanceIDs(int32_t* instanceIDs, int count);
int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t localIdentifier);
void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& localIdentifier);
Object* ResolveReference(int32_t instanceID, bool loadingThread);

// Deletion.
void DeleteObject(Object* object);
void DeleteObjectFromInstanceID(int32_t instanceID);
void DeleteObjectLocked(Object* object);
void PrepareObjectForDelete(Object* object);
void FreeObjectMemory(Object* object);

// The immediate-destroy guard.
void SetImmediateDestroyDisallowed(bool disallowed);
bool IsImmediateDestroyDisallowed();

// Number of objects in the instance-identifier map.
int GetLoadedObjectCount();

// Declares a registered class inside its body: identifier, name, base, the class-identifier
// override and the register and factory functions. In the class's source file,
// VELTO_IMPLEMENT_CLASS (or VELTO_IMPLEMENT_ABSTRACT_CLASS) defines them, and a function
// RegisterClass_<ClassName>() makes the class's one Object::RegisterClassCallbacks call, which
// RegisterLinkedClasses runs. The constructor takes the MemoryLabel.
#define VELTO_DECLARE_OBJECT_CLASS(ClassName, ClassID, BaseClassName)                    \
public:                                                                                 \
    typedef BaseClassName Super;                                                        \
    static constexpr int kClassID = ClassID;                                            \
    static int GetClassIDStatic() { return ClassID; }                                   \
    static const char* GetClassStringStatic() { return #ClassName; }                    \
    static bool IsAbstractStatic();                                                     \
    int GetClassIDVirtual() const override { return ClassID; }                          \
    static void RegisterClass();                                                        \
    static Object* ProduceHelper(MemoryLabel label, ObjectCreationMode mode);

// Declares the six transfer overrides; the class defines a template Transfer beside them and
// VELTO_IMPLEMENT_OBJECT_TRANSFER in a file that sees the transfer kinds. The template starts
// with Super::Transfer(transfer), which transfers the base class's part.
#define VELTO_DECLARE_OBJECT_TRANSFER()                    \
public:                                                   \
    template<class TransferFunction>                      \
    void Transfer(TransferFunction& transfer);            \
    void Transfer(StreamWrite& transfer) override;        \
    void Transfer(StreamRead& transfer) override;         \
    void Transfer(RemapPPtr& transfer) override;          \
    void Transfer(GenerateTypeTree& transfer) override;   \
    void Transfer(StreamReadSwapped& transfer) override;  \
    void Transfer(ConvertingRead& transfer) override;

#define VELTO_IMPLEMENT_OBJECT_TRANSFER(ClassName)                                                                     \
    void ClassName::Transfer(StreamWrite& transfer) { this->template Transfer<StreamWrite>(transfer); }             \
    void ClassName::Transfer(StreamRead& transfer) { this->template Transfer<StreamRead>(transfer); }               \
    void ClassName::Transfer(RemapPPtr& transfer) { this->template Transfer<RemapPPtr>(transfer); }                 \
    void ClassName::Transfer(GenerateTypeTree& transfer) { this->template Transfer<GenerateTypeTree>(transfer); }   \
    void ClassName::Transfer(StreamReadSwapped& transfer) { this->template Transfer<StreamReadSwapped>(transfer); } \
    void ClassName::Transfer(ConvertingRead& transfer) { this->template Transfer<ConvertingRead>(transfer); }

// Registers the base first when it is missing, then the class itself.
#define VELTO_IMPLEMENT_CLASS_COMMON(ClassName, Abstract)                                               \
    bool ClassName::IsAbstractStatic() { return Abstract; }                                             \
    void ClassName::RegisterClass()                                                                     \
    {                                                                                                   \
        if (Object::GetClassInfo(Super::GetClassIDStatic()) == nullptr)                                 \
            Super::RegisterClass();                                                                     \
        Object::RegisterClass(ClassName::GetClassIDStatic(), Super::GetClassIDStatic(), #ClassName,    \
                              int(sizeof(ClassName)), &ClassName::ProduceHelper, Abstract);             \
    }

#define VELTO_IMPLEMENT_CLASS(ClassName)                                                 \
    VELTO_IMPLEMENT_CLASS_COMMON(ClassName, false)                                      \
    Object* ClassName::ProduceHelper(MemoryLabel label, ObjectCreationMode)             \
    {                                                                                   \
        void* memory = AllocateWithLabel(sizeof(ClassName), 16, label, 0, "", __LINE__); \
        return memory ? new (memory) ClassName(label) : nullptr;                        \
    }

// Abstract classes register a factory that makes nothing.
#define VELTO_IMPLEMENT_ABSTRACT_CLASS(ClassName)                                        \
    VELTO_IMPLEMENT_CLASS_COMMON(ClassName, true)                                       \
    Object* ClassName::ProduceHelper(MemoryLabel, ObjectCreationMode) { return nullptr; }
