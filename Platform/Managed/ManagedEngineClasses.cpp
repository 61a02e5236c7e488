// Managed runtime: registration of the engine image's base classes.
#include "Platform/Managed/ManagedEngineClasses.h"

namespace
{
// Registers the engine's base object and exception classes through static objects, and holds the
// checked cast behind the CastObject template.
ManagedClassRegistration<VeltoEngine::Object> s_ObjectRegistration(
    kManagedEngineImageName, "VeltoEngine", "Object", [](ManagedClassBuilder<VeltoEngine::Object>& c) {
        // Both fields are kept out of serialization; a native pointer, for one, would mean nothing
        // once read back in another process.
        c.Field("m_InstanceID", &VeltoEngine::Object::m_InstanceID, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_CachedPtr", &VeltoEngine::Object::m_CachedPtr, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("GetInstanceID", &VeltoEngine::Object::GetInstanceID);
    });
ManagedClassRegistration<VeltoEngine::VeltoException, System::Exception> s_VeltoExceptionRegistration(
    kManagedEngineImageName, "VeltoEngine", "VeltoException", nullptr);
}

namespace VeltoEngine
{
ManagedObject* CastObjectChecked(ManagedObject* object, ManagedClass* klass)
{
    // Null passes without a class check, so the raise below can read object->m_Class. CastObject
    // relies on this test for its unchecked static_cast.
    if (!object || ManagedObjectIsInstance(object, klass))
        return object;
    ManagedRaiseFormat("System", "InvalidCastException", "Cannot cast from source type '%s' to destination type '%s'.",
                       ManagedClassGetFullName(object->m_Class).c_str(), ManagedClassGetFullName(klass).c_str());
}
}

// Referenced by the runtime's start so that this file's registrations are linked in.
void ManagedLinkEngineClasses() {}
