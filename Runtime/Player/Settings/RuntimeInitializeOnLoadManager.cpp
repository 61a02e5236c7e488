// RuntimeInitializeOnLoadManager: the stored lists (version 1) and the walk that runs them.
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Stored indices may hold any int32_t, so the walk asks this before each access. Negative values
// and an index equal to the size are refused, and for an empty list every index is.
template<class List>
bool InRange(const List& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size();
}
} // namespace

VELTO_IMPLEMENT_CLASS(RuntimeInitializeOnLoadManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label) : GlobalGameManager(label) {}

// The same body serves reading, writing and the type tree, so the order of the calls and the
// places of Align are the stored layout. Changing either breaks data already stored.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own, and the lists hold no references.
    transfer.SetVersion(1);
    if (transfer.IsRemapPPtrTransfer())
        return;
    // No Align follows the assembly names; the first one comes after the namespaces.
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_VeltoMethodExecutionOrders, "m_VeltoMethodExecutionOrders");
    transfer.Transfer(m_MethodExecutionOrders, "m_MethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

// Each index leads through a chain: the method entry names its class entry, which names an
// assembly and a namespace. Every link is checked before it is followed, and a broken one drops
// only that entry.
void RuntimeInitializeOnLoadManager::ExecuteMethods(const List<int32_t>& order)
{
    // Scripts run inside this loop, so the list passed in must not change until it ends.
    for (int32_t index : order)
    {
        if (!InRange(m_ClassMethodInfos, index))
            continue;
        // Used only up to the invocation, and looked up again with new range checks in the next
        // round, so a script that changes the lists leaves no stale reference in use.
        const RuntimeInitializeClassMethodInfo& method = m_ClassMethodInfos[size_t(index)];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
            continue;
        const RuntimeInitializeClassInfo& info = m_ClassInfos[size_t(method.m_ClassIndex)];
        if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, info.m_NamespaceIndex))
            continue;
        ScriptingClassPtr klass = FindScriptingClass(m_AssemblyNames[size_t(info.m_AssemblyNameIndex)].c_str(),
                                                     m_NamespaceNames[size_t(info.m_NamespaceIndex)].c_str(),
                                                     info.m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        ScriptingInvocation invocation(klass, method.m_MethodName.c_str());
        if (invocation.method == nullptr)
            continue;
        // The invocation logs a thrown exception with its stack trace; the result is not used.
        ScriptingExceptionPtr exception = nullptr;
        // The exception goes into a variable local to this round, so a throwing method does not
        // affect the next one.
        invocation.Invoke(&exception);
    }
}

void ExecuteRuntimeInitializeOnLoadMethods(RuntimeInitializeOnLoadManager& manager)
{
    // Copies, so that a method that reaches the manager cannot disturb the walk.
    const RuntimeInitializeOnLoadManager::List<int32_t> engineOrder = manager.m_VeltoMethodExecutionOrders;
    manager.ExecuteMethods(engineOrder);
    // Copied only after the engine's methods have run, so any change they make to the game's list
    // still counts.
    const RuntimeInitializeOnLoadManager::List<int32_t> gameOrder = manager.m_MethodExecutionOrders;
    manager.ExecuteMethods(gameOrder);
}

RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager()
{
    // The slot must be filled; where it may be empty, use the pointer accessor below.
    return *GetRuntimeInitializeOnLoadManagerPtr();
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    // The cast does not check the type, so the slot must hold this class or null.
    return static_cast<RuntimeInitializeOnLoadManager*>(GetManagerByIndexPtr(kRuntimeInitializeOnLoadManagerSlot));
}

void RegisterClass_RuntimeInitializeOnLoadManager()
{
    Object::RegisterClassCallbacks(RuntimeInitializeOnLoadManager::kClassID,
                                   &RuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr);
}
