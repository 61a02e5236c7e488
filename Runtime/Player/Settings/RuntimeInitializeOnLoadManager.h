// RuntimeInitializeOnLoadManager: the static script methods marked to run once when the game
// starts, in two stored lists (the engine's classes first, then the game's), run after the first
// level has loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    EngineString m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsVeltoClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsVeltoClass, "m_IsVeltoClass");
        transfer.Align();
    }
};

struct RuntimeInitializeClassMethodInfo
{
    int32_t m_ClassIndex = 0;
    EngineString m_MethodName;
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, 300, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    template<class T>
    using List = std::vector<T, STLAllocator<T, MemoryLabel::Manager>>;

    explicit RuntimeInitializeOnLoadManager(MemoryLabel label);

    // Runs the methods the indices name, in order. A missing class or method, or an index
    // outside its list, is skipped silently; a method that throws is logged and the walk goes on.
    void ExecuteMethods(const List<int32_t>& order);
    // Nothing calls it; kept for the layout of the class.
    virtual void RebuildOrder() {}

    List<EngineString> m_AssemblyNames;
    List<EngineString> m_NamespaceNames;
    List<RuntimeInitializeClassInfo> m_ClassInfos;
    List<RuntimeInitializeClassMethodInfo> m_ClassMethodInfos;
    List<int32_t> m_VeltoMethodExecutionOrders;
    List<int32_t> m_MethodExecutionOrders;
};

// Slot 17 of the manager table.
RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager();
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();

// Once, after the first level has loaded: the engine's list, then the game's.
void ExecuteRuntimeInitializeOnLoadMethods(RuntimeInitializeOnLoadManager& manager);

void RegisterClass_RuntimeInitializeOnLoadManager();
