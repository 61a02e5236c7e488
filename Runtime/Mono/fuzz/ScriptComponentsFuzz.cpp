// Fuzz target of the stored form of script components. Input: byte 0 picks the read (0 native
// stream, 1 byte-swapped stream, 2 converting read over the class's own type tree), byte 1 bit 0
// binds the component to a known script first and writes that script's identifier over the
// stored m_Script (so the stored script fields are read into its instance); the rest is the
// stored data. After the read the component joins a game object and is woken, runs a frame's
// updates and is destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

#define kFuzzImageName "Assembly-CSharp.dll"

struct FzMover : VeltoEngine::MonoBehaviour
{
    int32_t speed = 3;
    float weight = 1.5f;
    void Update() { speed = int32_t(uint32_t(speed) + 1u); }
};

namespace
{
ManagedClassRegistration<FzMover, VeltoEngine::MonoBehaviour> s_Mover(
    kFuzzImageName, "", "FzMover", [](ManagedClassBuilder<FzMover>& c) {
        c.Field("speed", &FzMover::speed).Field("weight", &FzMover::weight).Method("Update", &FzMover::Update);
    });

MonoScript* g_Script = nullptr;
// m_GameObject (12 bytes) and m_Enabled (aligned to 4) come before m_Script.
constexpr size_t kScriptOffset = 16;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_MonoBehaviour, &RegisterClass_MonoScript, &RegisterClass_MonoManager});
    // Classes register their message handlers as they initialise, so the handler exists first.
    StartFuzzObjectClasses(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    static char folder[] = "/tmp/velto-components-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kFuzzImageName});
    g_Script = CreateMonoScriptForClass(FindScriptingClass(kFuzzImageName, "", "FzMover"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int kind = data[0] % 3;
    const bool bind = (data[1] & 1) != 0;
    std::vector<uint8_t> bytes(data + 2, data + size);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    VELTO_FUZZ_CHECK(behaviour != nullptr, "the component is produced");
    if (bind)
    {
        behaviour->BindLoadedScript(g_Script->GetInstanceID(), g_Script);
        VELTO_FUZZ_CHECK(behaviour->GetInstance() != nullptr, "a bound component has an instance");
        int32_t id = g_Script->GetInstanceID();
        if (kind != 2 && bytes.size() >= kScriptOffset + 4)
            memcpy(bytes.data() + kScriptOffset, &id, sizeof(id));
    }
    GuardedBuffer stored(bytes.data(), bytes.size(), GuardedBuffer::kGuardEnd);
    FuzzReadInto(*behaviour, kind, stored.Data(), stored.Size());
    VELTO_FUZZ_CHECK(behaviour->GetInstance() == nullptr || behaviour->GetClass() != nullptr,
                     "an instance always has its class");
    // A read may name a game object of the registry; the component is detached for the walk.
    GameObject& owner = CreateGameObjectWithComponents("Fuzz", "Transform", nullptr);
    if (behaviour->GetGameObjectPtr() == nullptr)
    {
        owner.AddComponentInternal(behaviour);
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }
    else
        DestroyObjectChecked(behaviour, 1);
    DestroyObjectChecked(&owner, 1);
    return 0;
}
