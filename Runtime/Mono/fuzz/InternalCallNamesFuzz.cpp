// Fuzz target of internal-call lookup names, which come from script code: the input's bytes up to
// the first NUL are a lookup name, resolved against the start-up registrations. A name resolves to
// what is registered under it whole, else under its part before the first "("; anything else
// gives null, and no lookup adds or changes an entry. The input's remainder from its first "(" is
// also appended to a registered name, which must still resolve to that name's function.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/RegisterInternalCalls.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
int g_Body = 0;
// Names registered with a parameter list are found only whole.
const char* const kNamesWithParameters[] = {
    "VeltoEngine.Fuzz::Exact(System.Int32)",
    "VeltoEngine.Fuzz::Exact(System.Int32,System.Single)",
    "VeltoEngine.Fuzz::(",
};

std::map<std::string, const void*>& Registered()
{
    static std::map<std::string, const void*> s_Registered;
    return s_Registered;
}

const void* Expected(const std::string& name)
{
    auto whole = Registered().find(name);
    if (whole != Registered().end())
        return whole->second;
    const size_t open = name.find('(');
    if (open == std::string::npos)
        return nullptr;
    auto prefix = Registered().find(name.substr(0, open));
    return prefix == Registered().end() ? nullptr : prefix->second;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    GetMemoryManager().ThreadInitialize(0);
    RegisterInternalCalls();
    for (const char* name : kNamesWithParameters)
        RegisterInternalCall(name, &g_Body);
    ManagedForEachInternalCall(
        [](const char* name, const void* function, void*) { Registered()[name] = function; }, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string lookup = name.substr(0, name.find('\0'));
    VELTO_FUZZ_CHECK(ResolveInternalCall(lookup.c_str()) == Expected(lookup), "a lookup name resolves as registered");

    const size_t open = lookup.find('(');
    if (open != std::string::npos && !Registered().empty())
    {
        auto known = Registered().begin();
        std::advance(known, data[0] % Registered().size());
        const std::string withParameters = known->first.substr(0, known->first.find('(')) + lookup.substr(open);
        const void* found = ResolveInternalCall(withParameters.c_str());
        VELTO_FUZZ_CHECK(found == Expected(withParameters), "a registered name with a parameter list resolves");
        VELTO_FUZZ_CHECK(found != nullptr || Registered().count(known->first.substr(0, known->first.find('('))) == 0,
                         "a registered name resolves whatever parameter list follows it");
    }
    VELTO_FUZZ_CHECK(ManagedInternalCallCount() == Registered().size(), "lookups register nothing");
    return 0;
}
