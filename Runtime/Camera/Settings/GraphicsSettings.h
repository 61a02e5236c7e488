// GraphicsSettings (class 30, manager slot 6): the shaders of the two deferred paths and the
// shaders and variant collections the project ships or warms up.
#pragma once

#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"

class Shader;
class ShaderVariantCollection;
namespace Velto
{
class Material;
}

struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

class GraphicsSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(GraphicsSettings, 30, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit GraphicsSettings(MemoryLabel label) : GlobalGameManager(label) {}

    void SmartReset() override;
    // Warms up each listed collection that resolves, in order; run once at graphics start-up.
    void WarmupPreloadedShaders();

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
};

GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();
void RegisterClass_GraphicsSettings();

// The material of a custom render path shader with at least minimumPasses passes in its active
// sub-shader; the cached material is created once and re-pointed when the shader changes.
void GetCustomShaderMaterial(PPtr<Shader> shader, Velto::Material*& cached, int minimumPasses);
