// Helpers of the effect classes' registrations: the class attributes every effect declares.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
template<typename T>
void RequireCamera(ManagedClassBuilder<T>& c)
{
    c.Attribute(ManagedClassOf<VeltoEngine::RequireComponent>(),
                ManagedNew<VeltoEngine::RequireComponent>(VeltoEngine::TypeOf<VeltoEngine::Camera>()).Get());
}
template<typename T>
void Menu(ManagedClassBuilder<T>& c, const char* path)
{
    c.Attribute(ManagedClassOf<VeltoEngine::AddComponentMenu>(),
                ManagedNew<VeltoEngine::AddComponentMenu>(Ref<ManagedString>(ManagedStringNew(path))).Get());
}
// ExecuteInEditMode, the menu path and, when asked, RequireComponent of Camera.
template<typename T>
void EffectClass(ManagedClassBuilder<T>& c, const char* menu, bool camera, bool editMode = true)
{
    if (editMode)
        c.template Attribute<VeltoEngine::ExecuteInEditMode>();
    if (camera)
        RequireCamera(c);
    Menu(c, menu);
}
} // namespace ImageEffects
} // namespace VeltoStandardAssets
