// Scripting bridge: script assets and their stored form.
#include "Runtime/Mono/MonoScript.h"

#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// A script asset keeps the names of one script class and turns them into a live class and a shared
// cache when it wakes. Reading fills the names through Transfer; then AwakeOnLoadingThread or
// Awake looks the class up and calls Rebuild, which holds one cache reference until the next
// rebuild or CleanupOnDestroy. Assets made at run time get their names from the class and wake the
// same way. The free functions keep the scripting manager's identifier list and search it.
VELTO_IMPLEMENT_CLASS(MonoScript)
VELTO_IMPLEMENT_OBJECT_TRANSFER(MonoScript)

namespace
{
// A hash is stored as its sixteen bytes in index order.
struct StoredHash128
{
    // Points at the caller's hash and does not own it, so a read writes straight into the asset.
    Hash128* hash;
    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
                                               "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        // Single bytes have no byte order, so a swapped read leaves the hash intact; moving it as
        // two 64-bit values would not.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(hash->u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};
}

// Until the first rebuild there is no cache: GetClass then answers null and GetScriptType -1.
MonoScript::MonoScript(MemoryLabel label)
    : TextAsset(label), m_ExecutionOrder(0), m_PropertiesHash(), m_ScriptCache(nullptr), m_IsEditorScript(false)
{
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields are not stored for scripts: the named-object part only.
    NamedObject::Transfer(transfer);
    // Nothing below refers to another object, so a pass that only remaps references can stop after
    // the base part.
    transfer.SetVersion(4);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 0x10);
    StoredHash128 hash = {&m_PropertiesHash};
    transfer.Transfer(hash, "m_PropertiesHash", 0x10);
    transfer.Transfer(m_ClassName, "m_ClassName", 0x10);
    transfer.Transfer(m_Namespace, "m_Namespace", 0x10);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 0x10);
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
    {
        EngineString identifier;
        transfer.Transfer(identifier, "m_AssemblyIdentifier", 0x10);
        // Only if the old field was really there may it override the names read above.
        if (transfer.DidReadLastField())
        {
            // The two special identifiers set both assembly and namespace. Any other sets only the
            // assembly: "Game" becomes "Assembly - Game.dll" and the namespace stays as read.
            if (identifier == "Velto Engine Special")
            {
                m_AssemblyName = "VeltoEngine.dll";
                m_Namespace = "VeltoEngine";
            }
            else if (identifier == "Velto Editor Special")
            {
                m_AssemblyName = "VeltoEditor.dll";
                m_Namespace = "VeltoEditor";
            }
            else
                m_AssemblyName = "Assembly - " + identifier + ".dll";
        }
    }
    // Read through a byte, so a stored value other than 0 or 1 cannot load an invalid bool.
    if (!transfer.IsReading())
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    else
    {
        uint8_t editorScript = m_IsEditorScript ? 1 : 0;
        transfer.TransferWithTypeString(editorScript, "m_IsEditorScript", "bool", 1);
        if (transfer.DidReadLastField())
            m_IsEditorScript = editorScript != 0;
    }
}

// The pointer is cleared after the release so that a second call cannot give the same reference
// back twice.
void MonoScript::CleanupOnDestroy()
{
    if (m_ScriptCache)
        ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
    TextAsset::CleanupOnDestroy();
}

void MonoScript::Awake(int awakeMode)
{
    TextAsset::Awake(awakeMode);
    // A script read on the loading thread built its cache there.
    if (!(awakeMode & 2))
        RebuildFromNames();
}

void MonoScript::AwakeOnLoadingThread() { RebuildFromNames(); }

// "Game" and "Mover" give "Game.Mover"; with an empty namespace the result is "Mover", without a
// leading dot.
std::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return std::string(m_ClassName.c_str());
    return std::string(m_Namespace.c_str()) + "." + m_ClassName.c_str();
}

// A null class is allowed and yields the cache for a class that was not found, so m_ScriptCache is
// set afterwards in either case.
void MonoScript::Rebuild(ScriptingClassPtr klass)
{
    // Released before building: if this asset was the last user, the old cache leaves the registry
    // and a fresh one is built. Otherwise the shared one may be found again.
    if (m_ScriptCache)
        ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = BuildMonoScriptCache(klass, this);
    // Building does not count a reference for the caller, so the asset takes its own here.
    RetainMonoScriptCache(m_ScriptCache);
}

void MonoScript::RebuildFromNames()
{
    Rebuild(FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

// Sets names and registers the asset but does not touch the cache; the class is looked up only
// when the asset wakes or is rebuilt.
void MonoScript::Init(const EngineString& scriptText, const EngineString& className, const EngineString& nameSpace,
                      const EngineString& assemblyName, bool isEditorScript)
{
    SetScriptText(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    RegisterScript(this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    // The image name carries no ".dll"; the assembly name gets it exactly once.
    EngineString assembly = ManagedAssemblyNameFromImageName(GetScriptingClassAssemblyName(klass));
    Init(EngineString(), GetScriptingClassName(klass), GetScriptingClassNamespace(klass), assembly, false);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script = Object::Produce<MonoScript>();
    if (!script)
        return nullptr;
    script->Reset();
    // The names must be in place before Awake, which finds the class through them and not through
    // klass.
    script->InitFromClass(klass);
    // Mode 4 has bit 2 clear (4 & 2 is 0), so Awake builds the cache at once.
    script->Awake(4);
    return script;
}

void RegisterScript(MonoScript* script)
{
    // The list is a set, so registering a script again changes nothing. Without a manager the call
    // does nothing.
    if (ScriptingManager* manager = GetScriptingManager())
        manager->GetScripts().insert(script ? script->GetInstanceID() : 0);
}

namespace
{
// Returns the match with the lowest identifier, as the set is walked in ascending order. Stale
// entries are dropped only up to that match.
template<class Match>
MonoScript* FindScript(Match match)
{
    ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return nullptr;
    std::set<int32_t>& scripts = manager->GetScripts();
    for (auto it = scripts.begin(); it != scripts.end();)
    {
        Object* object = PPtrToObject(*it);
        // An identifier that now belongs to an object of another class is dropped as well, which
        // is what makes the cast below valid.
        if (!object || !Object::IsDerivedFromClassID(object->GetClassID(), MonoScript::kClassID))
        {
            // Erasing invalidates the iterator, so the walk continues from the one returned; the
            // loop header has no increment for this reason.
            it = scripts.erase(it);
            continue;
        }
        MonoScript* script = static_cast<MonoScript*>(object);
        if (match(script))
            return script;
        ++it;
    }
    return nullptr;
}
}

// Namespace and assembly are ignored: of two scripts with the same class name, the one with the
// lower identifier is returned.
MonoScript* FindScriptByClassName(const char* className)
{
    if (!className)
        return nullptr;
    return FindScript([&](MonoScript* script) { return script->GetScriptClassName() == className; });
}

MonoScript* FindScriptByClass(ScriptingClassPtr klass)
{
    // Scripts whose class was not found also report null, so a null argument would otherwise match
    // one of them.
    if (!klass)
        return nullptr;
    return FindScript([&](MonoScript* script) { return script->GetClass() == klass; });
}

void RegisterClass_MonoScript()
{
    Object::RegisterClassCallbacks(MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
}
