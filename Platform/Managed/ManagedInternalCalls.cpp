// Managed runtime: the table of internal calls.
#include "Platform/Managed/ManagedInternalCalls.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "Runtime/Foundation/Utilities/EngineString.h"

namespace
{
struct NameHash
{
    size_t operator()(const EngineString& name) const { return std::hash<std::string_view>()(std::string_view(name)); }
};

struct InternalCallTable
{
    std::mutex mutex;
    std::unordered_map<EngineString, const void*, NameHash, std::equal_to<EngineString>,
                       STLAllocator<std::pair<const EngineString, const void*>, MemoryLabel::MonoCode>>
        functions;
};

InternalCallTable& Table()
{
    static InternalCallTable* s_Table = VELTO_NEW(InternalCallTable, MemoryLabel::MonoCode)();
    return *s_Table;
}
}

void ManagedRegisterInternalCall(const char* name, const void* function)
{
    if (!name)
        return;
    InternalCallTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.functions[EngineString(name)] = function;
}

const void* ManagedLookupInternalCall(const char* name)
{
    if (!name)
        return nullptr;
    InternalCallTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.functions.find(EngineString(name));
    return found == table.functions.end() ? nullptr : found->second;
}
