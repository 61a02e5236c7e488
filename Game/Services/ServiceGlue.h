// What the managers of video adverts, the game network, achievements and notifications share:
// script delegates held across a service's later answer, script texts as C++ texts, and the
// singleton rule of the service managers.
#pragma once

#include <string>

#include "Game/GameScript.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedGC.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace Golf
{
// Engine memory is not scanned, so a delegate kept until a later answer is held by a strong
// handle until it is dropped.
struct HeldDelegate
{
    ScriptingGCHandle handle = 0;
    explicit HeldDelegate(System::Delegate* d) : handle(d ? ManagedGCHandleNew(d, false) : 0) {}
    HeldDelegate(const HeldDelegate&) = delete;
    HeldDelegate& operator=(const HeldDelegate&) = delete;
    ~HeldDelegate()
    {
        if (handle)
            ManagedGCHandleFree(handle);
    }
    Ref<System::Delegate> Get() const
    {
        ManagedObject* target = handle ? ManagedGCHandleGetTarget(handle) : nullptr;
        return Ref<System::Delegate>(static_cast<System::Delegate*>(target));
    }
    // Runs the delegate when it is set.
    template<typename... A>
    void Call(A... args) const
    {
        if (Ref<System::Delegate> d = Get())
            ManagedDelegateCall(d, args...);
    }
};

// The service managers' awake step: a later instance destroys its own game object; the first
// becomes the instance and survives scene loads. True for the instance.
template<typename T>
bool ClaimServiceSingleton(T* self)
{
    if (Alive(T::Instance) && T::Instance.Get() != self)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(self->get_gameObject().Get()));
        return false;
    }
    T::Instance = self;
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(self->get_gameObject().Get()));
    return true;
}
} // namespace Golf
