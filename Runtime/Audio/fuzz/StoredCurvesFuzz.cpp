// Fuzz target of stored curves, as audio sources and script fields hold them. Input: byte 0 picks
// the read (0 native stream, 1 byte-swapped stream, 2 converting read over the curve's own tree,
// 3 native and 4 byte-swapped stream with a resource image selected for the keys); for 3 and 4,
// bytes 1-2 (little-endian) give the length of the image, whose bytes follow. The rest is the
// stored curve. Keys read out of the image must lie inside it, and growing the array copies them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
std::string g_ImagePath;

template<class Kind>
void StreamCurve(AnimationCurve& curve, const uint8_t* data, size_t size, ResourceImage* image)
{
    FuzzReadBlocks blocks(data, size);
    Kind transfer(0);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, size);
    ResourceImage* images[kResourceImageCount] = {image, nullptr, nullptr};
    if (image)
    {
        transfer.GetCachedReader().SetResourceImages(images);
        transfer.GetCachedReader().SetActiveResourceImage(0);
    }
    transfer.Transfer(curve, "Base");
    transfer.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectClasses();
    QuietFuzzLog();
    g_ImagePath = "/tmp/velto-fuzz-curve-image-" + std::to_string(getpid()) + ".resS";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 5;
    size_t at = 1;
    ResourceImage* image = nullptr;
    if (kind >= 3)
    {
        if (size < 3)
            return 0;
        size_t length = size_t(data[1]) | size_t(data[2]) << 8;
        at = 3;
        if (length > size - at)
            length = size - at;
        FILE* file = fopen(g_ImagePath.c_str(), "wb");
        if (file == nullptr)
            return 0;
        fwrite(data + at, 1, length, file);
        fclose(file);
        image = new ResourceImage(g_ImagePath, false);
        at += length;
    }
    GuardedBuffer stored(data + at, size - at, GuardedBuffer::kGuardEnd);
    AnimationCurve curve;
    if (kind == 0 || kind == 3)
        StreamCurve<StreamRead>(curve, stored.Data(), stored.Size(), image);
    else if (kind == 1 || kind == 4)
        StreamCurve<StreamReadSwapped>(curve, stored.Data(), stored.Size(), image);
    else
    {
        TypeTree tree;
        AnimationCurve model;
        GenerateTypeTree generate(tree, 0, &model, int32_t(sizeof(model)));
        generate.Transfer(model, "Base");
        FuzzReadBlocks blocks(stored.Data(), stored.Size());
        ConvertingRead transfer(tree.Root(), 0, int32_t(stored.Size()), 0);
        transfer.GetCachedReader().InitRead(blocks.cacher, 0, stored.Size());
        transfer.Transfer(curve, "Base");
        transfer.GetCachedReader().End();
    }

    dynamic_array<Keyframe>& keys = curve.GetKeys();
    if (!keys.owns_data())
    {
        VELTO_FUZZ_CHECK(image && image->GetData(), "borrowed keys come from the image");
        const uint8_t* first = reinterpret_cast<const uint8_t*>(keys.data());
        VELTO_FUZZ_CHECK(first >= image->GetData() && first + keys.size() * sizeof(Keyframe) <= image->GetData() + image->GetSize(),
                         "borrowed keys lie inside the image");
        const Keyframe last = keys.empty() ? Keyframe() : keys[keys.size() - 1];
        keys.push_back(Keyframe());
        VELTO_FUZZ_CHECK(keys.owns_data(), "a grown array owns its keys");
        VELTO_FUZZ_CHECK(keys.size() < 2 || memcmp(&keys[keys.size() - 2], &last, sizeof(Keyframe)) == 0,
                         "growing keeps the keys");
    }
    delete image;
    return 0;
}
