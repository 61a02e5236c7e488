// ClassRegistry: class records, the name map, the derived-from matrix, the callback table,
// production by class identifier and enumeration of objects by type.
#include "Runtime/ObjectCore/ClassRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Orders names by their text. Without it the name map would compare addresses, and a lookup with a
// caller's own buffer would miss.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

// Records sit in map nodes, which do not move when further classes are inserted, so the base
// pointers inside ClassInfo and the pointers GetClassInfo hands out hold until the registry is
// destroyed.
typedef std::map<int, ClassInfo, std::less<int>, STLAllocator<std::pair<const int, ClassInfo>, MemoryLabel::BaseObject>>
    ClassIDToInfoMap;
// The keys are the same strings that the records hold as ClassInfo::name, and they are freed
// through the records.
typedef std::map<const char*, int, CStringLess, STLAllocator<std::pair<const char* const, int>, MemoryLabel::BaseObject>>
    ClassNameToIDMap;

struct ClassRegistry
{
    ClassIDToInfoMap classes;
    ClassNameToIDMap names;
    // One row of kClassCount bits per class: bit classID * kClassCount + ancestor is set when the
    // class derives from that ancestor.
    dynamic_array<uint32_t> derivedFrom{MemoryLabel::BaseObject};
    dynamic_array<uint32_t> registered{MemoryLabel::BaseObject};
};

constexpr int kMatrixBits = kClassCount * kClassCount;
// Rounded up to whole words: 303 * 303 = 91809 bits take 2870 words, and the 303 bits of the
// registered set take 10.
constexpr int kMatrixWords = (kMatrixBits + 31) / 32;
constexpr int kRegisteredWords = (kClassCount + 31) / 32;

ClassRegistry* g_Registry = nullptr;
// Relaxed access is enough to tell that something changed; it does not order the registry's own
// data between threads.
std::atomic<uint32_t> g_RegistryGeneration{0};

void RegistryChanged()
{
    g_RegistryGeneration.fetch_add(1, std::memory_order_relaxed);
}
// Kept outside ClassRegistry so that it outlives DestroyObjectRegistry; CleanupAllClasses frees
// it.
dynamic_array<ClassCallbacks>* g_ClassCallbacks = nullptr;

// Makes the registry on first use, so a class can register before static set-up has run. The
// lookups below test g_Registry themselves and create nothing.
ClassRegistry& Registry()
{
    if (g_Registry == nullptr)
        CreateObjectRegistry();
    return *g_Registry;
}

// Bit 303, for example, is bit 15 of word 9. The index is not checked, so callers must keep it in
// range.
inline void SetBit(uint32_t* words, int bit)
{
    words[bit >> 5] |= 1u << (bit & 31);
}

// The registry keeps its own copy, so the caller's string may go away after registration.
// DestroyObjectRegistry frees it under the same label.
char* CopyClassName(const char* name)
{
    size_t length = strlen(name);
    char* copy = static_cast<char*>(AllocateWithLabel(length + 1, 16, MemoryLabel::BaseObject, 0, "", __LINE__));
    memcpy(copy, name, length + 1);
    return copy;
}

// Walks the whole instance map, so the cost follows the number of loaded objects, not of matches.
// It takes no lock, and visit must not register objects: an insert can rehash the map and
// invalidate the iterator.
template<class Visit>
int VisitObjectsOfType(int classID, Visit visit)
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return 0;
    int count = 0;
    for (InstanceIDMap::const_iterator i = map->begin(); i != map->end(); ++i)
    {
        Object* object = i->second;
        if (object && Object::IsDerivedFromClassID(object->GetClassID(), classID))
        {
            visit(object);
            ++count;
        }
    }
    return count;
}

// Run-time identifiers count downwards, so among them the newest object sorts first: -14 comes
// before -12, and both before any positive identifier.
bool LessInstanceID(const Object* a, const Object* b)
{
    return a->GetInstanceID() < b->GetInstanceID();
}
} // namespace

