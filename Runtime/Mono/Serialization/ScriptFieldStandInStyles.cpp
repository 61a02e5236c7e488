// Script field serialization tests: the stand-in offset and style wrappers and their hooks.
#include "Runtime/Mono/Serialization/ScriptFieldStandInStyles.h"

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
RectOffset::RectOffset() : m_Ptr(new StoredRectOffset()) {}
void RectOffset::Finalize()
{
    delete m_Ptr;
    m_Ptr = nullptr;
}
GUIStyle::GUIStyle() : m_Ptr(new StoredGUIStyle()) {}
void GUIStyle::Finalize()
{
    delete m_Ptr;
    m_Ptr = nullptr;
}

namespace
{
ManagedClassRegistration<RectOffset> s_RectOffset(kManagedEngineImageName, "VeltoEngine", "RectOffset",
                                                  [](ManagedClassBuilder<RectOffset>& c) {
                                                      c.Field("m_Ptr", &RectOffset::m_Ptr, kManagedFieldPrivate)
                                                          .Finalizer<&RectOffset::Finalize>();
                                                  });
ManagedClassRegistration<GUIStyle> s_GUIStyle(
    kManagedEngineImageName, "VeltoEngine", "GUIStyle", [](ManagedClassBuilder<GUIStyle>& c) {
        c.Field("m_Ptr", &GUIStyle::m_Ptr, kManagedFieldPrivate)
            .Field("m_AfterDeserializeCount", &GUIStyle::m_AfterDeserializeCount, kManagedFieldPrivate)
            .Method("InternalOnAfterDeserialize", &GUIStyle::InternalOnAfterDeserialize)
            .Finalizer<&GUIStyle::Finalize>();
    });

struct InstallCopyHooks
{
    InstallCopyHooks()
    {
        StoredGUIStyleHooks& hooks = GetStoredGUIStyleHooks();
        hooks.loadOffset = [](const void* record, StoredRectOffset& out) { out = *static_cast<const StoredRectOffset*>(record); };
        hooks.storeOffset = [](void* record, const StoredRectOffset& value) { *static_cast<StoredRectOffset*>(record) = value; };
        hooks.loadStyle = [](const void* record, StoredGUIStyle& out) { out = *static_cast<const StoredGUIStyle*>(record); };
        hooks.storeStyle = [](void* record, const StoredGUIStyle& value) { *static_cast<StoredGUIStyle*>(record) = value; };
    }
} s_InstallCopyHooks;
} // namespace
} // namespace VeltoEngine

void LinkScriptFieldStandInStyles() {}
