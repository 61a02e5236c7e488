// Managed runtime: the table of internal calls.
#include "Platform/Managed/ManagedInternalCalls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Utilities/EngineString.h"

namespace
{
// Lookups take the name as a view, so the part before "(" needs no copy.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    size_t operator()(const EngineString& name) const { return (*this)(std::string_view(name)); }
};
struct NameEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

struct InternalCallTable
{
    std::mutex mutex;
    std::unordered_map<EngineString, const void*, NameHash, NameEqual,
                       STLAllocator<std::pair<const EngineString, const void*>, MemoryLabel::MonoCode>>
        functions;

    const void* Find(std::string_view name) const
    {
        auto found = functions.find(name);
        return found == functions.end() ? nullptr : found->second;
    }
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
    const std::string_view whole(name);
    InternalCallTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (const void* function = table.Find(whole))
        return function;
    const size_t open = whole.find('(');
    if (open == std::string_view::npos)
        return nullptr;
    return table.Find(whole.substr(0, open));
}

void ManagedForEachInternalCall(void (*visit)(const char* name, const void* function, void* context), void* context)
{
    // A copy, so the visitor may look calls up or register new ones.
    std::vector<std::pair<EngineString, const void*>> entries;
    {
        InternalCallTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        entries.assign(table.functions.begin(), table.functions.end());
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::string_view(a.first) < std::string_view(b.first);
    });
    for (const auto& entry : entries)
        visit(entry.first.c_str(), entry.second, context);
}

size_t ManagedInternalCallCount()
{
    InternalCallTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.functions.size();
}
