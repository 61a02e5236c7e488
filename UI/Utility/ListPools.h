// The static list pools: a caller takes a list, fills it through a component query, uses it and
// gives it back (emptied on the way back) on every path, so per-frame queries allocate nothing.
#pragma once

#include "ScriptApi/Canvas/Canvas.h"
#include "UI/Utility/ObjectPool.h"

namespace VeltoEngine
{
namespace UI
{
template<typename E>
struct ListPool
{
    typedef System::Collections::Generic::List<E> ListType;
    static Ref<ListType> Get() { return Pool().Get(); }
    static void Release(Ref<ListType> list) { Pool().Release(list); }
    static ObjectPool<ListType>& Pool()
    {
        // Made on first use and kept for the rest of the program; static storage is scanned by
        // the collector.
        static ObjectPool<ListType> s_Pool(nullptr, [](Ref<ListType>& list) { list->Clear(); });
        return s_Pool;
    }
};

struct CanvasListPool : ListPool<Ref<Canvas>> {};
struct ComponentListPool : ListPool<Ref<Component>> {};
} // namespace UI
} // namespace VeltoEngine
