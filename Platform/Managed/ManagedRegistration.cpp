// Managed runtime: running class registrations in dependency order.
#include "Platform/Managed/ManagedRegistration.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Runs class registrations on demand and caches the method lookups of virtual calls. Registration
// objects link themselves into one list as they are constructed; RunAll or the first use of a
// class then calls Run, which creates the class, fills it and finishes it under the metadata lock.
// Resolve climbs from the target's class to the nearest matching method and remembers the answer
// per class. The field helpers work out where registered fields end and report one placed too
// early.
ManagedClassRegistrationBase*& Head()
{
    // Null before any static constructor runs, so registrations in different source files can link
    // themselves in whatever order they are constructed.
    static ManagedClassRegistrationBase* s_Head = nullptr;
    return s_Head;
}
}

// The strings are kept by pointer, so they must outlive the registration, as literals do.
ManagedClassRegistrationBase::ManagedClassRegistrationBase(const char* imageName, const char* nameSpace, const char* name,
                                                           uint32_t flags)
    : m_ImageName(imageName), m_Namespace(nameSpace), m_Name(name), m_Flags(flags), m_Next(Head()), m_Class(nullptr)
{
    // m_Next took the old head in the initialiser list; replacing the head any earlier would link
    // the node to itself.
    Head() = this;
}

ManagedClass* ManagedClassRegistrationBase::Run()
{
    if (m_Class)
        return m_Class;
    ManagedCorlib();
    // Create and Fill can run the registrations of parents and field types, so this lock is taken
    // again on the same thread.
    ManagedMetadataLock lock;
    // Another thread may have created the class while this one waited for the lock.
    if (m_Class)
        return m_Class;
    ManagedClass* klass = Create();
    // Stored before Fill, so a class that refers back to itself while being filled gets this shell
    // and is not created again.
    m_Class = klass;
    if (!klass)
        return nullptr;
    Fill(klass);
    if (Publishes())
        ManagedClassFinish(klass);
    return klass;
}

void ManagedClassRegistrationBase::RunAll()
{
    // Registrations link themselves at the head, so walking the list runs the last one first;
    // order does not matter, since each runs what it depends on.
    for (ManagedClassRegistrationBase* registration = Head(); registration; registration = registration->m_Next)
        registration->Run();
}

ManagedClass* ManagedReportUnregisteredType(const char* typeName)
{
    ErrorString((EngineString("No managed class is registered for the C++ type ") + typeName).c_str());
    return nullptr;
}

// Takes the furthest end, not a sum: an int32 at 24 ends at 28 and a reference at 32 ends at 40,
// giving 40 if the header ends before that. A null class, as for one without a parent, gives the
// header's end.
int32_t ManagedClassGetFieldsEnd(const ManagedClass* klass)
{
    int32_t end = kManagedObjectHeaderSize;
    for (const ManagedClass* level = klass; level; level = level->m_Parent)
        for (const ManagedField* field : level->m_Fields)
        {
            if (field->m_Flags & kManagedFieldStatic)
                continue;
            const ManagedClass* type = field->m_Type->m_Class;
            int32_t size = (type->m_Flags & kManagedClassValueType) ? type->m_ValueSize : 8;
            if (field->m_Offset + size > end)
                end = field->m_Offset + size;
        }
    return end;
}

void ManagedReportMisplacedField(const ManagedClass* klass, const char* name, int32_t offset, int32_t expectedAtLeast)
{
    EngineString className = ManagedClassGetFullName(klass);
    // snprintf cuts the text to fit, so very long names shorten the report and cannot overrun the
    // buffer.
    char text[512];
    snprintf(text, sizeof(text),
             "Managed field '%s' of class '%s' is registered at offset %d, before the end of the fields registered so "
             "far (%d): register each field once, in declaration order, after the parent's",
             name ? name : "", className.c_str(), offset, expectedAtLeast);
    ErrorString(text);
}

