#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"

TEST(ReflectionProbeManagerTest, RendererProbeAnchorReplacesTheBoundsCentre)
{
    ReflectionProbeManager manager;
    ReflectionProbeInfo probe;
    probe.position = Vector3f(20, 0, 0);
    probe.boxSize = Vector3f(4, 4, 4);
    manager.AddProbe(&probe);
    manager.SetDefaultTexture(0, 1.0f);

    MeshRenderer* renderer = Object::Produce<MeshRenderer>();
    renderer->m_ReflectionProbeUsage = 1;
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbeData out;
    manager.SetupRendererProbes(*renderer, bounds, nullptr, out);
    EXPECT_TRUE(std::isinf(out.bindings[0].boxExtents.x));  // no probe near the bounds

    GameObject& go = CreateGameObjectWithComponents("Anchor", "Transform", nullptr);
    Transform& anchor = *go.QueryComponent<Transform>();
    anchor.SetPosition(Vector3f(20, 1, 0));
    renderer->m_ProbeAnchor = PPtr<Transform>(anchor.GetInstanceID());
    manager.SetupRendererProbes(*renderer, bounds, nullptr, out);
    EXPECT_EQ(Vector3f(20, 0, 0), out.bindings[0].boxCenter);
    EXPECT_EQ(1.0f, out.blendWeight);

    // A position from the caller wins over the anchor; usage 0 always gets the default data.
    const Vector3f given(0, 0, 0);
    manager.SetupRendererProbes(*renderer, bounds, &given, out);
    EXPECT_TRUE(std::isinf(out.bindings[0].boxExtents.x));
    renderer->m_ReflectionProbeUsage = 0;
    manager.SetupRendererProbes(*renderer, bounds, nullptr, out);
    EXPECT_EQ(0.0f, out.blendWeight);

    DestroyGameObjectHierarchy(go);
    renderer->m_ReflectionProbeUsage = 1;
    manager.SetupRendererProbes(*renderer, bounds, nullptr, out);  // the anchor is gone: the bounds again
    EXPECT_TRUE(std::isinf(out.bindings[0].boxExtents.x));
    DeleteObject(renderer);
}
