// Script API: Material and Shader, forwarding to their internal calls; the name-based overloads
// turn names into property identifiers first.
#include "ScriptApi/Material/Material.h"

#include "ScriptApi/ScriptApiUnit.h"
#include "ScriptApi/Sprite/Sprite.h"

namespace VeltoEngine
{
namespace
{
// The property names behind the colour and main texture shortcuts; a shader that names these
// properties differently is reached through the overloads that take a name or an identifier.
const char kMainColorName[] = "_Color";
const char kMainTextureName[] = "_MainTex";

// The answer crosses as int32_t and is compared with zero in the wrapper, as for the other
// yes-or-no calls here.
ManagedInternalCall<int32_t (*)(Shader*)> s_IsSupported("VeltoEngine.Shader::get_isSupported()");
ManagedInternalCall<int32_t (*)(ManagedString*)> s_PropertyToID("VeltoEngine.Shader::PropertyToID(System.String)");

// Declares one call cell with the class prefix joined to its name. Commas within the parentheses
// of a function type do not split the macro's arguments, but a type with a bare comma, such as a
// template with two arguments, would.
#define VELTO_MATERIAL_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Material::" name)
// Where the quoted parameter list starts with the material, the name spells out the object that
// the other calls leave implicit. The C++ signature takes the material first in both forms.
VELTO_MATERIAL_CALL(s_CreateWithShader, void (*)(Material*, Shader*), "Internal_CreateWithShader(VeltoEngine.Material,VeltoEngine.Shader)");
VELTO_MATERIAL_CALL(s_CreateWithMaterial, void (*)(Material*, Material*),
                    "Internal_CreateWithMaterial(VeltoEngine.Material,VeltoEngine.Material)");
// Typed as the common base, so get_shader has to cast the result down; the texture read works the
// same way.
VELTO_MATERIAL_CALL(s_GetShader, ManagedObject* (*)(Material*), "get_shader()");
VELTO_MATERIAL_CALL(s_SetColor, void (*)(Material*, int32_t, const Color&),
                    "INTERNAL_CALL_SetColor(VeltoEngine.Material,System.Int32,VeltoEngine.Color&)");
VELTO_MATERIAL_CALL(s_GetColor, Color (*)(Material*, int32_t), "GetColor(System.Int32)");
VELTO_MATERIAL_CALL(s_SetTexture, void (*)(Material*, int32_t, Texture*), "SetTexture(System.Int32,VeltoEngine.Texture)");
VELTO_MATERIAL_CALL(s_GetTexture, ManagedObject* (*)(Material*, int32_t), "GetTexture(System.Int32)");
// The scale calls take the property's name, not its identifier, which is why their wrappers do not
// go through ID.
VELTO_MATERIAL_CALL(s_GetTextureScale, void (*)(Material*, ManagedString*, Vector2&),
                    "Internal_GetTextureScale(VeltoEngine.Material,System.String,VeltoEngine.Vector2&)");
VELTO_MATERIAL_CALL(s_SetTextureScale, void (*)(Material*, ManagedString*, const Vector2&),
                    "INTERNAL_CALL_SetTextureScale(VeltoEngine.Material,System.String,VeltoEngine.Vector2&)");
VELTO_MATERIAL_CALL(s_SetMatrix, void (*)(Material*, int32_t, const Matrix4x4&),
                    "INTERNAL_CALL_SetMatrix(VeltoEngine.Material,System.Int32,VeltoEngine.Matrix4x4&)");
VELTO_MATERIAL_CALL(s_SetFloat, void (*)(Material*, int32_t, float), "SetFloat(System.Int32,System.Single)");
VELTO_MATERIAL_CALL(s_SetBuffer, void (*)(Material*, ManagedString*, ComputeBuffer*), "SetBuffer(System.String,VeltoEngine.ComputeBuffer)");
VELTO_MATERIAL_CALL(s_HasProperty, int32_t (*)(Material*, int32_t), "HasProperty(System.Int32)");
VELTO_MATERIAL_CALL(s_PassCount, int32_t (*)(Material*), "get_passCount()");
VELTO_MATERIAL_CALL(s_SetPass, int32_t (*)(Material*, int32_t), "SetPass(System.Int32)");
#undef VELTO_MATERIAL_CALL

// The shared step of the name-based overloads: one engine call that turns the name into an
// identifier.
int32_t ID(Ref<ManagedString> name) { return Shader::PropertyToID(name); }
// Makes a new managed string on each call, so every use of a shortcut such as get_color costs an
// allocation and a lookup besides the read itself.
int32_t ID(const char* name) { return Shader::PropertyToID(ManagedStringNew(name)); }
}

bool Shader::get_isSupported() { return s_IsSupported(this) != 0; }
int32_t Shader::PropertyToID(Ref<ManagedString> name) { return s_PropertyToID(name.Get()); }

// The object under construction is itself the first argument, so the engine call sets up this very
// object. A null shader reference is handed on as a null pointer.
Material::Material(Ref<Shader> shader) { s_CreateWithShader(this, shader.Get()); }
// Takes a reference to another material as the source, which makes it an ordinary constructor and
// not the C++ copy constructor.
Material::Material(Ref<Material> source) { s_CreateWithMaterial(this, source.Get()); }
// The static cast does no check at run time; it relies on the call returning a Shader or null.
Ref<Shader> Material::get_shader() { return static_cast<Shader*>(s_GetShader(this)); }
Color Material::get_color() { return GetColor(ID(kMainColorName)); }
void Material::set_color(const Color& value) { SetColor(ID(kMainColorName), value); }
Ref<Texture> Material::get_mainTexture() { return GetTexture(ID(kMainTextureName)); }
void Material::set_mainTexture(Ref<Texture> value) { SetTexture(ID(kMainTextureName), value); }
// Passes the name straight on because the scale call expects one, while the colour and texture
// shortcuts look up an identifier first.
void Material::set_mainTextureScale(const Vector2& value) { s_SetTextureScale(this, ManagedStringNew(kMainTextureName), value); }

// The identifier overloads hold the engine call, and the name overloads end up in them. Code that
// sets a property often can keep the result of PropertyToID and skip the lookup.
void Material::SetColor(int32_t nameID, const Color& color) { s_SetColor(this, nameID, color); }
void Material::SetColor(Ref<ManagedString> propertyName, const Color& color) { SetColor(ID(propertyName), color); }
Color Material::GetColor(int32_t nameID) { return s_GetColor(this, nameID); }
Color Material::GetColor(Ref<ManagedString> propertyName) { return GetColor(ID(propertyName)); }
// A vector travels as a colour, its components in order: (1, 2, 3, 4) is passed as Color(1, 2, 3,
// 4). It therefore shares the path of SetColor, including the lookup of the name.
void Material::SetVector(Ref<ManagedString> propertyName, const Vector4& v) { SetColor(propertyName, Color(v.x, v.y, v.z, v.w)); }
void Material::SetTexture(int32_t nameID, Ref<Texture> texture) { s_SetTexture(this, nameID, texture.Get()); }
void Material::SetTexture(Ref<ManagedString> propertyName, Ref<Texture> texture) { SetTexture(ID(propertyName), texture); }
// The same unchecked downcast as in get_shader, here to Texture.
Ref<Texture> Material::GetTexture(int32_t nameID) { return static_cast<Texture*>(s_GetTexture(this, nameID)); }
Ref<Texture> Material::GetTexture(Ref<ManagedString> propertyName) { return GetTexture(ID(propertyName)); }
Vector2 Material::GetTextureScale(Ref<ManagedString> propertyName)
{
    Vector2 scale;
    // The result comes back through the last argument, not as a return value.
    s_GetTextureScale(this, propertyName.Get(), scale);
    return scale;
}
void Material::SetTextureScale(Ref<ManagedString> propertyName, const Vector2& scale) { s_SetTextureScale(this, propertyName.Get(), scale); }
// Looks up the identifier and calls the engine in one step, with no identifier overload in
// between.
void Material::SetMatrix(Ref<ManagedString> propertyName, const Matrix4x4& matrix) { s_SetMatrix(this, ID(propertyName), matrix); }
void Material::SetFloat(int32_t nameID, float value) { s_SetFloat(this, nameID, value); }
void Material::SetFloat(Ref<ManagedString> propertyName, float value) { SetFloat(ID(propertyName), value); }
// The integer is stored as a float, which is exact only up to 16777216 in magnitude: 16777217
// arrives as 16777216.
void Material::SetInt(Ref<ManagedString> propertyName, int32_t value) { SetFloat(propertyName, float(value)); }
// Passes the name itself, like the scale calls, and a null buffer reference as a null pointer.
void Material::SetBuffer(Ref<ManagedString> propertyName, Ref<ComputeBuffer> buffer) { s_SetBuffer(this, propertyName.Get(), buffer.Get()); }
bool Material::HasProperty(int32_t nameID) { return s_HasProperty(this, nameID) != 0; }
bool Material::HasProperty(Ref<ManagedString> propertyName) { return HasProperty(ID(propertyName)); }
int32_t Material::get_passCount() { return s_PassCount(this); }
// Hands back the engine's answer for the pass, so a caller can tell whether the call succeeded
// before it goes on.
bool Material::SetPass(int32_t pass) { return s_SetPass(this, pass) != 0; }

namespace
{
// Registered with Object as the base class. The static PropertyToID is listed in the same way as
// the instance method.
ManagedClassRegistration<Shader, Object> s_Shader(kManagedEngineImageName, "VeltoEngine", "Shader", [](ManagedClassBuilder<Shader>& c) {
    c.Method("get_isSupported", &Shader::get_isSupported).Method("PropertyToID", &Shader::PropertyToID);
});
// Lists only methods with a single signature. An overloaded one such as SetColor or GetTexture
// would need a cast to choose the version, because its plain address is ambiguous.
ManagedClassRegistration<Material, Object> s_Material(kManagedEngineImageName, "VeltoEngine", "Material",
                                                      [](ManagedClassBuilder<Material>& c) {
                                                          c.Method("get_shader", &Material::get_shader)
                                                              .Method("get_color", &Material::get_color)
                                                              .Method("set_color", &Material::set_color)
                                                              .Method("get_mainTexture", &Material::get_mainTexture)
                                                              .Method("set_mainTexture", &Material::set_mainTexture)
                                                              .Method("get_passCount", &Material::get_passCount)
                                                              .Method("SetPass", &Material::SetPass);
                                                      });
}
}

VELTO_SCRIPT_API_UNIT(Material)
