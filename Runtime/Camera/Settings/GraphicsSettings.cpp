/*
 * Resets, serializes and looks up the graphics settings manager, and checks custom render path
 * shaders before giving them a material. Both getters go through one manager slot, so they return
 * the same object. The material helper reads none of the settings: its only lasting state is the
 * pointer its caller passes in.
 */
#include "Runtime/Camera/Settings/GraphicsSettings.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Settings/ShaderVariantCollection.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

VELTO_IMPLEMENT_CLASS(GraphicsSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)

void GraphicsSettings::SmartReset()
{
    Super::SmartReset();
    // Matches the field initializer; the shader references and both lists are not touched here.
    m_Deferred.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    // Only collections made in this run resolve: no stored form of them is read here.
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
        if (ShaderVariantCollection* collection = reference)
            collection->WarmUp();
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // One template serves each transfer direction, so the order and names below define the stored
    // layout for reads and writes alike.
    transfer.SetVersion(3);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}

GraphicsSettings& GetGraphicsSettings()
{
    // Dereferenced unchecked: the manager must already exist. Code that may run without it needs
    // the pointer form.
    return *GetGraphicsSettingsPtr();
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerByIndexPtr(kGraphicsSettingsSlot));
}

void GetCustomShaderMaterial(PPtr<Shader> shaderReference, Velto::Material*& cached, int minimumPasses)
{
    Shader* shader = shaderReference;
    if (shader == nullptr)
        return;
    Prismor::ShaderData* data = shader->GetShaderData();
    // The order matters: the active sub-shader is asked for only once one is known to exist. With
    // minimumPasses 2, a one-pass shader fails here.
    if (data == nullptr || data->subShaders.empty() ||
        (int)data->GetActiveSubShader().passes.size() < minimumPasses)
    {
        LogMessage(FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses).c_str(),
                   0, "", __LINE__, kLogModeError, shader->GetInstanceID(), 0, 0);
        // The cache is left as it was, so a material made for an earlier shader stays in use.
        return;
    }
    if (cached == nullptr)
        cached = Velto::Material::CreateMaterial(shader, 61);
    else if (cached->GetShader() != shader)
        cached->SetShader(shader);
}

void RegisterClass_GraphicsSettings()
{
    Object::RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass,
                                   &CameraRegistry::Create, nullptr, &CameraRegistry::Destroy);
}
