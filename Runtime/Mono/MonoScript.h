// Scripting bridge: the script asset (class 115): names one script class by image, namespace
// and class name and holds its shared script cache.
#pragma once

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/MonoScriptCache.h"

class MonoScript : public TextAsset
{
    VELTO_DECLARE_OBJECT_CLASS(MonoScript, 115, TextAsset)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit MonoScript(MemoryLabel label);

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void AwakeOnLoadingThread() override;
    bool IsExcludedFromDependencyScan() const override { return true; }
    const EngineString& GetScriptClassName() const override { return m_ClassName; }

    ScriptingClassPtr GetClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }
    int GetScriptType() const { return m_ScriptCache ? m_ScriptCache->scriptType : -1; }
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    std::string GetScriptFullClassName() const;
    const EngineString& GetNameSpace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }

    void Rebuild(ScriptingClassPtr klass);
    void RebuildFromNames();
    void Init(const EngineString& scriptText, const EngineString& className, const EngineString& nameSpace,
              const EngineString& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);

private:
    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript;
};

// A run-time script asset for a class, woken at once (which builds its cache).
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// The script assets of the scripting manager's list; identifiers that no longer resolve are
// dropped from the list on the way.
void RegisterScript(MonoScript* script);
MonoScript* FindScriptByClassName(const char* className);
MonoScript* FindScriptByClass(ScriptingClassPtr klass);

void RegisterClass_MonoScript();