// Points into the registry's derivedFrom array; null until RegisterAllClasses has filled it.
const uint32_t* g_DerivedFromMatrix = nullptr;
static_assert(kClassCount == 303, "the inline derived-from test assumes 303 classes");

void CreateObjectRegistry()
{
    if (g_Registry)
        return;
    g_Registry = VELTO_NEW(ClassRegistry, MemoryLabel::BaseObject)();
    RegistryChanged();
}

void DestroyObjectRegistry()
{
    if (!g_Registry)
        return;
    // The name map still holds these pointers as keys, which does no harm because destroying a map
    // compares no keys.
    for (ClassIDToInfoMap::iterator i = g_Registry->classes.begin(); i != g_Registry->classes.end(); ++i)
        FreeWithLabel(const_cast<char*>(i->second.name), MemoryLabel::BaseObject);
    VELTO_DELETE(g_Registry, MemoryLabel::BaseObject);
    g_Registry = nullptr;
    // Its storage went with the registry, so a later registry needs RegisterAllClasses again
    // before the matrix can be used.
    g_DerivedFromMatrix = nullptr;
    RegistryChanged();
}

// ---------------------------------------------------------------------------------------------
// Classes

void Object::RegisterClass()
{
    RegisterClass(kClassID, -1, "Object", int(sizeof(Object)), nullptr, true);
}

// The first registration of an identifier wins and a repeat is ignored. The base must be
// registered before the class: its record is looked up here once, and a base that is missing now
// stays null, which cuts the class off from its further ancestors.
void Object::RegisterClass(int classID, int baseClassID, const char* name, int byteSize, ObjectFactory factory,
                           bool isAbstract)
{
    ClassRegistry& registry = Registry();
    if (registry.classes.find(classID) != registry.classes.end())
        return;
    ClassInfo info;
    info.base = baseClassID == -1 ? nullptr : GetClassInfo(baseClassID);
    info.factory = factory;
    info.classID = classID;
    info.name = CopyClassName(name);
    info.byteSize = byteSize;
    info.isAbstract = isAbstract;
    // The name map needs a key that lives as long as the record. If the name is already present,
    // the map keeps the older key pointer and changes just the identifier; both copies of the text
    // last until the registry is destroyed.
    ClassInfo& stored = registry.classes.insert(std::make_pair(classID, info)).first->second;
    // a later class of the same name takes the name over
    registry.names[stored.name] = classID;
    RegistryChanged();
}

// Call it after the class is registered: an unknown identifier is reported as an error, while a
// missing registry is passed over silently. The generation moves too, because the mark changes
// what GetTransferRootTypeName answers.
void SetClassTransfersAsBaseClass(int classID)
{
    if (g_Registry == nullptr)
        return;
    ClassIDToInfoMap::iterator found = g_Registry->classes.find(classID);
    if (found == g_Registry->classes.end())
    {
        ErrorString(FormatString("Cannot mark class %d: it is not registered", classID));
        return;
    }
    found->second.transfersAsBaseClass = true;
    RegistryChanged();
}

uint32_t GetClassRegistryGeneration()
{
    return g_RegistryGeneration.load(std::memory_order_relaxed);
}

const char* GetTransferRootTypeName(int classID)
{
    const ClassInfo* info = Object::GetClassInfo(classID);
    // Climbs past each marked class: if a class and its base are both marked, the name comes from
    // the base's base. A marked class without a registered base keeps its own name.
    while (info && info->transfersAsBaseClass && info->base)
        info = info->base;
    return info ? info->name : "Object";
}

const ClassInfo* Object::GetClassInfo(int classID)
{
    if (g_Registry == nullptr)
        return nullptr;
    ClassIDToInfoMap::const_iterator found = g_Registry->classes.find(classID);
    return found == g_Registry->classes.end() ? nullptr : &found->second;
}

// An unregistered class gives an empty string, not null, so the result can be printed directly.
const char* Object::GetClassNameByID(int classID)
{
    const ClassInfo* info = GetClassInfo(classID);
    return info ? info->name : "";
}

