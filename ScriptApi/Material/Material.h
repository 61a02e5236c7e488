// Script API: Material and Shader. Property names given as text become identifiers through
// Shader.PropertyToID before the internal call, except for texture scales and buffers.
#pragma once

#include "Runtime/ScriptMath/Quaternion.h"
#include "ScriptApi/Texture/Texture.h"

namespace VeltoEngine
{
// The forward declaration is enough here, as SetBuffer takes the type inside a Ref; code that
// creates a buffer needs the full definition.
struct ComputeBuffer;

struct Shader : Object
{
    bool get_isSupported();
    // Equal text gives the same number each time, so a caller can keep the identifier and use the
    // nameID overloads. A null name gives -1.
    static int32_t PropertyToID(Ref<ManagedString> name);
};

struct Material : Object
{
    explicit Material(Ref<Shader> shader);
    // The copy starts with the source's name, shader and property values. A null source raises
    // System.NullReferenceException, as does a null shader above.
    explicit Material(Ref<Material> source);

    Ref<Shader> get_shader();
    Color get_color();
    void set_color(const Color& value);
    Ref<Texture> get_mainTexture();
    void set_mainTexture(Ref<Texture> value);
    void set_mainTextureScale(const Vector2& value);

    void SetColor(int32_t nameID, const Color& color);
    void SetColor(Ref<ManagedString> propertyName, const Color& color);
    Color GetColor(int32_t nameID);
    // A property the material doesn't have reads as (0, 0, 0, 0), without raising.
    Color GetColor(Ref<ManagedString> propertyName);
    void SetVector(Ref<ManagedString> propertyName, const Vector4& vector);
    void SetTexture(int32_t nameID, Ref<Texture> texture);
    void SetTexture(Ref<ManagedString> propertyName, Ref<Texture> texture);
    Ref<Texture> GetTexture(int32_t nameID);
    Ref<Texture> GetTexture(Ref<ManagedString> propertyName);
    Vector2 GetTextureScale(Ref<ManagedString> propertyName);
    void SetTextureScale(Ref<ManagedString> propertyName, const Vector2& scale);
    void SetMatrix(Ref<ManagedString> propertyName, const Matrix4x4& matrix);
    void SetFloat(int32_t nameID, float value);
    void SetFloat(Ref<ManagedString> propertyName, float value);
    void SetInt(Ref<ManagedString> propertyName, int32_t value);
    void SetBuffer(Ref<ManagedString> propertyName, Ref<ComputeBuffer> buffer);
    bool HasProperty(int32_t nameID);
    bool HasProperty(Ref<ManagedString> propertyName);
    int32_t get_passCount();
    // Valid passes run from 0 to get_passCount() - 1. Other numbers give false, and so does a pass
    // whose required option the quality level lacks.
    bool SetPass(int32_t pass);
};
}
