// Writes the seed corpus of the stored cameras, lights and settings fuzz target: one object of
// each class through the engine's own writer, behind the byte that picks the class and read; and,
// given a second folder, a level with changed GI settings for the whole-level target.
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/FlaresAndHalos/FlareLayer.h"
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
void SetChangedGISettings(LightmapSettings& settings)
{
    settings.m_GISettings.m_BounceScale = 2.5f;
    settings.m_GISettings.m_IndirectOutputScale = 0.5f;
    settings.m_GISettings.m_AlbedoBoost = 0.0f; // the GI runtime takes its reciprocal
    settings.m_GISettings.m_TemporalCoherenceThreshold = -1.0f;
    settings.m_GISettings.m_EnvironmentLightingMode = 7;
    settings.m_GISettings.m_EnableBakedLightmaps = false;
    settings.m_GISettings.m_EnableRealtimeLightmaps = true;
}

void WriteSeed(const std::string& folder, const char* name, uint8_t selector, Object& object)
{
    FuzzWriteSeed(folder + "/" + name, &selector, 1, object);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    // With a second folder, also a whole level whose lightmap settings carry a changed GI record
    // (a seed of the scenefile target).
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Light, &RegisterClass_QualitySettings,
                             &RegisterClass_GraphicsSettings, &RegisterClass_RenderSettings,
                             &RegisterClass_LightmapSettings, &RegisterClass_Skybox, &RegisterClass_FlareLayer,
                             &RegisterClass_HaloManager, &RegisterClass_ReflectionProbe});
    StartFuzzObjectClasses();
    std::string folder = argv[1];
    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    camera->SetOrthographic(true);
    WriteSeed(folder, "camera", 0, *camera);
    Light* light = Object::Produce<Light>();
    light->Reset();
    light->m_Type = Light::kSpot;
    WriteSeed(folder, "light", 3, *light);
    // A soft-shadowed directional light with its own resolution, strength and biases.
    Light* sun = Object::Produce<Light>();
    sun->Reset();
    sun->m_Type = Light::kDirectional;
    sun->m_Shadows.m_Type = 2;
    sun->m_Shadows.m_Resolution = 3;
    sun->m_Shadows.m_Strength = 0.7f;
    sun->m_Shadows.m_Bias = 0.2f;
    sun->m_Shadows.m_NormalBias = 1.5f;
    WriteSeed(folder, "light-shadowed", 4, *sun);
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->Reset();
    WriteSeed(folder, "quality", 6, *quality);
    // Shadows on, four split cascades with stable fit, a short shadow distance.
    QualitySettings* cascades = Object::Produce<QualitySettings>();
    cascades->Reset();
    QualitySetting& level = cascades->GetCurrentMutable();
    level.shadows = 2;
    level.shadowCascades = 4;
    level.shadowProjection = 1;
    level.shadowDistance = 35.0f;
    level.shadowCascade2Split = 0.25f;
    level.shadowCascade4Split = Vector3f(0.05f, 0.2f, 0.5f);
    WriteSeed(folder, "quality-cascades", 7, *cascades);
    GraphicsSettings* graphics = Object::Produce<GraphicsSettings>();
    graphics->m_AlwaysIncludedShaders.resize(2);
    WriteSeed(folder, "graphics", 9, *graphics);
    RenderSettings* render = Object::Produce<RenderSettings>();
    render->Reset();
    render->m_Fog = true;
    WriteSeed(folder, "render", 12, *render);
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->m_Lightmaps.resize(2);
    lightmaps->GetRealtimeGISceneMapping().m_Renderers.resize(2);
    lightmaps->GetRealtimeGISceneMapping().m_Systems.resize(1);
    WriteSeed(folder, "lightmaps", 15, *lightmaps);
    // A GI scene mapping whose records name systems, renderers, atlases and chunks out of range.
    LightmapSettings* outside = Object::Produce<LightmapSettings>();
    RealtimeGISceneMapping& mapping = outside->GetRealtimeGISceneMapping();
    mapping.m_Renderers.resize(3);
    mapping.m_Renderers[0].renderer = PPtr<Object>(4242);
    mapping.m_Renderers[1].systemId = 7;
    mapping.m_Renderers[2].systemId = -2;
    mapping.m_Systems.resize(2);
    mapping.m_Systems[0].rendererIndex = 9;
    mapping.m_Systems[1].atlasIndex = 5;
    mapping.m_Systems[1].inputSystemHash.value = Hash128(1, 2);
    mapping.m_SystemAtlases.resize(1);
    mapping.m_TerrainChunks.push_back({1, 3, 3});
    mapping.m_TerrainChunks.push_back({-4, 0x7FFFFFFF, 0x7FFFFFFF});
    WriteSeed(folder, "lightmaps-gi-mapping-out-of-range", 15, *outside);
    // A changed GI record, read natively and through the converting read.
    LightmapSettings* gi = Object::Produce<LightmapSettings>();
    SetChangedGISettings(*gi);
    WriteSeed(folder, "lightmaps-gi", 15, *gi);
    WriteSeed(folder, "lightmaps-gi-converting", 17, *gi);
    Skybox* skybox = Object::Produce<Skybox>();
    skybox->m_CustomSkybox = PPtr<Velto::Material>(12345);
    WriteSeed(folder, "skybox", 18, *skybox);
    FlareLayer* layer = Object::Produce<FlareLayer>();
    WriteSeed(folder, "flare-layer", 21, *layer);
    HaloManager* halos = Object::Produce<HaloManager>();
    WriteSeed(folder, "halo-manager", 24, *halos);
    // A flare of every layout kind's elements, natively and through the converting read.
    Flare* flare = Object::Produce<Flare>();
    flare->Reset();
    flare->m_FlareTexture = PPtr<FlareTextureReference>(4321);
    flare->m_TextureLayout = 1;
    for (int i = 0; i < 5; ++i)
    {
        FlareElement element;
        element.m_ImageIndex = i * 2;
        element.m_Position = 0.4f * float(i);
        element.m_Rotate = i % 2 == 0;
        element.m_Zoom = i == 3;
        element.m_UseLightColor = i != 4;
        flare->m_Elements.push_back(element);
    }
    WriteSeed(folder, "flare", 27, *flare);
    WriteSeed(folder, "flare-converting", 29, *flare);
    // A realtime box-projected probe of an unsupported size, natively and through the converting read.
    ReflectionProbe* probe = Object::Produce<ReflectionProbe>();
    probe->Reset();
    probe->m_Mode = 1;
    probe->m_RefreshMode = 1;
    probe->m_TimeSlicingMode = 1;
    probe->m_Resolution = 100;
    probe->m_BoxProjection = true;
    probe->m_BoxSize = Vector3f(4, 2, 6);
    WriteSeed(folder, "reflection-probe", 30, *probe);
    WriteSeed(folder, "reflection-probe-converting", 32, *probe);
    if (argc >= 3)
    {
        LightmapSettings* level = Object::Produce<LightmapSettings>();
        level->Reset();
        SetChangedGISettings(*level);
        RenderSettings* levelRender = Object::Produce<RenderSettings>();
        levelRender->Reset();
        SerializedFileWriter writer;
        writer.AddObject(1, *levelRender);
        writer.AddObject(2, *level);
        if (!writer.WriteToFile(std::string(argv[2]) + "/level-lightmaps-gi"))
            return 1;
    }
    return 0;
}
