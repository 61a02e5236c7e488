// Seed files of the graphics fuzz targets whose two head bytes pick the class and the read kind
// (0 native stream, 1 byte-swapped stream, 2 converting read).
#pragma once

#include <cstdio>
#include <string>

#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

// The head bytes, then the data.
inline void PutSeedFile(const std::string& path, const uint8_t* head, size_t headSize, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(head, 1, headSize, f);
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

// The object's stored form in the three read kinds, as "<name>-stream", "-swapped" and "-converting".
inline void PutStoredSeeds(const std::string& folder, Object& object, int which, const char* name)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    // The swapped copy is made by the serialization tests' helper, which works on their byte arrays.
    const std::vector<uint8_t> written = FuzzWriteObject(object);
    Bytes native(MemoryLabel::TempAlloc);
    native.assign(written.data(), written.data() + written.size());
    const Bytes swapped = SwappedCopy(tree, native);
    const uint8_t stream[2] = {uint8_t(which), 0}, swap[2] = {uint8_t(which), 1}, convert[2] = {uint8_t(which), 2};
    PutSeedFile(folder + "/" + name + "-stream", stream, 2, native.data(), native.size());
    PutSeedFile(folder + "/" + name + "-swapped", swap, 2, swapped.data(), swapped.size());
    PutSeedFile(folder + "/" + name + "-converting", convert, 2, native.data(), native.size());
}
