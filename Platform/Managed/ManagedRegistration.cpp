// Managed runtime: running class registrations in dependency order.
#include "Platform/Managed/ManagedRegistration.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
ManagedClassRegistrationBase*& Head()
{
    static ManagedClassRegistrationBase* s_Head = nullptr;
    return s_Head;
}
}

ManagedClassRegistrationBase::ManagedClassRegistrationBase(const char* imageName, const char* nameSpace, const char* name,
                                                           uint32_t flags)
    : m_ImageName(imageName), m_Namespace(nameSpace), m_Name(name), m_Flags(flags), m_Next(Head()), m_Class(nullptr)
{
    Head() = this;
}

ManagedClass* ManagedClassRegistrationBase::Run()
{
    if (m_Class)
        return m_Class;
    ManagedCorlib();
    ManagedClass* klass = Create();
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
