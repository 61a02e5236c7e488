// Shared pieces of the animation fuzz targets and their seed writer: the linked asset classes, the
// read, use and write-back of one input, and the stored form of an object in each read kind.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

// Strong references, so the classes' registrations are linked; false when one is missing.
inline bool LinkAnimationAssetClasses()
{
    static void (*volatile s_Linked[])() = {&RegisterClass_Motion, &RegisterClass_AnimationClip, &RegisterClass_Avatar,
                                            &RegisterClass_RuntimeAnimatorController,
                                            &RegisterClass_AnimatorController};
    for (auto registration : s_Linked)
        if (!registration)
            return false;
    return true;
}

// One input: byte 0 picks the read (0 native stream, 1 byte-swapped stream, 2 converting read),
// the rest is the stored data, read into a new T and handed to use. What the read kept must then
// write, read back (readsBack(first, again) says whether the copy kept the same) and, unless the
// form it writes is lossy (lossy(first)), write the same bytes again.
template <class T, class Use, class ReadsBack, class Lossy>
int FuzzStoredAnimationAsset(const uint8_t* data, size_t size, Use use, ReadsBack readsBack, Lossy lossy)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    T* first = Object::Produce<T>();
    FuzzReadInto(*first, data[0] % 3, stored.Data(), stored.Size());
    use(*first);

    const std::vector<uint8_t> written = FuzzWriteObject(*first);
    T* again = Object::Produce<T>();
    FuzzReadInto(*again, 0, written.data(), written.size());
    VELTO_FUZZ_CHECK(readsBack(*first, *again), "a written asset reads back");
    VELTO_FUZZ_CHECK(lossy(*first) || FuzzWriteObject(*again) == written,
                     "a written asset writes the same bytes again");
    DeleteObject(again);
    DeleteObject(first);
    return 0;
}

// The same for assets whose written form is never lossy.
template <class T, class Use, class ReadsBack>
int FuzzStoredAnimationAsset(const uint8_t* data, size_t size, Use use, ReadsBack readsBack)
{
    return FuzzStoredAnimationAsset<T>(data, size, use, readsBack, [](T&) { return false; });
}

// A seed: the read kind byte, then the stored bytes in the byte order that kind reads.
inline void WriteAnimationSeed(const std::string& path, uint8_t kind, Object& object)
{
    const std::vector<uint8_t> written = FuzzWriteObject(object);
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.assign(written.data(), written.data() + written.size());
    if (kind == 1)
    {
        TypeTree tree;
        GenerateTypeTreeOfObject(object, tree, 0);
        bytes = SwappedCopy(tree, bytes);
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    fwrite(&kind, 1, 1, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}
