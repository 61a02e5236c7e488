/*
 * Locates, opens and reads precomputed GI data. A hash and a kind give a relative path,
 * OpenGIDataFile resolves it against a folder, and the readers then take the contents from a
 * stream. Sizes found in a file are compared with the bytes left in the stream before memory is
 * allocated for them, so a damaged size fails early. Buffers come from the GIKit allocator and
 * must go back through the matching Destroy function.
 */
#include "Runtime/GI/GIDataFiles.h"

#include <cstring>
#include <new>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

const char* GetGIPlatformTag(int layoutIndex)
{
    static const char* const kTags[6] = { "ref", "sse", "nil", "ps3", "wiu", "neo" };
    if (layoutIndex == -1)
        return kTags[5];
    return layoutIndex >= 0 && layoutIndex < 6 ? kTags[layoutIndex] : "nil";
}

const char* GetGIPlatformTag(const GIKit::DataObject* object)
{
    // Without an object, index 0 is used, which gives "ref".
    return GetGIPlatformTag(object ? int(object->blocks[0].layout) : 0);
}

std::string GetGIDataFilePath(const Hash128& hash, const char* extension)
{
    // The hex text follows the bytes in memory, not the printed 64-bit words: a first word of
    // 0x0a3f000000000000 is stored low byte first, so the name begins "0000000000003f0a" and the
    // folder is "00".
    const std::string hex = Hash16ToHexString(hash.Bytes());
    return hex.substr(0, 2) + "/" + hex + "." + extension;
}

std::string GetGIDataFileExtension(const char* kind)
{
    std::string extension = kind;
    if (extension == "rsc" || extension == "iws" || extension == "rpc")
        extension += GetGIPlatformTag(-1);
    return extension;
}

namespace
{
std::string FullPath(const std::string& folder, const std::string& relativePath)
{
    std::string path = JoinPath(folder, relativePath);
    FileSystem& files = GetFileSystem();
    // A relative folder is made absolute after joining; an absolute one is used as it stands.
    return files.IsAbsolutePath(folder.c_str()) ? path : files.ToAbsolutePath(path.c_str());
}
}  // namespace

bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& relativePath)
{
    if (accessor.Open(FullPath(folder, relativePath).c_str(), FileOpenMode::Read, 3))
        return true;
    // Scenes inside an archive keep their GI data in "Lightmaps" beside the scene file.
    if (folder.compare(0, 9, "archive:/") == 0)
    {
        // Two parents up from "archive:/bundle/GI/Level1" is "archive:/bundle", so the second
        // attempt looks in "archive:/bundle/Lightmaps".
        const std::string lightmaps = JoinPath(GetParentPath(GetParentPath(folder)), "Lightmaps");
        accessor.Close();
        if (accessor.Open(FullPath(lightmaps, relativePath).c_str(), FileOpenMode::Read, 3))
            return true;
    }
    ErrorString(FormatString("Failed opening GI file: '%s'.\n", relativePath.c_str()).c_str());
    return false;
}

int64_t GIWordGridBytes(int32_t width, int32_t height, const GIKit::IGeoStream& stream)
{
    if (width < 0 || height < 0)
        return -1;
    // 64 bits: two int32 sizes multiplied by 4 cannot overflow it.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    const uint64_t length = stream.GetLength(), position = stream.GetPosition();
    // A position at or past the end counts as nothing left; a plain unsigned subtraction would
    // wrap to a huge number.
    const uint64_t left = position < length ? length - position : 0;
    return bytes <= left ? int64_t(bytes) : -1;
}

