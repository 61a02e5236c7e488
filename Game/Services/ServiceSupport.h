// What the service glue's classes share: a script object held across a wait for a service's
// answer, the log line, text conversion and the pausing pop-up test.
#pragma once

#include <memory>
#include <string>

#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"

namespace Golf::ServiceSupport
{
// A script object kept alive while a service's answer is awaited: engine memory (a stand-in's
// handler list) is not scanned, so it is held by a strong handle until the holder goes.
class Held
{
public:
    explicit Held(ManagedObject* object) : m_Handle(object ? ManagedGCHandleNew(object, false) : 0) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (m_Handle)
            ManagedGCHandleFree(m_Handle);
    }
    ManagedObject* Get() const { return m_Handle ? ManagedGCHandleGetTarget(m_Handle) : nullptr; }
    template<typename T>
    T* As() const
    {
        return static_cast<T*>(Get());
    }

private:
    ScriptingGCHandle m_Handle;
};
using HeldPtr = std::shared_ptr<Held>;
inline HeldPtr Hold(ManagedObject* object) { return std::make_shared<Held>(object); }

void Log(const std::string& line);
// The pause, quit and ad-failed pop-ups (0, 3, 9) pause the game; one of them is open and current.
bool PausingPopupCurrent();
} // namespace Golf::ServiceSupport