int Object::GetClassIDByName(const char* name)
{
    if (g_Registry == nullptr || name == nullptr)
        return -1;
    ClassNameToIDMap::const_iterator found = g_Registry->names.find(name);
    return found == g_Registry->names.end() ? -1 : found->second;
}

// Answers 0 both for a class without a base and for an unregistered one, so the result alone does
// not tell them apart.
int Object::GetSuperClassID(int classID)
{
    const ClassInfo* info = GetClassInfo(classID);
    return info && info->base ? info->base->classID : 0;
}


// Appends to classIDs without clearing it, in ascending identifier because the map is ordered.
void Object::FindAllDerivedClasses(int baseClassID, std::vector<int>& classIDs, bool onlyNonAbstract)
{
    if (g_Registry == nullptr)
        return;
    for (ClassIDToInfoMap::const_iterator i = g_Registry->classes.begin(); i != g_Registry->classes.end(); ++i)
    {
        const ClassInfo& info = i->second;
        if (!IsDerivedFromClassID(info.classID, baseClassID))
            continue;
        if (onlyNonAbstract && info.isAbstract)
            continue;
        classIDs.push_back(info.classID);
    }
}

// ---------------------------------------------------------------------------------------------
// Callbacks

void Object::RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                                    ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
        return;
    if (g_ClassCallbacks == nullptr)
    {
        g_ClassCallbacks = VELTO_NEW(dynamic_array<ClassCallbacks>, MemoryLabel::BaseObject)(MemoryLabel::BaseObject);
    }
    // The table is indexed by identifier, so gaps are filled with null callbacks: registering 5 in
    // an empty table makes six entries. The entry reference is taken after this, since growing may
    // move the array.
    if (uint64_t(classID) >= g_ClassCallbacks->size())
        g_ClassCallbacks->resize_initialized(uint64_t(classID) + 1, ClassCallbacks{nullptr, nullptr, nullptr, nullptr});
    ClassCallbacks& entry = (*g_ClassCallbacks)[classID];
    // A repeat is reported, and the new callbacks then replace the old ones.
    if (entry.registerClass || entry.initialize || entry.postInitialize || entry.cleanup)
        ErrorString(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID));
    entry.registerClass = registerClass;
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

// A gap in the table counts as not registered. The pointer goes stale when a later registration
// grows the table.
const ClassCallbacks* GetClassCallbacks(int classID)
{
    if (g_ClassCallbacks == nullptr || classID < 0 || uint64_t(classID) >= g_ClassCallbacks->size())
        return nullptr;
    const ClassCallbacks& entry = (*g_ClassCallbacks)[classID];
    if (!entry.registerClass && !entry.initialize && !entry.postInitialize && !entry.cleanup)
        return nullptr;
    return &entry;
}

static void RunClassCallbacks(ClassCallback ClassCallbacks::*which)
{
    if (g_ClassCallbacks == nullptr)
        return;
    // a callback may register further classes, so the size is read on every step
    for (uint64_t i = 0; i < g_ClassCallbacks->size(); ++i)
    {
        // Copied out before the call, because a callback that registers a class may move the
        // table.
        ClassCallback callback = (*g_ClassCallbacks)[i].*which;
        if (callback)
            callback();
    }
}

