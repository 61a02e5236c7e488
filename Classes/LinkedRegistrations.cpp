#include "Classes/LinkedRegistrations.h"

#include "Runtime/GfxDevice/GLES/GLESDevice.h"
#include "Runtime/Mono/EngineScriptClasses.h"

void RegisterClass_TimeManager();
void RegisterClass_InputManager();
void RegisterClass_BuildSettings();
void RegisterClass_MonoManager();
void RegisterClass_MonoScript();
void RegisterClass_TextAsset();
void RegisterClass_GraphicsSettings();
void RegisterClass_QualitySettings();
void RegisterClass_CloudWebServicesManager();

namespace
{
typedef void (*Entry)();
// Kept in a volatile table so that no optimisation drops the references.
Entry volatile g_Entries[] = {
    &RegisterClass_TimeManager, &RegisterClass_InputManager, &RegisterClass_BuildSettings,
    &RegisterClass_MonoManager, &RegisterClass_MonoScript,   &RegisterClass_TextAsset,
    &RegisterClass_GraphicsSettings, &RegisterClass_QualitySettings, &RegisterClass_CloudWebServicesManager,
    &LinkEngineScriptClasses,   &RegisterGLESDevice,
};
} // namespace

void ReferenceLinkedRegistrations()
{
    for (Entry entry : g_Entries)
        (void)entry;
    // The OpenGL ES device's creators go in before any device is asked for.
    RegisterGLESDevice();
}
