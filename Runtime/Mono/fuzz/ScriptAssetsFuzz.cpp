// Fuzz target of the stored forms of the scripting bridge's assets and manager, as serialized
// files deliver them. Input: byte 0 picks the object (0 text asset, 1 script asset, 2 scripting
// manager), byte 1 the read (0 native stream, 1 byte-swapped stream, 2 converting read over the
// class's own type tree); the rest is the stored data. After the read the object is woken: the
// script asset builds its cache from the names it read, the manager opens the assemblies named.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
MonoManager* g_Manager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_TextAsset, &RegisterClass_MonoScript, &RegisterClass_MonoManager});
    StartFuzzObjectClasses();
    CreateMessageHandler();
    QuietFuzzLog();
    static char folder[] = "/tmp/velto-mono-fuzz-XXXXXX";
    g_Manager = StartFuzzScripting(folder, {kManagedEngineImageName});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0] % 3;
    const int kind = data[1] % 3;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);

    static const int kClasses[] = {TextAsset::kClassID, MonoScript::kClassID, MonoManager::kClassID};
    Object* object = Object::Produce(kClasses[which], 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();
    if (which == 1)
    {
        MonoScript* script = static_cast<MonoScript*>(object);
        // As the persistent manager wakes a loaded object.
        script->AwakeOnLoadingThread();
        script->Awake(kDidLoadFromDisk);
        VELTO_FUZZ_CHECK(script->GetScriptCache() != nullptr, "a woken script has a cache");
        VELTO_FUZZ_CHECK(script->GetClass() || script->GetScriptType() == kScriptTypeClassNotFound,
                         "a script without class has the class-not-found cache");
    }
    else if (which == 2)
    {
        MonoManager* manager = static_cast<MonoManager*>(object);
        // Opening assemblies only looks names up; the fuzzed manager is never woken further.
        manager->LoadAssemblies();
        VELTO_FUZZ_CHECK(manager->GetAssemblyImage(int(manager->GetAssemblyNames().size())) == nullptr, "no image past the list");
    }
    DeleteObject(object);
    // The fuzzed manager took and left the manager slot; the woken one goes back in.
    SetManagerPtrByIndex(kMonoManagerSlot, g_Manager);
    return 0;
}
