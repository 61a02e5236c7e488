// Scripting bridge: the scripting manager, its class tables and the runtime's start and stop.
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/RegisterInternalCalls.h"
#include "Runtime/Mono/ScriptLogCallback.h"
#include "Runtime/Mono/ScriptingHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Keeps the tables that link native class identifiers to managed classes, stores the script and
// assembly lists, and starts and stops the managed runtime. Awake drives the setup: the stored
// assembly names are opened as images, the common classes are looked up, the class tables are
// built, and only then are the log callbacks installed. The manager is reached through one global
// manager slot, which its constructor fills and the getters at the end read back. Script caches
// sit in a separate registry keyed by name hash, which holds its own reference to each cache.
VELTO_IMPLEMENT_CLASS(MonoManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(MonoManager)

namespace
{
// The script list's stored form: a "set" of script references in ascending identifier order.
struct StoredScriptSet : std::vector<PPtr<MonoScript>>
{
};
}

// A specialization written for std::vector does not match a type derived from it, so the stored
// set needs its own traits.
template<>
struct SerializeTraits<StoredScriptSet> : ContainerSerializeTraits<StoredScriptSet>
{
    static const char* GetTypeString(const void*) { return "set"; }
};

// Runs for reading, writing and reference remapping alike. The scripts pass through a temporary
// list of PPtr because m_Scripts itself holds bare instance identifiers.
template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.SetVersion(2);
    StoredScriptSet scripts;
    for (int32_t instanceID : m_Scripts)
        scripts.push_back(PPtr<MonoScript>(instanceID));
    transfer.Transfer(scripts, "m_Scripts");
    // A remap may change the identifiers in the temporary list just as a read does, so both
    // rebuild m_Scripts from it. A plain write leaves the member untouched.
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
    {
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : scripts)
            m_Scripts.insert(script.GetInstanceID());
    }
    // Assembly names are plain strings with no object references, so a remap has nothing to do
    // there.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

void LinkEngineScriptClasses();

ScriptingManager::ScriptingManager(MemoryLabel label) : GlobalGameManager(label)
{
    SetManagerPtrByIndex(kMonoManagerSlot, this);
}

// Each cache loses only the reference held here; other holders keep theirs.
ScriptingManager::~ScriptingManager()
{
    // The registry's own references go with it.
    for (auto& entry : m_ScriptCaches)
        if (entry.second)
            ReleaseMonoScriptCache(entry.second, false);
    m_ScriptCaches.clear();
}

// Identifiers outside the table give null, and so do those inside it that no managed class was
// found for. Callers must handle both.
ScriptingClassPtr ScriptingManager::ClassIDToScriptingClass(int classID) const
{
    if (classID < 0 || classID >= static_cast<int>(m_ClassIDToClass.size()))
        return nullptr;
    return m_ClassIDToClass[classID];
}

ScriptingObjectPtr ScriptingManager::NewObjectOfClass(ScriptingClassPtr klass) const
{
    return klass ? ScriptingObjectNew(klass) : nullptr;
}

