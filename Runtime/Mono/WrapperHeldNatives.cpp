// The list of native records held only by script wrappers.
#include "Runtime/Mono/WrapperHeldNatives.h"

#include <mutex>
#include <unordered_set>

namespace
{
std::mutex& HeldMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: wrappers may be finalised during exit, after static destructors began.
std::unordered_set<const void*>& Held()
{
    static std::unordered_set<const void*>* held = new std::unordered_set<const void*>();
    return *held;
}
} // namespace

void AddWrapperHeldNative(const void* native)
{
    if (native == nullptr)
        return;
    std::lock_guard<std::mutex> lock(HeldMutex());
    Held().insert(native);
}

void RemoveWrapperHeldNative(const void* native)
{
    if (native == nullptr)
        return;
    std::lock_guard<std::mutex> lock(HeldMutex());
    Held().erase(native);
}

int GetWrapperHeldNativeCount()
{
    std::lock_guard<std::mutex> lock(HeldMutex());
    return (int)Held().size();
}
