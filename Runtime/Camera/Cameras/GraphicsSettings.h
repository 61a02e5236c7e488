// GraphicsSettings (class 30, manager slot 6): the shaders of the two deferred paths and the
// shaders and variant collections the project ships or warms up.
#pragma once

#include <vector>

#include "Runtime/BaseClasses/Core/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"

class Shader;
namespace Velto
{
class Material;
}

// Stands for the variant collection class in references kept but not resolved here.
struct ShaderVariantCollectionReference
{
    static const char* GetClassStringStatic() { return "ShaderVariantCollection"; }
    static int GetClassIDStatic() { return 200; }
};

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

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollectionReference>> m_PreloadedShaders;
};

GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();
void RegisterClass_GraphicsSettings();

// The material of a custom render path shader with at least minimumPasses passes in its active
// sub-shader; the cached material is created once and re-pointed when the shader changes.
void GetCustomShaderMaterial(PPtr<Shader> shader, Velto::Material*& cached, int minimumPasses);
