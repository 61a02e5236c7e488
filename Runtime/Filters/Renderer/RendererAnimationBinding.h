// The renderers' animation bindings: material slots and material property values of a renderer,
// and the sprite of a sprite renderer, registered with the animation module at class set-up.
#pragma once

#include "Runtime/BaseClasses/AnimationBinding.h"

// Material slots: "m_Materials.Array.data[N]" object-reference curves (custom type 21).
class RendererAnimationBinding : public ObjectReferenceAnimationBinding
{
public:
    void WriteObjectReference(const CurveTarget& target, int32_t instanceID) const override;
    int32_t ReadObjectReference(const CurveTarget& target) const override;
    bool AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const override;
};

// Material property values of the renderer's property block: "material." + property, optionally
// "." + one component letter, float curves (custom type 22). The attribute holds the kind (bits
// 31-30: 0 vector, 1 colour, 2 float), the component (29-28) and the property name's 28-bit hash.
class RendererMaterialAnimationBinding : public FloatAnimationBinding
{
public:
    float ReadFloat(const CurveTarget& target) const override;
    void WriteFloat(const CurveTarget& target, float value) const override;
    bool AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const override;
};

// The sprite of a sprite renderer: "m_Sprite" object-reference curves (custom type 23).
class SpriteRendererAnimationBinding : public ObjectReferenceAnimationBinding
{
public:
    void WriteObjectReference(const CurveTarget& target, int32_t instanceID) const override;
    int32_t ReadObjectReference(const CurveTarget& target) const override;
    bool AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const override;
};

// Blend-shape weights of a skinned mesh renderer: "blendShape." + channel name, float curves
// (custom type 20). The attribute holds the CRC-32 of the channel name; the bound value is the
// channel's index in the renderer's current mesh.
class BlendshapePropertyBinding : public FloatAnimationBinding
{
public:
    float ReadFloat(const CurveTarget& target) const override;
    void WriteFloat(const CurveTarget& target, float value) const override;
    bool AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const override;
    std::string AttributeFromPropertyPath(Object& target, const char* path) const override;
    std::string PropertyPathFromAttribute(const GenericBinding& bound) const override;
};

enum
{
    kSkinnedMeshBlendShapeBinding = 20,
    kRendererMaterialSlotBinding = 21,
    kRendererMaterialPropertyBinding = 22,
    kSpriteRendererSpriteBinding = 23,
};

// The class set-ups register these (the renderer both of its own, the sprite renderer its sprite).
void RegisterRendererAnimationBindings();
void RegisterSpriteRendererAnimationBinding();
void RegisterSkinnedMeshRendererAnimationBinding();
void ForgetSkinnedMeshRendererAnimationBinding();