namespace
{
// The first classes seen are read without the lock (a call site meets few classes, and every
// frame calls through it): an entry is written before the count that publishes it, and published
// entries never change. Later classes go to the locked overflow.
struct VirtualCallCache
{
    static constexpr int kInline = 16;
    std::pair<ManagedClass*, const ManagedMethod*> inlineEntries[kInline] = {};
    std::atomic<int> inlineCount{0};
    // Guards the overflow list and writes to the inline table; readers of published inline entries
    // do not take it.
    std::mutex mutex;
    dynamic_array<std::pair<ManagedClass*, const ManagedMethod*>> entries{MemoryLabel::Mono};
};

// Parameter classes must be identical. Abstract methods are passed over, so the search continues
// past a declaration without a body.
bool MatchesSignature(const ManagedMethod* method, const char* name, ManagedClass* const* parameters, int count)
{
    if (method->m_Name != name || (method->m_Flags & (kManagedMethodStatic | kManagedMethodAbstract)) ||
        static_cast<int>(method->m_Parameters.size()) != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (method->m_Parameters[i]->m_Class != parameters[i])
            return false;
    return true;
}
}

ManagedVirtualCallSite::~ManagedVirtualCallSite()
{
    if (m_Entries)
        VELTO_DELETE(static_cast<VirtualCallCache*>(m_Entries), MemoryLabel::Mono);
}

const ManagedMethod* ManagedVirtualCallSite::Resolve(ManagedClass* klass, ManagedClass* const* parameters, int count,
                                                     ManagedClass* result) const
{
    // Call sites are statics; the cache is made under the metadata lock on first use.
    VirtualCallCache* cache = static_cast<VirtualCallCache*>(__atomic_load_n(&m_Entries, __ATOMIC_ACQUIRE));
    if (!cache)
    {
        ManagedMetadataLock lock;
        // Read again under the lock, since another thread may have made the cache in the meantime.
        cache = static_cast<VirtualCallCache*>(m_Entries);
        if (!cache)
        {
            cache = VELTO_NEW(VirtualCallCache, MemoryLabel::Mono)();
            // Pairs with the acquire load above: a thread that sees the pointer also sees the
            // constructed cache.
            __atomic_store_n(&m_Entries, static_cast<void*>(cache), __ATOMIC_RELEASE);
        }
    }
    const int published = cache->inlineCount.load(std::memory_order_acquire);
    for (int i = 0; i < published; ++i)
        if (cache->inlineEntries[i].first == klass)
            return cache->inlineEntries[i].second;
    // The overflow list is used only once all 16 inline entries are taken, so until then a miss
    // needs no lock here.
    if (published == VirtualCallCache::kInline)
    {
        std::lock_guard<std::mutex> lock(cache->mutex);
        for (const auto& entry : cache->entries)
            if (entry.first == klass)
                return entry.second;
    }
    const ManagedMethod* found = nullptr;
    // Finding a method ends both loops: the break leaves the inner one and the test of found stops
    // the climb.
    for (const ManagedClass* level = klass; level && !found; level = level->m_Parent)
        for (const ManagedMethod* method : level->m_Methods)
            if (MatchesSignature(method, m_Name, parameters, count) && method->m_ReturnType->m_Class == result)
            {
                found = method;
                break;
            }
    // A failed lookup is not cached, so the next call with this class searches again.
    if (!found)
        ManagedRaiseFormat("System", "MissingMethodException", "No method '%s' with %d parameters on class '%s'", m_Name,
                           count, ManagedClassGetFullName(klass).c_str());
    std::lock_guard<std::mutex> lock(cache->mutex);
    // Relaxed is enough because the count changes only under this mutex. The search ran without
    // it, so another thread may have stored the class already.
    const int stored = cache->inlineCount.load(std::memory_order_relaxed);
    for (int i = 0; i < stored; ++i)
        if (cache->inlineEntries[i].first == klass)
            return found;
    if (stored < VirtualCallCache::kInline)
    {
        // The entry must be complete before the count rises, as readers trust every slot below the
        // count. The seventeenth class finds the table full and goes to the overflow list.
        cache->inlineEntries[stored] = std::make_pair(klass, found);
        cache->inlineCount.store(stored + 1, std::memory_order_release);
    }
    else
        cache->entries.push_back(std::make_pair(klass, found));
    return found;
}
