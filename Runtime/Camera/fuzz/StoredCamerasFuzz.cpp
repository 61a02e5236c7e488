// Fuzz target of the stored cameras, lights, settings managers, flare layers, halo managers,
// flares and reflection probes. Input: byte 0 picks the class (byte / 3 % 11: camera, light, quality, graphics, render,
// lightmap settings, skybox, flare layer, halo manager, flare, reflection probe) and the read
// (byte % 3: native stream, byte-swapped stream, converting read over the class's own tree); the
// rest is the stored object. After the read the object is woken without a consistency check
// first, checked, woken again and its derived values are computed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/FlaresAndHalos/FlareLayer.h"
#include "Runtime/Camera/FlaresAndHalos/FlareManager.h"
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GI/GISceneMapping.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// The numbers must stay in step with Exercise, which casts the object by the same number, and with
// the modulus 11 in LLVMFuzzerTestOneInput. The default case takes 10, the last value that modulus
// can give.
Object* Make(int which)
{
    switch (which)
    {
        case 0: return Object::Produce<Camera>();
        case 1: return Object::Produce<Light>();
        case 2: return Object::Produce<QualitySettings>();
        case 3: return Object::Produce<GraphicsSettings>();
        case 4: return Object::Produce<RenderSettings>();
        case 5: return Object::Produce<LightmapSettings>();
        case 6: return Object::Produce<Skybox>();
        case 7: return Object::Produce<FlareLayer>();
        case 8: return Object::Produce<HaloManager>();
        case 9: return Object::Produce<Flare>();
        default: return Object::Produce<ReflectionProbe>();
    }
}

