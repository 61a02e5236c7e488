// Test support of code that reads renderers without drawing them: a mesh renderer with no
// materials, whose layer the test sets.
#pragma once

#include "Runtime/Filters/Scene/BaseRenderer.h"

class LayerTestRenderer : public BaseRenderer
{
public:
    LayerTestRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override {}
    int layer = 0;
};
