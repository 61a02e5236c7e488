// Fuzz target of stored particle systems. Input: byte 0 picks the read (byte % 3: native stream,
// byte-swapped stream, converting read over the class's own tree); the rest is a stored
// ParticleSystem with all sixteen modules. After the read the system wakes on a game object
// beside a mesh and another system, as a loaded scene wakes it, and plays a few frames through
// the particle hooks; it must stay within its particle cap and leave the rest of the scene alone.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Particles/ParticlesStartup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Each input stays fast: a stored cap or a prewarm window may legitimately ask for minutes of
// work, which says nothing about the reader. The cap itself is held by the unit tests.
constexpr int32_t kFuzzParticleCap = 20000;
constexpr float kFuzzPrewarmLifetime = 10.0f;

TimeManager* g_Time = nullptr;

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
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

    GameObject& holder = CreateGameObjectWithComponents("stored", "Transform", nullptr);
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
    VELTO_FUZZ_CHECK(bystander.GetParticleCount() > 0, "the other system of the scene played on");

    DestroyGameObjectHierarchy(holder);
    DestroyGameObjectHierarchy(other);
    DeleteObject(mesh);
    VELTO_FUZZ_CHECK(GetParticleSystemManagerPtr()->activeEmitters.size() == 0, "no destroyed system stays listed");
    return 0;
}