// Builds three views of one relation: a direct table from identifier to class, a sorted list of
// pairs, and a hash table from class to identifier. It calls FindScriptingClass, so the assemblies
// must be loaded first.
void ScriptingManager::RebuildClassIDToClass()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(0, classIDs, false);
    int largest = 0;
    for (int id : classIDs)
        largest = std::max(largest, id);
    // The table is indexed by identifier, with gaps left null: identifiers 0, 4 and 115 give 116
    // entries. With no classes at all it still has one null entry.
    m_ClassIDToClass.assign(classIDs.empty() ? 1 : largest + 1, nullptr);
    m_ClassToClassID.clear();
    ScriptingClassPtr engineObject = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "Object");
    // Looks for a managed class with the native class's name, accepting it only if it is the
    // engine's Object or derives from it. An unrelated class of the same name is passed over and
    // the next namespace tried.
    auto candidate = [&](int id) -> ScriptingClassPtr {
        std::string name = Object::GetClassNameByID(id);
        if (name.empty())
            return nullptr;
        for (const char* nameSpace : {"VeltoEngine", "VeltoEngine.Audio"})
        {
            ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", nameSpace, name.c_str());
            if (klass && engineObject && (klass == engineObject || ScriptingClassIsSubclassOf(klass, engineObject)))
                return klass;
        }
        return nullptr;
    };
    for (int id : classIDs)
    {
        ScriptingClassPtr own = candidate(id);
        // A native class with no managed counterpart takes that of its nearest mapped base. Only
        // direct matches go into the reverse list, so a class never maps back to an identifier
        // that merely inherited it.
        ScriptingClassPtr mapped = own;
        // The root's own class is never inherited: a class without a mapped base stays null.
        for (int base = Object::GetSuperClassID(id); !mapped && id != 0 && base != 0; base = Object::GetSuperClassID(base))
            mapped = candidate(base);
        m_ClassIDToClass[id] = mapped;
        if (own)
            m_ClassToClassID.push_back(std::make_pair(own, id));
    }
    // Unique removes only adjacent duplicates, hence the sort. Being stable, it keeps the
    // identifier found first when several share a class.
    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                     [](const auto& a, const auto& b) { return std::less<ScriptingClassPtr>()(a.first, b.first); });
    m_ClassToClassID.erase(std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           m_ClassToClassID.end());
    // The slot count is a power of two, at least 16 and at least twice the entries. For 20
    // classes, bits rises from 4 to 6, giving 64 slots and a shift of 58.
    int bits = 4;
    while ((size_t(1) << bits) < 2 * m_ClassToClassID.size())
        ++bits;
    m_ClassIDSlotShift = 64 - bits;
    m_ClassIDSlots.assign(size_t(1) << bits, std::make_pair(ScriptingClassPtr(nullptr), int32_t(-1)));
    for (const auto& entry : m_ClassToClassID)
    {
        size_t slot = ClassIDSlotOf(entry.first, m_ClassIDSlotShift);
        // Linear probing that wraps with the mask. It ends because at least half of the slots are
        // empty; a null class marks an empty one.
        while (m_ClassIDSlots[slot].first)
            slot = (slot + 1) & (m_ClassIDSlots.size() - 1);
        m_ClassIDSlots[slot] = entry;
    }
}

MonoScriptCache* ScriptingManager::FindScriptCache(uint32_t hash) const
{
    auto found = m_ScriptCaches.find(hash);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (!cache)
        return;
    // The first cache registered under a hash stays; a later one with the same hash is ignored.
    MonoScriptCache*& entry = m_ScriptCaches[cache->nameHash];
    if (!entry)
        entry = cache;
}

void ScriptingManager::ReleaseScriptCache(uint32_t hash)
{
    auto found = m_ScriptCaches.find(hash);
    if (found == m_ScriptCaches.end() || !found->second)
        return;
    MonoScriptCache* cache = found->second;
    // A count above one means someone besides the registry still uses the cache, so it stays
    // registered. At a count of 3, for example, nothing changes.
    if (cache->referenceCount.load() > 1)
        return;
    // The entry goes before the reference is released, so the map never holds a pointer to a freed
    // cache.
    m_ScriptCaches.erase(found);
    ReleaseMonoScriptCache(cache, false);
}

MonoManager::MonoManager(MemoryLabel label) : ScriptingManager(label) {}

MonoManager::~MonoManager()
{
    SetLogPreprocessHook(nullptr);
    SetLogMessageCallback(nullptr);
}

void MonoManager::LoadAssemblies()
{
    // Images run parallel to the names. An empty name keeps its null slot, so later indices do not
    // shift.
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        ManagedAssembly* assembly = ManagedDomainOpenAssembly(ManagedGetDomain(), m_AssemblyNames[i].c_str());
        m_AssemblyImages[i] = ManagedAssemblyGetImage(assembly);
    }
}

void MonoManager::Awake(int awakeMode)
{
    ScriptingManager::Awake(awakeMode);
    LoadAssemblies();
    FillCommonScriptingClasses(m_CommonClasses);
    RebuildClassIDToClass();
    SetLogPreprocessHook(&ScriptingLogPreprocessHook);
    SetLogMessageCallback(&ForwardLogMessageToScripts);
}