// Expects an object made by Make with the same number and already passed through CheckConsistency,
// since the ranges tested here are the ones that check has to establish. Classes 3 and 7 have no
// case of their own and end in the default.
void Exercise(Object& object, int which)
{
    switch (which)
    {
        case 0:
        {
            Camera& camera = static_cast<Camera&>(object);
            // The results are dropped: these calls only have to get through whatever field values
            // the stored camera left.
            camera.GetWorldToClipMatrix();
            camera.ScreenToWorldPoint(Vector3f(10, 10, 5));
            camera.ScreenPointToRay(Vector2f(3, 4));
            camera.GetProjectionNear();
            break;
        }
        case 1:
        {
            Light& light = static_cast<Light&>(object);
            light.Precalc();
            light.GetAttenuation(1.0f);
            Matrix4x4f m;
            light.ComputeLightMatrix(Matrix4x4f(), m);
            VELTO_FUZZ_CHECK(light.m_Type >= 0 && light.m_Type <= 3, "a light type outside 0..3 survived the check");
            break;
        }
        case 2:
        {
            QualitySettings& quality = static_cast<QualitySettings&>(object);
            // Tested before the calls below, because ApplySettings(0, ...) and GetCurrent both
            // need a level to work on.
            VELTO_FUZZ_CHECK(quality.GetLevelCount() >= 1, "the check leaves at least one level");
            VELTO_FUZZ_CHECK(quality.GetCurrentIndex() >= 0 && quality.GetCurrentIndex() < quality.GetLevelCount(),
                             "the current level is inside the list");
            quality.ApplySettings(0, true);
            int c = quality.GetCurrent().shadowCascades;
            VELTO_FUZZ_CHECK(c == 1 || c == 2 || c == 4, "cascades are 1, 2 or 4");
            break;
        }
        case 4:
        {
            RenderSettings& render = static_cast<RenderSettings&>(object);
            render.UpdateFinalAmbientProbe();
            render.ApplyFog();
            VELTO_FUZZ_CHECK(render.m_ReflectionBounces >= 1 && render.m_ReflectionBounces <= 5, "bounces in 1..5");
            break;
        }
        case 5:
        {
            LightmapSettings& lightmaps = static_cast<LightmapSettings&>(object);
            lightmaps.UpdateLightmapTextures();
            RealtimeGISceneMapping& mapping = lightmaps.GetRealtimeGISceneMapping();
            VELTO_FUZZ_CHECK(mapping.m_RendererLookup.size() == mapping.m_Renderers.size(),
                             "the lookup covers every renderer record");
            // Looks up every record by its own ID, so repeated IDs and IDs that name nothing are
            // tried as well.
            for (const auto& entry : mapping.m_Renderers)
                mapping.FindRenderer(entry.renderer.GetInstanceID());
            // The GI lookups over records that may name systems, atlases and chunks out of range.
            for (const auto& entry : mapping.m_Renderers)
            {
                const int32_t id = entry.renderer.GetInstanceID();
                GetRendererInputSystemHash(mapping, id);
                int first = 0, nx = 0, ny = 0;
                FindTerrainChunks(mapping, id, &first, &nx, &ny);
                Vector4f st;
                // Pairs each renderer with every system, not just with its own: 3 renderers and 2
                // systems give 6 calls, most of them for pairs that need not belong together.
                for (const auto& system : mapping.m_Systems)
                    GetTerrainChunkScaleOffset(mapping, st, id, system.inputSystemHash.value);
                GetRendererDynamicLightmapST(nullptr, entry);
            }
            // Runs one step past both ends on purpose. With 2 systems i takes -1, 0, 1 and 2, so
            // the two index lookups see an invalid index on each side, while the block below
            // indexes the vector only for 0 and 1.
            for (int i = -1; i <= int(mapping.m_Systems.size()); ++i)
            {
                GetSystemFirstRenderer(mapping, i);
                GetSystemRendererCount(mapping, i);
                if (i >= 0 && i < int(mapping.m_Systems.size()))
                {
                    const Hash128& hash = mapping.m_Systems[size_t(i)].inputSystemHash.value;
                    FindSystemAtlasByInputHash(mapping, hash);
                    int nx = 0, ny = 0;
                    FindTerrainChunkCounts(mapping, hash, &nx, &ny);
                    // The test is "at most i" and not "equal to i" because stored systems may
                    // share a hash. If systems 0 and 2 have the same one, the search made for i =
                    // 2 may answer 0.
                    VELTO_FUZZ_CHECK(FindSystemIndexByInputHash(mapping, hash) <= i, "the first system of a hash");
                }
            }
            std::vector<Hash128> radiosity;
            GetRadiositySystemHashes(mapping, radiosity);
            VELTO_FUZZ_CHECK(radiosity.size() == mapping.m_Systems.size(), "one radiosity hash per system");
            // The GI runtime's reads of the stored GI record, through the manager slot.
            GameManager* previous = GetManagerByIndexPtr(kLightmapSettingsSlot);
            // GetGISettings takes no argument and reads through this slot, so the object under
            // test has to sit in it for the reads below. The earlier pointer is kept to be put
            // back.
            SetManagerPtrByIndex(kLightmapSettingsSlot, &lightmaps);
            const GISettings* gi = GetGISettings();
            VELTO_FUZZ_CHECK(gi == &lightmaps.m_GISettings, "the GI record is the slot's");
            // The volatile locals keep the compiler from dropping the reads and the division as
            // unused. A boost of 2 gives 0.5, and a boost of 0 skips the division and gives 0.
            volatile float albedo = gi->m_AlbedoBoost != 0.0f ? 1.0f / gi->m_AlbedoBoost : 0.0f;
            volatile bool realtime = gi->m_EnableRealtimeLightmaps && gi->m_EnvironmentLightingMode != 1;
            (void)albedo;
            (void)realtime;
            // The object is deleted at the end of this input; without the restore the slot would
            // point to freed memory when the next input runs.
            SetManagerPtrByIndex(kLightmapSettingsSlot, previous);
            break;
        }
        case 6:
            // A reference that names nothing, or no material, reads as no material.
            static_cast<Skybox&>(object).GetMaterial();
            break;
        case 8:
        {
            HaloManager& halos = static_cast<HaloManager&>(object);
            // Two halos are added and the first is deleted after the second was set up, so the
            // second has to stay usable once its neighbour is gone.
            const int32_t first = halos.AddHalo();
            halos.UpdateHalo(halos.AddHalo(), Color32(255, 128, 0, 255), 1, Vector3f(0, 0, -5), 1.5f);
            halos.DeleteHalo(first);
            // Sized after the deletion from the halos that are left, as WriteHaloVertices gets
            // only a bare pointer and no capacity.
            std::vector<HaloVertex> strip(HaloManager::kVerticesPerHalo * halos.GetHalos().size());
            VELTO_FUZZ_CHECK(halos.WriteHaloVertices(Matrix4x4f::identity, ~0u, true, strip.data()) <= 1,
                             "one halo in front of the camera at most");
            break;
        }
        case 9:
        {
            // Any layout and image index: elements without an image are left out, never read past.
            Flare& flare = static_cast<Flare&>(object);
            flare.GetTexture();
            const size_t n = flare.m_Elements.size();
            // Room for the largest result, 4 vertices and 6 indices for each element: 3 elements
            // need 12 and 18. The writer gets no capacity, so its return value is tested against n
            // afterwards.
            std::vector<FlareVertex> quads(4 * n);
            std::vector<uint16_t> indices(6 * n);
            const int written =
                WriteFlareVertices(flare, Vector3f(0.5f, -0.25f, -10.0f), ColorRGBA(1, 1, 1, 1), 0.75f, true, quads.data(), indices.data());
            VELTO_FUZZ_CHECK(written >= 0 && size_t(written) <= n, "at most one quad per element");
            // Only the written part of the index buffer is read. With 2 quads written, indices 0
            // to 11 are tested and each must be below 8, the number of vertices written.
            for (int i = 0; i < 6 * written; ++i)
                VELTO_FUZZ_CHECK(indices[size_t(i)] < 4 * written, "indices name written vertices");
            break;
        }
        case 10:
        {
            ReflectionProbe& probe = static_cast<ReflectionProbe&>(object);
            const int r = probe.m_Resolution;
            // A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95
            // is 64. The bit test alone would also accept 0, so it stands beside the range test.
            VELTO_FUZZ_CHECK(r >= ReflectionProbe::kMinResolution && r <= ReflectionProbe::kMaxResolution && (r & (r - 1)) == 0,
                             "the resolution is a supported power of two");
            // A NaN in either plane makes a comparison false and so fails this test too.
            VELTO_FUZZ_CHECK(probe.m_FarClip > probe.m_NearClip && probe.m_NearClip > 0.0f, "the clip planes are ordered");
            // Woken here because the caller wakes only the settings classes 2 to 5.
            probe.Awake(0);
            probe.GetTexture();
            break;
        }
        default:
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each function is named here so that the linker keeps the object file that registers the
    // class. The list comes before StartFuzzObjectClasses, and all of this runs once, ahead of the
    // first input.
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Light, &RegisterClass_QualitySettings,
                             &RegisterClass_GraphicsSettings, &RegisterClass_RenderSettings,
                             &RegisterClass_LightmapSettings, &RegisterClass_Skybox, &RegisterClass_FlareLayer,
                             &RegisterClass_HaloManager, &RegisterClass_ReflectionProbe});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is nothing to choose the class or the read from.
    if (size < 1)
        return 0;
    // Bytes 0 to 32 cover all 33 pairs of read and class, and higher bytes repeat them. Byte 32
    // gives read 2 and class 10, the reflection probe; byte 33 gives read 0 and, from 11 % 11,
    // class 0 again.
    const int kind = data[0] % 3;
    const int which = data[0] / 3 % 11;
    // The guard sits at the end, so a read past the last stored byte is caught at once. An input
    // of one byte leaves an empty object body.
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    Object* object = Make(which);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    // A stored manager may be woken before it is checked.
    const bool manager = which >= 2 && which <= 5;
    // Here Awake meets the values just as they were read, so it cannot count on the limits that
    // CheckConsistency sets below.
    if (manager)
        object->Awake(0);
    object->CheckConsistency();
    if (manager)
        object->Awake(0);
    Exercise(*object, which);
    // Every input makes a new object; without this the process would grow with each run.
    DeleteObject(object);
    return 0;
}
