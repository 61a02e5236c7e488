// Fuzz target of the stored form of a shared-assets file's preload list. Input: byte 0 picks the
// read (0 native stream, 1 byte-swapped stream, 2 converting read over the class's own type
// tree); the rest is the stored data. After the read the lists are walked as the level load does.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectClasses();
    FuzzEnsureClass<PreloadData>();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    PreloadData* preload = Object::Produce<PreloadData>();
    VELTO_FUZZ_CHECK(preload != nullptr, "the preload list is produced");
    FuzzReadInto(*preload, data[0] % 3, stored.Data(), stored.Size());
    int64_t sum = 0;
    for (const PPtr<Object>& asset : preload->m_Assets)
        sum += asset.GetInstanceID();
    for (const std::string& dependency : preload->m_Dependencies)
        sum += int64_t(dependency.size());
    VELTO_FUZZ_CHECK(sum == sum, "the lists are walked");
    DeleteObject(preload);
    return 0;
}