// The assembly argument is ignored: the core library is searched first, then the images in list
// order, and the first match wins.
ScriptingClassPtr MonoManager::FindClassInLoadedAssemblies(const char*, const char* nameSpace, const char* name) const
{
    if (ScriptingClassPtr klass = ManagedClassFromName(ManagedGetCorlibImage(), nameSpace, name))
        return klass;
    for (ScriptingImagePtr image : m_AssemblyImages)
        if (image)
            if (ScriptingClassPtr klass = ManagedClassFromName(image, nameSpace, name))
                return klass;
    return nullptr;
}

ScriptingClassPtr MonoManager::FindClassInEngineAssembly(const char* name, bool optional) const
{
    // Relies on the engine assembly being first in the assembly list.
    ScriptingClassPtr klass = ManagedClassFromName(GetAssemblyImage(0), "VeltoEngine", name);
    if (!klass && !optional)
    {
        std::string text = std::string("Mono Class ") + (name ? name : "") +
                           " couldn't be found! This might lead to random crashes later on!";
        ErrorString(text.c_str());
    }
    return klass;
}

int MonoManager::GetAssemblyIndex(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    return -1;
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    return index >= 0 && index < static_cast<int>(m_AssemblyImages.size()) ? m_AssemblyImages[index] : nullptr;
}

void FillCommonScriptingClasses(CommonScriptingClasses& classes)
{
// A missing class leaves the member null in either case; the required flag only decides whether an
// error is logged.
#define VELTO_FILL_CLASS(member, assembly, nameSpace, name, required)                                     \
    classes.member = FindScriptingClass(assembly, nameSpace, name);                                        \
    if (!classes.member && (required))                                                                     \
        ErrorString((std::string("Unable to find type [") + assembly + "]" + nameSpace + "." + name).c_str());
#define VELTO_FILL_METHOD(member, assembly, nameSpace, klass, name, required)                                      \
    classes.member = FindScriptingMethodByNames(assembly, nameSpace, klass, name);                                  \
    if (!classes.member && (required))                                                                              \
        ErrorString((std::string("Unable to find method ") + name + " in [" + assembly + "]" + nameSpace + "." + klass) \
                        .c_str());
    VELTO_COMMON_SCRIPTING_CLASSES(VELTO_FILL_CLASS)
    VELTO_COMMON_SCRIPTING_METHODS(VELTO_FILL_METHOD)
#undef VELTO_FILL_CLASS
#undef VELTO_FILL_METHOD
    MonoManager* manager = GetMonoManager();
    if (manager)
    {
        classes.serializePrivateVariables = manager->FindClassInEngineAssembly("SerializePrivateVariables", false);
        classes.formerlySerializedAsAttribute = manager->FindClassInEngineAssembly("FormerlySerializedAsAttribute", true);
    }
    classes.engineImage = classes.object ? classes.object->m_Image : nullptr;
    classes.floatSingleArray = GetScriptingArrayClass(classes.systemSingle, 1);
}

ScriptingManager* GetScriptingManager() { return static_cast<ScriptingManager*>(GetManagerByIndex(kMonoManagerSlot)); }
MonoManager* GetMonoManager() { return static_cast<MonoManager*>(GetManagerByIndex(kMonoManagerSlot)); }
ScriptingManager* GetScriptingManagerPtr() { return static_cast<ScriptingManager*>(GetManagerByIndexPtr(kMonoManagerSlot)); }

void RegisterClass_MonoManager()
{
    Object::RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}

bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    // Every internal call is registered before the runtime starts, so no script code can run
    // ahead of its bindings.
    RegisterInternalCalls();
    // The engine's own script classes are linked here so that the runtime's start registers them.
    LinkEngineScriptClasses();
    // Command line and folders are set before the runtime starts, while the services and hooks
    // below are installed once it is running.
    ManagedSetCommandLine(argc, argv);
    ManagedSetFolders(dataFolder, configFolder);
    ManagedRuntimeInitialize(kManagedRootDomainName);
    InstallObjectScriptingServices();
    InstallScriptingHooks();
    return true;
}

void CleanupScriptingRuntime()
{
    // Hooks and log callbacks are detached first, so that a message logged during shutdown is not
    // forwarded to scripts.
    RemoveScriptingHooks();
    SetLogPreprocessHook(nullptr);
    SetLogMessageCallback(nullptr);
    ManagedRuntimeShutdown();
}
