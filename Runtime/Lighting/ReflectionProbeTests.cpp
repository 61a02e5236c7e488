/*
 * Checks how ReflectionProbeManager picks a probe for a renderer and which texture a probe hands
 * out. Both tests fill ReflectionProbeInfo records directly, register them with a local manager
 * and read back ReflectionProbeData. In the first, an infinite box extent marks the default
 * binding and a finite box the probe. The second installs a recording device before it creates
 * textures, because it compares device texture identifiers.
 */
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
    // The box spans x from 18 to 22, so it misses the bounds at the origin; the point the manager
    // tests decides which binding comes out.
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
    // This is the probe's centre, not the anchor's (20, 1, 0): the anchor selects the probe but
    // does not move its box.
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
    // Usage has to be 1 again, since 0 would give the default data whatever became of the anchor.
    // The renderer still holds the destroyed transform's id.
    renderer->m_ReflectionProbeUsage = 1;
    manager.SetupRendererProbes(*renderer, bounds, nullptr, out);  // the anchor is gone: the bounds again
    EXPECT_TRUE(std::isinf(out.bindings[0].boxExtents.x));
    DeleteObject(renderer);
}

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

TEST(ReflectionProbeManagerTest, ProbeTextureFollowsItsModeAndCanBeCleared)
{
    RecordingGfxDevice device;  // textures get device identifiers
    SetGfxDevice(&device);
    Texture2D* baked = Object::Produce<Texture2D>();
    Texture2D* custom = Object::Produce<Texture2D>();
    Texture2D* realtime = Object::Produce<Texture2D>();
    ReflectionProbeInfo probe;
    probe.bakedTexture = baked->GetInstanceID();
    probe.customTexture = custom->GetInstanceID();
    probe.realtimeTexture = realtime->GetInstanceID();
    EXPECT_EQ(baked->GetInstanceID(), probe.GetTexture());
    probe.mode = 2;
    EXPECT_EQ(custom->GetInstanceID(), probe.GetTexture());
    probe.mode = 1;
    EXPECT_NE(realtime->GetInstanceID(), probe.GetTexture());  // no finished result yet
    probe.hasRealtimeTexture = true;
    EXPECT_EQ(realtime->GetInstanceID(), probe.GetTexture());
    probe.mode = 7;
    {
        TestConsoleCapture console;
        EXPECT_EQ(0, probe.GetTexture());
        EXPECT_TRUE(console.Contains("Unknown probe mode: 7"));
    }

    probe.mode = 2;
    probe.boxSize = Vector3f(4, 4, 4);
    ReflectionProbeManager manager;
    manager.AddProbe(&probe);
    manager.RebuildProbeData();
    ReflectionProbeData out;
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    manager.CalculateRendererProbes(bounds, nullptr, 1, out);
    // With a zero identifier the next comparison could pass for a binding that has no texture.
    ASSERT_NE(0, custom->GetTextureID());
    EXPECT_EQ(custom->GetTextureID(), out.bindings[0].texture);
    // Clearing affects the manager's data and leaves the probe's own fields alone, so
    // UpdateProbeData with index 0 can bring the custom texture back below.
    manager.ClearProbeTexture(probe);
    manager.CalculateRendererProbes(bounds, nullptr, 1, out);
    EXPECT_NE(custom->GetTextureID(), out.bindings[0].texture);
    manager.UpdateProbeData(probe, -1);  // nothing
    EXPECT_EQ(0, probe.probeIndex);
    manager.UpdateProbeData(probe, 0);
    manager.CalculateRendererProbes(bounds, nullptr, 1, out);
    EXPECT_EQ(custom->GetTextureID(), out.bindings[0].texture);

    // The textures go while their device is still set. The device is a local, so the global
    // pointer must be reset before this scope ends.
    DeleteObject(baked);
    DeleteObject(custom);
    DeleteObject(realtime);
    SetGfxDevice(nullptr);
}
