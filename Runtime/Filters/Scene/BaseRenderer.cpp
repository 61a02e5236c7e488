/*
 * Refreshes a renderer's cached placement on demand and packs its sorting key.
 */
#include "Runtime/Filters/Scene/BaseRenderer.h"

BaseRenderer::BaseRenderer(RendererType rendererType) : m_RendererType(rendererType) {}

BaseRenderer::~BaseRenderer() {}

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        // The flags are cleared only afterwards, so the override can still see which one was set.
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_TransformInfo;
}

int BaseRenderer::GetLightmapIndex(int which) const
{
    uint16_t index = which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic;
    return index == 0xFFFF ? -1 : (int)index;
}

void BaseRenderer::SetSortingLayerAndOrder(int layerValue, int order)
{
    // Layer 1, order -1 gives 0x80017FFF: the offset makes negative values sort first as unsigned,
    // and the mask keeps order out of the layer bits.
    m_SortingKey = ((uint32_t)(layerValue + 0x8000) << 16) | ((uint32_t)(order + 0x8000) & 0xFFFF);
    RenderDataChanged();
}
