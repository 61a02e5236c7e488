// Script field serialization tests: the stand-in offset and style wrappers and their hooks.
#include "Runtime/Mono/Serialization/ScriptFieldStandInStyles.h"

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
// Each wrapper owns its stored value from construction on, so m_Ptr can be dereferenced as soon as
// the object exists.
StandInRectOffset::StandInRectOffset() : m_Ptr(new StoredRectOffset()) {}
void StandInRectOffset::Finalize()
{
    delete m_Ptr;
    // Cleared so that a second Finalize would delete null, which does nothing, and not the same
    // block again.
    m_Ptr = nullptr;
}
StandInGUIStyle::StandInGUIStyle() : m_Ptr(new StoredGUIStyle()) {}
void StandInGUIStyle::Finalize()
{
    delete m_Ptr;
    m_Ptr = nullptr;
}

namespace
{
ManagedClassRegistration<StandInRectOffset> s_RectOffset(
    kManagedEngineImageName, "VeltoEngine", "RectOffset", [](ManagedClassBuilder<StandInRectOffset>& c) {
        c.Field("m_Ptr", &StandInRectOffset::m_Ptr, kManagedFieldPrivate).Finalizer<&StandInRectOffset::Finalize>();
    });
ManagedClassRegistration<StandInGUIStyle> s_GUIStyle(
    kManagedEngineImageName, "VeltoEngine", "GUIStyle", [](ManagedClassBuilder<StandInGUIStyle>& c) {
        // The callback is bound by its managed name; ExpectEqual later reads the count it leaves
        // to see that a style was finished exactly once.
        c.Field("m_Ptr", &StandInGUIStyle::m_Ptr, kManagedFieldPrivate)
            .Field("m_AfterDeserializeCount", &StandInGUIStyle::m_AfterDeserializeCount, kManagedFieldPrivate)
            .Method("InternalOnAfterDeserialize", &StandInGUIStyle::InternalOnAfterDeserialize)
            .Finalizer<&StandInGUIStyle::Finalize>();
    });

// The constructor of the one static instance installs the hooks during static initialization, so
// no test has to call anything.
struct InstallCopyHooks
{
    InstallCopyHooks()
    {
        StoredGUIStyleHooks& hooks = GetStoredGUIStyleHooks();
        // A record is the stored struct itself here, so loading and storing are plain assignments
        // in either direction.
        hooks.loadOffset = [](const void* record, StoredRectOffset& out) { out = *static_cast<const StoredRectOffset*>(record); };
        hooks.storeOffset = [](void* record, const StoredRectOffset& value) { *static_cast<StoredRectOffset*>(record) = value; };
        hooks.loadStyle = [](const void* record, StoredGUIStyle& out) { out = *static_cast<const StoredGUIStyle*>(record); };
        hooks.storeStyle = [](void* record, const StoredGUIStyle& value) { *static_cast<StoredGUIStyle*>(record) = value; };
    }
} s_InstallCopyHooks;
} // namespace
} // namespace VeltoEngine

void LinkScriptFieldStandInStyles() {}
