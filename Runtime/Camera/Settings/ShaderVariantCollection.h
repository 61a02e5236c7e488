// ShaderVariantCollection: pairs of shaders and variants whose GPU programs are made ahead of
// the first frame that needs them, by drawing one degenerate triangle with each variant.
#pragma once

#include <map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class DynamicVBO;
class Shader;

struct ShaderVariant
{
    ShaderKeywordSet keywords;
    // Light-mode index of the pass (Prismor::LightMode).
    int32_t passType = 0;
};

// A plain engine object: no class of it is registered with the object system in this player,
// so it is made in code and reached by references only while it lives.
class ShaderVariantCollection : public NamedObject
{
public:
    typedef NamedObject Super;
    static constexpr int kClassID = 200;
    static int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "ShaderVariantCollection"; }
    int GetClassIDVirtual() const override { return kClassID; }

    explicit ShaderVariantCollection(MemoryLabel label) : NamedObject(label) {}
    // A new collection with its own instance identifier; delete it with DeleteObject.
    static ShaderVariantCollection* Create();

    void Add(Shader* shader, const ShaderVariant& variant) { m_Shaders[PPtr<Shader>(shader)].push_back(variant); }
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

private:
    void ApplyAndDrawVariants(DynamicVBO& vbo);

    bool m_WarmedUp = false;
    std::map<PPtr<Shader>, std::vector<ShaderVariant>> m_Shaders;
};
