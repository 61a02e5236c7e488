// Script API bindings of VeltoEngine.Material and VeltoEngine.Shader.
#include <cstdio>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/ScriptPropertyID.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
using Velto::Material;

// Script calls on materials and shaders arrive here with wrapper objects, which are turned into
// native ones before the work is forwarded. Properties are addressed by integer ID or by name, and
// both forms end in the same FastPropertyName. Textures are passed to the material by instance ID
// and compute buffers by handle, with 0 standing for none. SetPass does the most: it validates the
// pass, applies it and records it as the script's current pass.
Material& Self(ScriptingObjectPtr self) { return ScriptingObjectToNative<Material>(self); }
FastPropertyName Property(int32_t id)
{
    // Wraps an ID that is already known, so no string lookup takes place. IDs from PropertyToID
    // fit here unchanged.
    FastPropertyName name;
    name.index = id;
    return name;
}
FastPropertyName Property(ManagedString* name)
{
    // Uses the same lookup as PropertyToID, so a name and its ID reach the same property.
    return Property(ScriptStringToPropertyID(name));
}

// Shader

ScriptingBool IsSupported(ScriptingObjectPtr self) { return ScriptingObjectToNative<Shader>(self).IsSupported(); }
int32_t PropertyToID(ManagedString* name) { return ScriptStringToPropertyID(name); }

// Material

void CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader& source = ScriptingObjectToNative<Shader>(shader);
    // The new native material is tied to the wrapper that the script constructor is running on, so
    // no second script object is made.
    BindScriptingWrapper(self, Material::CreateMaterial(&source, 0));
}
void CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Material& source = ScriptingObjectToNative<Material>(material);
    BindScriptingWrapper(self, Material::CreateMaterialCopy(source, 0));
}
ScriptingObjectPtr GetShader(ScriptingObjectPtr self) { return GetScriptingObject(Self(self).GetShader()); }

void SetColor(ScriptingObjectPtr self, int32_t id, const ColorRGBA& color) { Self(self).SetColor(Property(id), color); }
ColorRGBA GetColor(ScriptingObjectPtr self, int32_t id) { return Self(self).GetColor(Property(id)); }
void SetTexture(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    // A null texture is accepted and sets the property to instance ID 0, where the other object
    // arguments go through the conversion without the null case.
    Texture* native = ScriptingObjectToNativeOrNull<Texture>(texture);
    Self(self).SetTexture(Property(id), native ? native->GetInstanceID() : 0);
}
ScriptingObjectPtr GetTexture(ScriptingObjectPtr self, int32_t id)
{
    // The PPtr turns what the material holds for the property into a texture reference, from which
    // the script object is then obtained.
    return GetScriptingObject(PPtr<Texture>(Self(self).GetTexture(Property(id))));
}
void GetTextureScale(ScriptingObjectPtr self, ManagedString* name, Vector2f& out) { out = Self(self).GetTextureScale(Property(name)); }
void SetTextureScale(ScriptingObjectPtr self, ManagedString* name, const Vector2f& scale)
{
    Self(self).SetTextureScale(Property(name), scale);
}
void SetMatrix(ScriptingObjectPtr self, int32_t id, const Matrix4x4f& matrix) { Self(self).SetMatrix(Property(id), matrix); }
void SetFloat(ScriptingObjectPtr self, int32_t id, float value) { Self(self).SetFloat(Property(id), value); }
// The first field of a script compute buffer is its native record.
void SetBuffer(ScriptingObjectPtr self, ManagedString* name, ScriptingObjectPtr buffer)
{
    Material& material = Self(self);
    ComputeBuffer* native = nullptr;
    // Reads the native pointer directly behind the managed object header. This holds only while
    // that pointer stays the first field of the script class; a field placed before it would be
    // read as the pointer.
    if (buffer)
        native = *reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(buffer) + kManagedObjectHeaderSize);
    // Handle 0 is passed both for a null script buffer and for one whose native pointer is null.
    material.SetComputeBuffer(Property(name), native ? native->GetBufferHandle() : 0);
}
ScriptingBool HasProperty(ScriptingObjectPtr self, int32_t id) { return Self(self).HasProperty(Property(id)); }
int32_t GetPassCount(ScriptingObjectPtr self) { return Self(self).GetPassCount(); }

// Returns true only when the pass was applied and gave channel bindings. The two early exits leave
// the previously recorded pass as it was.
ScriptingBool SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = Self(self);
    const int passCount = material.GetPassCount();
    // With two passes, 0 and 1 are accepted, while -1 and 2 are logged against the material and
    // refused.
    if (pass < 0 || pass >= passCount)
    {
        char text[512];
        // The text is cut to fit the buffer if the material name is very long, and stays
        // terminated.
        snprintf(text, sizeof(text), "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                 pass, material.GetName(), passCount);
        ErrorStringObject(text, material.GetInstanceID());
        return false;
    }
    // A pass that needs soft vegetation is skipped at quality levels that switch it off.
    if (!IsPassAllowedByQuality(pass, material))
        return false;
    Shader* shader = material.GetShader();
    const ShaderChannelBindings* channels = material.SetPass(pass, GetGlobalShaderState());
    // Records the shader and channel bindings that the applied pass produced, so this must follow
    // material.SetPass. It also runs when the channels are null, replacing the earlier record
    // before false is returned.
    SetScriptCurrentPass(shader ? shader->GetInstanceID() : 0, shader ? shader->GetShaderData() : nullptr, channels);
    return channels != nullptr;
}
}

void RegisterBindings_Material()
{
    // Texture scale and buffer entries take the property name as a string; the other property
    // entries take the integer ID.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Shader::get_isSupported", &IsSupported),
        VELTO_INTERNAL_CALL("VeltoEngine.Shader::PropertyToID", &PropertyToID),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::Internal_CreateWithShader", &CreateWithShader),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::Internal_CreateWithMaterial", &CreateWithMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::get_shader", &GetShader),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::INTERNAL_CALL_SetColor", &SetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::GetColor", &GetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::SetTexture", &SetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::GetTexture", &GetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::Internal_GetTextureScale", &GetTextureScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::INTERNAL_CALL_SetTextureScale", &SetTextureScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::INTERNAL_CALL_SetMatrix", &SetMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::SetFloat", &SetFloat),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::SetBuffer", &SetBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::HasProperty", &HasProperty),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::get_passCount", &GetPassCount),
        VELTO_INTERNAL_CALL("VeltoEngine.Material::SetPass", &SetPass),
    };
    RegisterInternalCallList(kCalls);
}
