/*
 * Owns one-frame renderers, keeping nodes and bounds in parallel arrays.
 */
#include "Runtime/Filters/Scene/IntermediateRenderers.h"

#include "Runtime/Filters/Scene/BaseRenderer.h"

void IntermediateRenderers::Add(BaseRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    AABB bounds;
    // Bounds are captured here once; later movement of the renderer does not update them.
    renderer->GetWorldAABB(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
}

void IntermediateRenderers::Clear(size_t first)
{
    for (size_t i = first; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    // Without this check, a first beyond the count would grow the lists with uninitialised
    // entries.
    if (first < m_Nodes.size())
    {
        m_Nodes.resize_uninitialized(first);
        m_Bounds.resize_uninitialized(first);
    }
}