void RegisterAllClasses()
{
    // The callbacks must run first: the matrix below covers just the records present when it is
    // built.
    RunClassCallbacks(&ClassCallbacks::registerClass);
    ClassRegistry& registry = Registry();

    registry.derivedFrom.resize_initialized(kMatrixWords, 0);
    registry.registered.resize_initialized(kRegisteredWords, 0);
    // Clears bits left by an earlier run, so the matrix can be rebuilt after more classes were
    // registered.
    std::fill(registry.derivedFrom.begin(), registry.derivedFrom.end(), 0u);
    std::fill(registry.registered.begin(), registry.registered.end(), 0u);

    for (ClassIDToInfoMap::const_iterator i = registry.classes.begin(); i != registry.classes.end(); ++i)
    {
        int classID = i->first;
        // A class outside the range keeps its record but gets no row, as its bits would fall
        // outside the matrix.
        if (classID < 0 || classID >= kClassCount)
            continue;
        SetBit(registry.registered.data(), classID);
        // The walk starts at the class itself, so each class counts as derived from itself. Class
        // 4 with base 2 and root 0 sets bits 1216, 1214 and 1212.
        for (const ClassInfo* walk = &i->second; walk; walk = walk->base)
            if (walk->classID >= 0 && walk->classID < kClassCount)
                SetBit(registry.derivedFrom.data(), classID * kClassCount + walk->classID);
    }
    g_DerivedFromMatrix = registry.derivedFrom.data();
}

void InitializeAllClasses()
{
    RunClassCallbacks(&ClassCallbacks::initialize);
}

void PostInitializeAllClasses()
{
    RunClassCallbacks(&ClassCallbacks::postInitialize);
}

// Once the table is gone, the other run functions do nothing until callbacks are registered again.
// The class records stay until DestroyObjectRegistry.
void CleanupAllClasses()
{
    RunClassCallbacks(&ClassCallbacks::cleanup);
    if (g_ClassCallbacks)
    {
        VELTO_DELETE(g_ClassCallbacks, MemoryLabel::BaseObject);
        g_ClassCallbacks = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Production and enumeration

Object* Object::Produce(int classID, int32_t instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassInfo* info = GetClassInfo(classID);
    if (info == nullptr || info->factory == nullptr)
        return nullptr;
    Object* object = info->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // The caller chose the identifier. Modes other than the two default ones leave the object out
    // of the map, so registering it is then up to the caller; the class bits are set here because
    // registration, which also sets them, may not follow.
    if (instanceID != 0)
    {
        object->SetInstanceIDForRegistration(instanceID);
        object->SetClassIDBits();
        if (mode == kCreateObjectDefault)
            RegisterObject(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterObjectUnlocked(object);
        return object;
    }
    // The caller already holds the creation lock, so the identifier is drawn and registered
    // without taking it. AllocateInstanceID below takes the lock itself and serves every other
    // mode.
    if (mode == kCreateObjectDefaultNoLock)
    {
        object->SetInstanceIDForRegistration(AllocateInstanceIDUnlocked());
        RegisterObjectUnlocked(object);
        return object;
    }
    return AllocateInstanceID(object);
}

// Appends the live objects of the class (and its derived classes) to objects, when given.
template<class Container>
static int CollectObjectsOfType(int classID, Container* objects, bool sort)
{
    // Sorting starts here, so entries the caller already had keep their place. With a null
    // container the objects are just counted.
    const auto first = objects ? objects->size() : 0;
    int count = VisitObjectsOfType(classID, [&](Object* object) {
        if (objects)
            objects->push_back(object);
    });
    if (objects && sort && count)
        std::sort(objects->begin() + first, objects->end(), LessInstanceID);
    return count;
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* objects, bool sort)
{
    return CollectObjectsOfType(classID, objects, sort);
}

// Like CollectObjectsOfType, but gathers identifiers, which remain usable as values after the
// objects are deleted.
int Object::FindInstanceIDsOfType(int classID, std::vector<int32_t>* instanceIDs, bool sort)
{
    size_t first = instanceIDs ? instanceIDs->size() : 0;
    int count = VisitObjectsOfType(classID, [&](Object* object) {
        if (instanceIDs)
            instanceIDs->push_back(object->GetInstanceID());
    });
    if (instanceIDs && sort && count)
        std::sort(instanceIDs->begin() + first, instanceIDs->end());
    return count;
}

int Object::FindObjectsOfTypeIntoArray(int classID, dynamic_array<Object*>* objects, bool sort)
{
    return CollectObjectsOfType(classID, objects, sort);
}
