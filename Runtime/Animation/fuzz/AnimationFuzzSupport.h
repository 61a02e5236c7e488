// Shared pieces of the animation fuzz targets and their seed writer: the linked asset classes and
// the stored form of an object in each read kind.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Avatar.h"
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
