// Fuzz target of stored particle systems and particle renderers. Input: byte 0 picks the read
// (byte % 3: native stream, byte-swapped stream, converting read over the class's own tree) and
// the object ((byte / 3) % 2: 0 a ParticleSystem with all sixteen modules, 1 a
// ParticleSystemRenderer); the rest is the stored object. After the read the system wakes on a
// game object beside a mesh and another system, as a loaded scene wakes it, plays a few frames
// through the particle hooks (colliding with a stand-in world) and is drawn into an in-memory
// device in every render mode; a read renderer draws a playing system of every module. Either
// must stay within its particle cap, write only the chunks it asked for, and leave the rest of
// the scene alone.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Particles/ParticleRaycast.h"
#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticlesStartup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Each input stays fast: a stored cap or a prewarm window may legitimately ask for minutes of
// work, which says nothing about the reader. The cap itself is held by the unit tests. The
// particle arrays grow to exactly the count: a system that emits a few particles a step re-grows
// them once a step, which the plain allocator does in place but the sanitizer's copies, so a
// cap of 20,000 cost an input 11 s and 2.5 GB there.
constexpr int32_t kFuzzParticleCap = 5000;
constexpr float kFuzzPrewarmLifetime = 10.0f;

TimeManager* g_Time = nullptr;
RecordingGfxDevice* g_Device = nullptr;

// A floor at y = 0 under the whole world.
class FloorRaycast : public IRaycast
{
public:
    int Intersect(const ParticleRaySegment* segments, int count, ParticleRayHit* hits, uint32_t, bool) override
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (segments[i].start.y > 0.0f && segments[i].end.y <= 0.0f)
                hits[n++] = ParticleRayHit{i, Vector3f(segments[i].start.x, 0, segments[i].start.z), Vector3f(0, 1, 0),
                                           1, 1};
        return n;
    }
};
FloorRaycast g_Floor;

ParticleSystemRenderer& RendererOn(GameObject& gameObject)
{
    Component* c = gameObject.FindComponentExact(ParticleSystemRenderer::kClassID);
    if (c == nullptr)
        c = GameObject::AddComponentByClassID(gameObject, ParticleSystemRenderer::kClassID, nullptr);
    return *static_cast<ParticleSystemRenderer*>(c);
}

// Draws alone and in a run, as the render loop would, into the in-memory device.
void Draw(ParticleSystemRenderer& renderer)
{
    ShaderChannelBindings channels{};
    channels.sourceMask = 0xFF;
    renderer.Render(0, channels);
    RenderNode node;
    node.renderer = &renderer;
    if (renderer.CanRenderMultiple())
        renderer.RenderMultiple(&node, 1, channels);
    GetParticleChunkLog().clear();
}