GIVisibilityData* ReadPrecomputedVisibilityData(GIKit::IGeoStream& stream)
{
    int32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || length < 0)
        return nullptr;
    const uint64_t total = stream.GetLength(), position = stream.GetPosition();
    if (uint64_t(length) > (position < total ? total - position : 0))
        return nullptr;
    // A length of 0 is valid: it gives a record with null data, so callers can tell an empty block
    // from a failed read, which returns null.
    void* bytes = length > 0 ? GIKit::Allocate(size_t(length), 16) : nullptr;
    if (length > 0 && (!bytes || stream.Read(bytes, 1, size_t(length)) != size_t(length)))
    {
        GIKit::Free(bytes);
        return nullptr;
    }
    if (!stream.IsOk())
    {
        GIKit::Free(bytes);
        return nullptr;
    }
    return new GIVisibilityData{ bytes, length };
}

void DestroyPrecomputedVisibilityData(GIVisibilityData* data)
{
    if (!data)
        return;
    // The bytes belong to the GIKit allocator and the record to new, so each is released its own
    // way.
    GIKit::Free(data->data);
    delete data;
}

RadiosityNormalTexture* ReadRadiosityNormalTexture(GIKit::IGeoStream& stream)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return nullptr;
    const int64_t bytes = GIWordGridBytes(width, height, stream);
    if (bytes < 0)
        return nullptr;
    // The record's size is a multiple of 16, so the texels after it keep the alignment.
    static_assert(sizeof(RadiosityNormalTexture) == 16);
    // One block holds the record and its texels. A 2 x 1 texture takes 16 + 8 bytes, with the
    // texels starting at byte 16.
    void* memory = GIKit::Allocate(sizeof(RadiosityNormalTexture) + size_t(bytes), 16);
    if (!memory)
        return nullptr;
    RadiosityNormalTexture* texture = new (memory) RadiosityNormalTexture();
    texture->width = width;
    texture->height = height;
    texture->texels = reinterpret_cast<uint32_t*>(texture + 1);
    const size_t count = size_t(bytes / 4);
    if (count > 0 && stream.Read(texture->texels, 4, count) != count)
    {
        GIKit::Free(memory);
        return nullptr;
    }
    return texture;
}

void DestroyRadiosityNormalTexture(RadiosityNormalTexture* texture) { GIKit::Free(texture); }

GIEcmData* CreateGIEcmData(int32_t width, int32_t height)
{
    GIEcmData* ecm = new GIEcmData();
    // With a zero or negative size the result is still a valid record, with null data and a size
    // of 0 x 0.
    if (width > 0 && height > 0)
    {
        ecm->data = static_cast<uint32_t*>(GIKit::Allocate(size_t(uint64_t(width) * uint64_t(height) * 4), 16));
        if (!ecm->data)
        {
            delete ecm;
            return nullptr;
        }
        ecm->width = width;
        ecm->height = height;
    }
    return ecm;
}

void DestroyGIEcmData(GIEcmData* ecm)
{
    if (!ecm)
        return;
    GIKit::Free(ecm->data);
    delete ecm;
}

bool ReadGIEcmData(GIKit::IGeoStream& stream, GIEcmData& ecm)
{
    // The size is written straight into the caller's record, so it has changed even when a later
    // step fails.
    if (stream.Read(&ecm.width, 4, 1) != 1 || stream.Read(&ecm.height, 4, 1) != 1)
        return false;
    // Multiplied in 64 bits to avoid overflow. Two negative sizes give a positive product, pass
    // this test and are refused by GIWordGridBytes.
    if (int64_t(ecm.width) * int64_t(ecm.height) <= 0)
        return true;
    const int64_t bytes = GIWordGridBytes(ecm.width, ecm.height, stream);
    if (bytes < 0)
        return false;
    // Any buffer the record already had is replaced, but only once the new size is known to fit
    // the stream. If the read then fails, the new buffer stays with the record for its owner to
    // free.
    GIKit::Free(ecm.data);
    ecm.data = static_cast<uint32_t*>(GIKit::Allocate(size_t(bytes), 16));
    const size_t count = size_t(bytes / 4);
    return ecm.data && stream.Read(ecm.data, 4, count) == count;
}
