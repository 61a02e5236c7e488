// Material: a shader paired with the values of its properties, kept twice: as authored in the
// saved properties (colours in gamma space) and as the GPU reads them in the property sheet.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
class ShaderTexture;
struct ShaderChannelBindings;
namespace Prismor
{
class PropertySheet;
}

// Stands for the texture classes in references the shader layer stores but does not resolve itself.
struct TextureReference
{
    static const char* GetClassStringStatic() { return "Texture"; }
    static int GetClassIDStatic() { return 27; }
};

struct VeltoTexEnv
{
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    PPtr<TextureReference> m_Texture;
};

struct VeltoPropertySheet
{
    std::map<FastPropertyName, VeltoTexEnv> m_TexEnvs;
    std::map<FastPropertyName, float> m_Floats;
    std::map<FastPropertyName, ColorRGBA> m_Colors;

    static const char* GetTypeString() { return "VeltoPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Adds the shader's declared properties the saved properties lack; true when it added any.
bool AddMissingSavedProperties(VeltoPropertySheet& saved, const Prismor::PropertySheet& defaults);
void ApplySavedProperties(const VeltoPropertySheet& saved, Prismor::PropertySheet& sheet);
void CopyMissingSavedProperties(VeltoPropertySheet& destination, const VeltoPropertySheet& source);

// The texture layer answers which texture an instance identifier names; null until it installs one.
typedef ShaderTexture* (*MaterialTextureResolver)(int32_t instanceID);
void SetMaterialTextureResolver(MaterialTextureResolver resolver);

namespace Velto
{
class Material;
}
// Makes the copy of a procedural material (class 185) that instantiating a material starts from;
// the procedural layer installs it when its class registers.
typedef Velto::Material* (*ProceduralMaterialCloner)(Velto::Material* source);
void SetProceduralMaterialCloner(ProceduralMaterialCloner cloner);

namespace Velto
{
class Material : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Material, 21, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Material(MemoryLabel label);
    ~Material() override;

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;
    int GetDataMemorySize() const override;

    static Material* CreateFromCode(int awakeMode, MemoryLabel label = MemoryLabel::BaseObject);
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* CreateMaterialCopy(const Material& source, int hideFlags);
    static Material* GetDefault();
    static Material* GetPlaceholder();
    // rendererID 0 without renderer; allowInEditMode silences the edit-mode message.
    static Material* GetInstantiatedMaterial(Material* material, int32_t rendererID, bool allowInEditMode);
    // Forgets the cached default and placeholder materials (engine shutdown).
    static void CleanupClass();

    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetPassCount() const;
    static int GetPassCount(Shader* shader);
    int32_t GetTag(int32_t tag) const;
    void SetTag(int32_t tag, int32_t value) { m_StringTagMap[tag] = value; }
    bool HasProperty(FastPropertyName name);
    uint32_t ComputeCRC() const;
    void ClearPropertySheet();
    void BuildProperties();
    void ResetToShader(Shader* shader);

    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBA& color);
    ColorRGBA GetColor(FastPropertyName name);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    // The texture by instance identifier (0 for none); the resolver gives the sheet its texture.
    void SetTexture(FastPropertyName name, int32_t textureInstanceID);
    int32_t GetTexture(FastPropertyName name) const;
    // The three setters in one, as a GUI draw sets them on its shared material each time.
    void SetTextureWithScaleOffset(FastPropertyName name, int32_t textureInstanceID, const Vector2f& scale,
                                   const Vector2f& offset);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);
    Vector2f GetTextureScale(FastPropertyName name);
    void SetComputeBuffer(FastPropertyName name, int64_t buffer);

    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const std::string& keywords);
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }

    // Pass setup: the bindings of the applied pass, or null.
    const ShaderChannelBindings* SetPass(int passIndex, const GlobalShaderState& global, int subShaderIndex = 0);
    // SetPass for a caller holding GetShader() already, as one drawing each pass in turn does.
    const ShaderChannelBindings* SetPassOfOwnShader(Shader* ownShader, int passIndex, const GlobalShaderState& global,
                                                    int subShaderIndex = 0);
    const ShaderChannelBindings* SetPassWithShader(int passIndex, Shader* shader, const GlobalShaderState& global,
                                                   int subShaderIndex = 0);
    const ShaderChannelBindings* SetShadowCasterPass(int subShaderIndex, const GlobalShaderState& global);
    const ShaderChannelBindings* SetShadowCasterPassWithShader(Shader* shader, const GlobalShaderState& global,
                                                               int subShaderIndex = 0);
    void UpdateKeywordState();
    void NoteStatePropertyChange(FastPropertyName name);
    void FillSavedPropertiesFromShader();

    Prismor::PropertySheet* GetPropertySheet() { return m_PropertySheet; }
    // Builds the sheet when it is missing.
    Prismor::PropertySheet& GetWritableProperties();
    VeltoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const VeltoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetStateKeyHash() const { return m_StateKeyHash; }
    bool IsStateKeyDirty() const { return m_StateKeyDirty; }
    void SetStateKeyDirty() { m_StateKeyDirty = true; }
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }

private:
    // SetPass after the keyword union and the shader's lookup.
    const ShaderChannelBindings* ApplyPassOf(Shader* shader, int passIndex, const GlobalShaderState& global,
                                             int subShaderIndex);
    void DropSheet();
    bool ConvertsToLinear(FastPropertyName name) const;

    PPtr<Shader> m_Shader;
    Prismor::PropertySheet* m_PropertySheet = nullptr;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRendererID = 0;
    VeltoPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_StateKeyHash = 0;
    uint32_t m_LightmapFlags = 5;
    bool m_StateKeyDirty = false;
    std::map<int32_t, int32_t> m_StringTagMap;
};
} // namespace Velto

void RegisterClass_Material();
