// Scripting bridge: the scripting manager (manager slot 5): the loaded script images, the
// common classes the engine calls by name, native class identifiers mapped to script classes
// and back, and the registry of shared script caches.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"

struct MonoScriptCache;

class ScriptingManager : public GlobalGameManager
{
public:
    explicit ScriptingManager(MemoryLabel label);
    ~ScriptingManager() override;

    virtual void RebuildClassIDToClass();
    // No caller; kept as the manager's last operation.
    virtual int Unused() { return 0; }

    ScriptingClassPtr ClassIDToScriptingClass(int classID) const;
    // Inline: every component search of a script asks.
    int ScriptingClassToClassID(ScriptingClassPtr klass) const
    {
        if (!klass || m_ClassIDSlots.empty())
            return -1;
        const size_t mask = m_ClassIDSlots.size() - 1;
        for (size_t slot = ClassIDSlotOf(klass, m_ClassIDSlotShift);; slot = (slot + 1) & mask)
        {
            const std::pair<ScriptingClassPtr, int32_t>& entry = m_ClassIDSlots[slot];
            if (entry.first == klass)
                return entry.second;
            if (!entry.first)
                return -1;
        }
    }
    ScriptingObjectPtr NewObjectOfClass(ScriptingClassPtr klass) const;

    MonoScriptCache* FindScriptCache(uint32_t hash) const;
    void RegisterScriptCache(MonoScriptCache* cache);
    void ReleaseScriptCache(uint32_t hash);
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    std::set<int32_t>& GetScripts() { return m_Scripts; }

protected:
    static size_t ClassIDSlotOf(ScriptingClassPtr klass, int shift)
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(klass)) * 0x9E3779B97F4A7C15ull) >> shift);
    }

    std::set<int32_t> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassIDToClass;
    std::vector<std::pair<ScriptingClassPtr, int32_t>> m_ClassToClassID;
    // The same pairs in an open-addressed table at most half full.
    std::vector<std::pair<ScriptingClassPtr, int32_t>> m_ClassIDSlots;
    int m_ClassIDSlotShift = 64;
    std::map<uint32_t, MonoScriptCache*> m_ScriptCaches;
};

class MonoManager : public ScriptingManager
{
    VELTO_DECLARE_OBJECT_CLASS(MonoManager, 116, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit MonoManager(MemoryLabel label);
    ~MonoManager() override;

    void Awake(int awakeMode) override;

    ScriptingClassPtr FindClassInLoadedAssemblies(const char* assemblyName, const char* nameSpace, const char* name) const;
    ScriptingClassPtr FindClassInEngineAssembly(const char* name, bool optional) const;
    int GetAssemblyIndex(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(int index) const;

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    // Opens the listed assemblies (empty or unopenable names keep a null place).
    void LoadAssemblies();

private:
    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingImagePtr> m_AssemblyImages;
};

ScriptingManager* GetScriptingManager();
MonoManager* GetMonoManager();
ScriptingManager* GetScriptingManagerPtr();
void RegisterClass_MonoManager();

// Registers the internal calls, hands the runtime its command line and folders and starts it.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
void CleanupScriptingRuntime();