void Frame(float dt)
{
    g_Time->dynamicTime.deltaTime = dt;
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void CheckSystem(ParticleSystem& system, int32_t cap)
{
    ParticleSystemParticles& particles = system.GetParticles();
    VELTO_FUZZ_CHECK(int64_t(particles.GetParticleCount()) <= std::max<int64_t>(cap, 0),
                     "the system holds no more particles than its cap");
    VELTO_FUZZ_CHECK(particles.velocity.size() == particles.position.size() &&
                         particles.lifetime.size() == particles.position.size() &&
                         particles.color.size() == particles.position.size(),
                     "the particle arrays stay in step");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartParticleClassSystem();
    QuietFuzzLog();
    g_Time = Object::Produce<TimeManager>();
    g_Time->Reset();
    g_Time->Awake(0);
    g_Time->fixedTime.deltaTime = 0.02f;
    SetManagerPtrByIndex(kTimeManagerSlot, g_Time);
    g_Device = new RecordingGfxDevice();
    SetGfxDevice(g_Device);
    SetIRaycast(&g_Floor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    const bool renderer = (data[0] / 3) % 2 == 1;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);

    // The rest of the scene: a mesh the shape may name, and a plain system that must play on.
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f vertices[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const int32_t triangle[3] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetTriangles(triangle, 3, 0, kPrimitiveTriangles);
    GameObject& other = CreateGameObjectWithComponents("other", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& bystander = *other.QueryComponent<ParticleSystem>();
    bystander.GetEmissionModule().rate.scalar = 100.0f;
    bystander.GetEmissionModule().rate.BuildPolynomials();

    if (renderer)
    {
        ParticleSystemRenderer* read = Object::Produce<ParticleSystemRenderer>();
        VELTO_FUZZ_CHECK(read != nullptr, "the renderer is produced");
        FuzzReadInto(*read, kind, stored.Data(), stored.Size());
        read->CheckConsistency();
        VELTO_FUZZ_CHECK(read->GetRenderMode() >= 0 && read->GetRenderMode() <= kParticleRenderMesh &&
                             read->GetSortMode() >= 0 && read->GetSortMode() <= kParticleSortYoungestInFront &&
                             read->GetMaxParticleSize() >= 0.0f && std::isfinite(read->GetLengthScale()) &&
                             std::isfinite(read->GetVelocityScale()) && std::isfinite(read->GetCameraVelocityScale()),
                         "the stored settings are made usable");
        // The drawn system runs every module the draw reads.
        bystander.GetSizeModule().enabled = bystander.GetColorModule().enabled = true;
        bystander.GetUVModule().enabled = bystander.GetSizeBySpeedModule().enabled = true;
        bystander.GetColorBySpeedModule().enabled = bystander.GetRotationModule().enabled = true;
        bystander.GetUVModule().tilesX = 0x7FFFFFFF;
        bystander.GetUVModule().tilesY = 3;
        if (Component* own = other.FindComponentExact(ParticleSystemRenderer::kClassID))
            DestroyObjectChecked(own, 1);
        other.AppendComponentNoMessages(read);
        read->Awake(kDidLoadFromDisk);
        bystander.Play();
        Frame(0.1f);
        Draw(*read);
        DestroyGameObjectHierarchy(other);
        DeleteObject(mesh);
        return 0;
    }

    ParticleSystem* system = Object::Produce<ParticleSystem>();
    VELTO_FUZZ_CHECK(system != nullptr, "the system is produced");
    FuzzReadInto(*system, kind, stored.Data(), stored.Size());
    system->CheckConsistency();
    InitialModule& initial = system->GetInitialModule();
    VELTO_FUZZ_CHECK(initial.maxNumParticles >= 0 && initial.maxNumParticles <= kMaxParticleCount,
                     "the stored cap is kept within the engine's cap");
    const ParticleSystemSettings& settings = system->GetSettings();
    VELTO_FUZZ_CHECK(settings.lengthInSec >= 0.1f && settings.lengthInSec <= 100000.0f && settings.speed >= 0.0f &&
                         settings.startDelay >= 0.0f,
                     "the settings are clamped");
    initial.maxNumParticles = std::min(initial.maxNumParticles, kFuzzParticleCap);
    if (!(initial.startLifetime.GetMinMax().second <= kFuzzPrewarmLifetime))
        system->GetSettings().prewarm = false;
    if (!(system->GetSettings().startDelay <= 1.0f))
        system->GetSettings().startDelay = 1.0f;
    // A fast system legitimately simulates many sub-steps per frame (the engine caps a frame at
    // 100 s); the cap itself is held by the unit tests.
    if (!(system->GetSettings().speed <= 4.0f))
        system->GetSettings().speed = 4.0f;

    GameObject& holder = CreateGameObjectWithComponents("stored", "Transform", nullptr);
    if (system->GetCollisionModule().enabled)
        system->GetCollisionModule().planes[0] = PPtr<Transform>(holder.GetTransform().GetInstanceID());
    holder.AppendComponentNoMessages(system);
    system->Awake(kDidLoadFromDisk);
    system->Play();
    for (float dt : {0.02f, 0.1f, 0.0f, 0.25f})
    {
        Frame(dt);
        CheckSystem(*system, initial.maxNumParticles);
    }
    system->Simulate(false, 0.1f);
    CheckSystem(*system, initial.maxNumParticles);
    ParticleSystemRenderer& drawn = RendererOn(holder);
    drawn.SetMesh(0, PPtr<Mesh>(mesh->GetInstanceID()));
    drawn.CacheMeshes();
    for (int mode = kParticleRenderBillboard; mode <= kParticleRenderMesh; ++mode)
    {
        drawn.SetRenderMode(mode);
        drawn.SetSortMode(mode % 4);
        Draw(drawn);
    }
    VELTO_FUZZ_CHECK(bystander.GetParticleCount() > 0, "the other system of the scene played on");

    DestroyGameObjectHierarchy(holder);
    DestroyGameObjectHierarchy(other);
    DeleteObject(mesh);
    VELTO_FUZZ_CHECK(GetParticleSystemManagerPtr()->activeEmitters.size() == 0, "no destroyed system stays listed");
    return 0;
}
