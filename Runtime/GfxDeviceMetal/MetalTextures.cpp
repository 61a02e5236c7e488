// The Metal device's textures: the pooled texture records, the pixel-format tables, uploads with
// mip trimming and conversion, render surfaces, binding with samplers, readback and grab.
#include <cmath>
#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureFormat.h"

// ---- Record pool -----------------------------------------------------------------------------
enum { kPoolBlockBytes = 4096, kRecordsPerBlock = 255 };

// A fixed array of records with a free list threaded through the unused ones: the first byte of a
// free record holds the index of the next free one. Indices 0 to 254 fit that byte, and 255 marks
// the end. freeCount, not the end mark, decides whether a block has room.
struct MetalTextureRecordPool::Block
{
    MetalTextureRecord records[kRecordsPerBlock];
    uint8_t freeHead;
    uint8_t freeCount;
    Block* next;
};
// With 255 records in 4096 bytes, a record can be at most 16 bytes long. A larger
// MetalTextureRecord stops the build here and needs a smaller kRecordsPerBlock or a bigger block.
static_assert(sizeof(MetalTextureRecordPool::Block) <= kPoolBlockBytes, "a pool block fits 4 KiB");

MetalTextureRecordPool::~MetalTextureRecordPool()
{
    while (m_First)
    {
        // The link is read before the block that holds it is freed. Blocks come from calloc, so
        // they go back through free.
        Block* next = m_First->next;
        free(m_First);
        m_First = next;
    }
}

// Takes a record from the block used last, then from the first block in the chain with room, and
// adds a new block only when all are full. Returns null when that allocation fails. Records never
// move, so the pointer stays good until Free.
MetalTextureRecord* MetalTextureRecordPool::Allocate()
{
    Block* block = m_Current && m_Current->freeCount ? m_Current : nullptr;
    for (Block* b = m_First; !block && b; b = b->next)
        if (b->freeCount)
            block = b;
    if (!block)
    {
        block = (Block*)calloc(1, kPoolBlockBytes);
        if (!block)
            return nullptr;
        // Links each record to its neighbour: record 0 holds 1, record 1 holds 2, and record 254
        // holds 255, the end mark.
        for (int i = 0; i < kRecordsPerBlock; ++i)
            *(uint8_t*)&block->records[i] = (uint8_t)(i + 1);
        block->freeHead = 0;
        block->freeCount = kRecordsPerBlock;
        // New blocks go on the tail, so the position that BlockOf reports for a record does not
        // change as the pool grows.
        Block** tail = &m_First;
        while (*tail)
            tail = &(*tail)->next;
        *tail = block;
    }
    m_Current = block;
    MetalTextureRecord* record = &block->records[block->freeHead];
    // The link has to be read before the memset below wipes it. In a new block the first call
    // takes record 0, moves the head to 1 and leaves 254 free.
    block->freeHead = *(uint8_t*)record;
    --block->freeCount;
    // A reused record still holds its last owner's values; zeroing gives the new one a null
    // texture and zero sampler settings.
    memset(record, 0, sizeof(*record));
    return record;
}

// Finds the owning block by address range and pushes the record on the front of its free list, so
// it is the next one that block hands out. A pointer from no block is ignored. The record must be
// in use, as its first byte is overwritten with the link. Emptied blocks stay allocated until the
// pool is destroyed.
void MetalTextureRecordPool::Free(MetalTextureRecord* record)
{
    for (Block* b = m_First; b; b = b->next)
    {
        if (record < b->records || record >= b->records + kRecordsPerBlock)
            continue;
        *(uint8_t*)record = b->freeHead;
        b->freeHead = (uint8_t)(record - b->records);
        ++b->freeCount;
        return;
    }
}

int MetalTextureRecordPool::BlockCount() const
{
    int n = 0;
    for (Block* b = m_First; b; b = b->next)
        ++n;
    return n;
}

// Gives the block's place in the chain, counted from 0, or -1 for a record that is not from this
// pool.
int MetalTextureRecordPool::BlockOf(const MetalTextureRecord* record) const
{
    int n = 0;
    for (Block* b = m_First; b; b = b->next, ++n)
        if (record >= b->records && record < b->records + kRecordsPerBlock)
            return n;
    return -1;
}

MetalTextureRecordPool& GetMetalTextureRecordPool()
{
    static MetalTextureRecordPool pool;
    return pool;
}

// ---- Format tables ---------------------------------------------------------------------------
uint64_t MetalPixelFormatForTexture(int format, bool sRGB, int* uploadFormat)
{
    // The upload format stays the same as the source unless a case changes it; a difference tells
    // the upload code to run ConvertPixels first.
    int upload = format;
    uint64_t pixel = 0;
    bool hasSRGB = false;
    switch (format)
    {
    case 1: pixel = 1; break;
    case 2: upload = 13; pixel = 42; break;
    case 13: pixel = 42; break;
    // These three layouts have no pixel format of their own here, so they are widened to format 4.
    // Format 3 with sRGB, for example, reports upload format 4 and pixel format 71.
    case 3: case 5: case 8: upload = 4; pixel = 70; hasSRGB = true; break;
    case 4: pixel = 70; hasSRGB = true; break;
    case 6: case 20: pixel = 125; break;
    case 7: pixel = 40; break;
    case 9: pixel = 20; break;
    case 14: pixel = 80; hasSRGB = true; break;
    case 15: pixel = 25; break;
    case 16: pixel = 65; break;
    case 17: pixel = 115; break;
    case 18: pixel = 55; break;
    case 19: pixel = 105; break;
    case 30: pixel = 160; hasSRGB = true; break;
    case 31: pixel = 164; hasSRGB = true; break;
    case 32: pixel = 162; hasSRGB = true; break;
    case 33: pixel = 166; hasSRGB = true; break;
    case 41: pixel = 170; break;
    case 42: pixel = 172; break;
    case 43: pixel = 174; break;
    case 44: pixel = 176; break;
    case 45: pixel = 180; hasSRGB = true; break;
    case 46: pixel = 182; hasSRGB = true; break;
    case 47: pixel = 178; hasSRGB = true; break;
    default: pixel = 0; break;
    }
    if (uploadFormat)
        *uploadFormat = upload;
    // For the formats marked hasSRGB, the sRGB variant is the next number, such as 70 and 71. The
    // others ignore the request, so 13 stays 42 either way, and an unknown format stays 0.
    return pixel + (sRGB && hasSRGB ? 1 : 0);
}

// Looks the format up by index, with 0 for gaps and for values outside 0 to 21. MetalCreateSurface
// takes 0 to mean a surface without a texture. The two tables differ only at 0, 7, 16 and 20, so a
// change to any other entry has to be made in both.
uint64_t MetalPixelFormatForRenderTexture(int format, bool sRGB)
{
    static const uint16_t kLinear[22] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125, 105, 65, 55, 25, 10,
                                         123, 103, 53, 80, 0};
    static const uint16_t kSRGB[22] = {81, 0, 115, 0, 40, 42, 41, 71, 90, 92, 0, 125, 105, 65, 55, 25, 11,
                                       123, 103, 53, 81, 0};
    if (format < 0 || format >= 22)
        return 0;
    return sRGB ? kSRGB[format] : kLinear[format];
}

int MetalReadbackFormat(uint64_t pixelFormat)
{
    // Linear and sRGB variants have the same byte layout, so 70 and 71 share a case, while 80 and
    // 81 both take the default.
    switch (pixelFormat)
    {
    case 70: case 71: return kTexFormatRGBA32;
    case 115: return kTexFormatRGBAHalf;
    case 125: return kTexFormatRGBAFloat;
    default: return kTexFormatBGRA32;
    }
}

// Drops the smallest levels of block-compressed formats, so that a full square mip chain stops at
// the block size instead of going down to 1x1. The result is at least 1, also for a mipCount of 0.
int MetalTextureLevelCount(int format, bool cube, int mipCount)
{
    int block = 1;
    if (format == 30 || format == 31)
        block = 16;
    else if (format == 32 || format == 33)
        block = cube ? 16 : 8;
    else if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        block = 4;
    // k counts the halvings from the block size down to 1, plus one. A block of 16 gives k = 5, so
    // 9 levels become 5 and a 256x256 texture ends at 16x16. A block of 1 gives k = 1 and trims
    // nothing.
    int k = 1;
    while ((block >> (k - 1)) > 1)
        ++k;
    return mipCount > k - 1 ? mipCount - (k - 1) : 1;
}

// ---- Registry --------------------------------------------------------------------------------
void GfxDeviceMetal::MetalRegisterTexture(TextureID texture, const mtl::Ref<mtl::Texture>& tex)
{
    // The record keeps a raw pointer and owns one reference to it. Taking that reference before
    // the old one is released keeps the texture alive when the same one is registered again.
    if (tex)
        tex->Retain();
    auto found = m_Textures.find(texture);
    if (found != m_Textures.end())
    {
        if (found->second->texture)
            found->second->texture->Release();
        // Only the texture is swapped. The record stays, and with it the filter, wrap and
        // anisotropy set earlier for this ID.
        found->second->texture = tex.Get();
        return;
    }
    MetalTextureRecord* record = GetMetalTextureRecordPool().Allocate();
    if (!record)
    {
        // No record will hold the reference taken above, so it is given back.
        if (tex)
            tex->Release();
        ErrorString("Metal: no memory for a texture record");
        return;
    }
    record->texture = tex.Get();
    m_Textures[texture] = record;
}

void GfxDeviceMetal::MetalUnregisterTexture(TextureID texture)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return;
    // The texture is released before the record goes back, because Free writes its link into the
    // record's first byte.
    if (found->second->texture)
        found->second->texture->Release();
    GetMetalTextureRecordPool().Free(found->second);
    m_Textures.erase(found);
}

mtl::Ref<mtl::Texture> GfxDeviceMetal::MetalGetTextureForID(TextureID texture) const
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end() || !found->second->texture)
        return mtl::Ref<mtl::Texture>();
    // The extra reference belongs to the returned Ref, so the caller's texture outlives an
    // unregister of the ID. An unknown ID and a record without a texture both give an empty Ref.
    found->second->texture->Retain();
    return mtl::Ref<mtl::Texture>::Adopt(found->second->texture);
}

// The pointer belongs to the pool and is good only until the ID is unregistered.
const MetalTextureRecord* GfxDeviceMetal::FindTextureRecord(TextureID texture) const
{
    auto found = m_Textures.find(texture);
    return found == m_Textures.end() ? nullptr : found->second;
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTex)
{
    mtl::Texture* t = (mtl::Texture*)nativeTex;
    // This reference is for the temporary Ref, which drops it at the end of the call;
    // MetalRegisterTexture takes its own. The caller's count is left as it was.
    if (t)
        t->Retain();
    MetalRegisterTexture(texture, mtl::Ref<mtl::Texture>::Adopt(t));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture) { MetalUnregisterTexture(texture); }
void GfxDeviceMetal::DeleteTexture(TextureID texture) { MetalUnregisterTexture(texture); }

void GfxDeviceMetal::SetTextureParams(TextureID texture, int, const GLTextureSettings& settings, uint32_t flags)
{
    // Settings live in the record, so an ID that has not been registered yet has nowhere to keep
    // them and the call does nothing.
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return;
    MetalTextureRecord& r = *found->second;
    r.filter = (uint8_t)settings.filterMode;
    r.wrap = (uint8_t)settings.wrapMode;
    // Clamped before the cast, since a plain cast to a byte would wrap: 256 would become 0 instead
    // of 255.
    r.anisotropy = (uint8_t)(settings.aniso < 0 ? 0 : (settings.aniso > 255 ? 255 : settings.aniso));
    r.flags = (uint8_t)(flags & 1);
}

// ---- Binding ---------------------------------------------------------------------------------
void GfxDeviceMetal::SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int, float)
{
    // Units come from shader assets: those outside the table are refused.
    if (stage < 0 || stage >= kShaderStageCount || unit < 0 || unit >= 32)
    {
        ErrorString(FormatString("Metal: texture unit %d of shader stage %d is outside the 6 x 32 binding table",
                                 unit, stage));
        return;
    }
    // The table remembers the last ID bound to each unit, so binding it again sends nothing to the
    // encoder.
    if (m_BoundTextures[stage][unit] == texture)
        return;
    // The table changes only when the bind succeeds. An ID that is not registered yet is therefore
    // tried again on the next call instead of being taken as bound.
    if (MetalBindTexture(stage, unit, samplerUnit, texture))
        m_BoundTextures[stage][unit] = texture;
}

bool GfxDeviceMetal::MetalBindTexture(int stage, int unit, int samplerUnit, TextureID texture)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return false;
    const MetalTextureRecord& r = *found->second;
    // The sampler lookup is handed the address 8 bytes into the record, so it depends on the field
    // layout of MetalTextureRecord. Reordering or resizing its fields changes what is read here.
    mtl::Ref<mtl::SamplerState> sampler = MetalGetSamplerState((const uint8_t*)&r + 8);
    mtl::Ref<mtl::Texture> tex = MetalGetTextureForID(texture);
    // The encoder is used without a check, so a render pass has to be open by now.
    const mtl::Ref<mtl::RenderCommandEncoder>& encoder = GetMetalDeviceState().renderEncoder;
    if (stage == kShaderFragment)
    {
        encoder->setFragmentTexture(tex, (uint64_t)unit);
        encoder->setFragmentSamplerState(sampler, (uint64_t)samplerUnit);
    }
    else if (stage == kShaderVertex)
    {
        encoder->setVertexTexture(tex, (uint64_t)unit);
        encoder->setVertexSamplerState(sampler, (uint64_t)samplerUnit);
    }
    // Stages other than fragment and vertex send nothing and still report success, so SetTexture
    // records the ID for them too.
    return true;
}

// ---- Uploads ---------------------------------------------------------------------------------
namespace
{
enum { kKind2D = 2, kKind3D = 3, kKindCube = 4 };

// ARGB32, RGB24 and BGR24 to RGBA32; ARGB4444 to RGBA4444.
void ConvertPixels(int source, const uint8_t* in, uint8_t* out, size_t pixels)
{
    switch (source)
    {
    case kTexFormatARGB32:
        // Bytes A R G B read as a little-endian word, rotated by one byte, are R G B A.
        for (size_t i = 0; i < pixels; ++i)
        {
            uint32_t v;
            memcpy(&v, in + 4 * i, 4);
            // Bytes 11 22 33 44 read as 0x44332211 and become 0x11443322, which is stored as 22 33
            // 44 11: the first byte has moved to the end.
            v = (v >> 8) | (v << 24);
            memcpy(out + 4 * i, &v, 4);
        }
        break;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    {
        // The two layouts differ only in which end holds red, so the offsets are 0 and 2 for RGB24
        // and 2 and 0 for BGR24. Alpha has no source and is set to 255.
        const int r = source == kTexFormatRGB24 ? 0 : 2, b = 2 - r;
        for (size_t i = 0; i < pixels; ++i)
        {
            out[4 * i + 0] = in[3 * i + r];
            out[4 * i + 1] = in[3 * i + 1];
            out[4 * i + 2] = in[3 * i + b];
            out[4 * i + 3] = 255;
        }
        break;
    }
    case kTexFormatARGB4444:
        for (size_t i = 0; i < pixels; ++i)
        {
            uint16_t v;
            memcpy(&v, in + 2 * i, 2);
            // ARGB nibbles (A highest) to RGBA nibbles.
            const uint16_t r = (uint16_t)(((v << 4) & 0xFFF0) | ((v >> 12) & 0xF));
            memcpy(out + 2 * i, &r, 2);
        }
        break;
    default: break;
    }
}

// Takes the format first, unlike CalculateImageSize, and widens the result so the upload
// arithmetic is done in 64 bits.
int64_t ImageSize(int format, int w, int h)
{
    return CalculateImageSize(w, h, format);
}
} // namespace

// Shared path of the 2D, cube and 3D uploads. It creates the texture if the ID has none, then
// copies the data one slice, level and depth layer at a time, converting where Metal has no
// matching format. When the data runs out it logs and stops, and the levels copied so far stay.
void GfxDeviceMetal::MetalUploadTexture(TextureID id, int kind, int format, const uint8_t* data, int dataSize,
                                        int sliceSize, int width, int height, int depth, int mipCount, bool sRGB)
{
    int uploadFormat = format;
    const uint64_t pixelFormat = MetalPixelFormatForTexture(format, sRGB, &uploadFormat);
    const bool convert = uploadFormat != format;
    const int levels = MetalTextureLevelCount(format, kind == kKindCube, mipCount);
    MetalDeviceState& s = GetMetalDeviceState();
    // A later upload to the same ID writes into the existing texture; its size, format and level
    // count are those of the first upload.
    if (!MetalGetTextureForID(id))
    {
        mtl::Ref<mtl::TextureDescriptor> desc =
            mtl::NewFromClass<mtl::TextureDescriptor>(s.classes[kMTLTextureDescriptor]);
        desc->setWidth((uint64_t)width);
        desc->setHeight((uint64_t)height);
        desc->setDepth((uint64_t)depth);
        desc->setPixelFormat(pixelFormat);
        desc->setArrayLength(1);
        desc->setMipmapLevelCount((uint64_t)levels);
        desc->setTextureType(kind == kKind3D ? mtl::kTextureType3D
                                             : (kind == kKindCube ? mtl::kTextureTypeCube : mtl::kTextureType2D));
        mtl::Ref<mtl::Texture> texture = s.device->newTextureWithDescriptor(desc);
        if (!texture)
        {
            ErrorString(FormatString("Metal: could not create a %dx%d texture of format %d", width, height, format));
            // The ID may still have a record without a texture, so that is removed too.
            MetalUnregisterTexture(id);
            return;
        }
        MetalRegisterTexture(id, texture);
    }
    mtl::Ref<mtl::Texture> texture = MetalGetTextureForID(id);
    // Without data the texture is only created, and its contents can be supplied later.
    if (!data)
        return;
    const bool pvrtc = format >= 30 && format <= 33;
    const int slices = kind == kKindCube ? 6 : 1;
    // Every read stays inside the caller's data, whose size says how much there is; offsets and
    // sizes are 64-bit, as the shape may be far larger than the data.
    const int64_t end = dataSize > 0 ? dataSize : 0;
    std::vector<uint8_t> converted;
    if (convert)
    {
        // The first level is the largest; without its bytes nothing is converted.
        if (ImageSize(format, width, height) > end)
        {
            ErrorString(FormatString("Metal: texture data of %d bytes ends before level %d", dataSize, 0));
            return;
        }
        // One buffer sized for level 0 serves every smaller level, layer and face.
        converted.resize((size_t)ImageSize(uploadFormat, width, height));
    }
    for (int slice = 0; slice < slices; ++slice)
    {
        // Each face starts at a multiple of the face size, not where the last one ended, because
        // trimmed levels still take up room in the data. With faces of 1000 bytes, face 2 starts
        // at byte 2000.
        int64_t source = (int64_t)slice * (sliceSize > 0 ? sliceSize : 0);
        for (int level = 0; level < levels; ++level)
        {
            // Each level halves the size but never goes below 1: an 8x2 texture is 2x1 at level 2.
            const int w = width >> level > 0 ? width >> level : 1;
            const int h = height >> level > 0 ? height >> level : 1;
            const int layers = depth >> level > 0 ? depth >> level : 1;
            const int64_t sourceBytes = ImageSize(format, w, h);
            const int64_t uploadBytes = ImageSize(uploadFormat, w, h);
            for (int z = 0; z < layers; ++z)
            {
                // Comparing with what is left avoids adding to the offset. A source already past
                // the end makes the right side negative, so it fails here as well.
                if (sourceBytes <= 0 || sourceBytes > end - source)
                {
                    ErrorString(FormatString("Metal: texture data of %d bytes ends before level %d", dataSize, level));
                    return;
                }
                const uint8_t* bytes = data + source;
                if (convert)
                {
                    ConvertPixels(format, bytes, converted.data(), (size_t)w * (size_t)h);
                    bytes = converted.data();
                }
                // Metal expects 0 for both the row and the image size of PVRTC data, which is not
                // stored in rows.
                const uint64_t rowBytes = pvrtc ? 0 : (uint64_t)ComputeTextureRowBytes(w, uploadFormat);
                const uint64_t imageBytes = pvrtc ? 0 : (uint64_t)uploadBytes;
                texture->replaceRegion(mtl::MakeRegion(0, 0, (uint64_t)z, (uint64_t)w, (uint64_t)h, 1),
                                       (uint64_t)level, (uint64_t)slice, bytes, rowBytes, imageBytes);
                source += sourceBytes;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int dataSize, int width,
                                     int height, int format, int mipCount, uint32_t, int, int colorSpace)
{
    if (width <= 0 || height <= 0)
        return;
    // The depth is 1 here whatever the dimension. A colorSpace of 1 asks for the sRGB pixel
    // format, and any other value for the linear one.
    MetalUploadTexture(texture, dim == kTexDim3D ? kKind3D : (dim == kTexDimCUBE ? kKindCube : kKind2D), format,
                       data, dataSize, 0, width, height, 1, mipCount, colorSpace == 1);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int, int faceDataSize, int size,
                                       int format, int mipCount, uint32_t, int colorSpace)
{
    // All six faces are one int32 size.
    if (size <= 0 || faceDataSize < 0 || faceDataSize > INT32_MAX / 6)
        return;
    MetalUploadTexture(texture, kKindCube, format, data, faceDataSize * 6, faceDataSize, size, size, 1, mipCount,
                       colorSpace == 1);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    // There is no colour space parameter, so volume textures are always created linear.
    MetalUploadTexture(texture, kKind3D, format, data, dataSize, 0, width, height, depth, mipCount, false);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                            int x, int y, int width, int height, int format, int colorSpace)
{
    mtl::Ref<mtl::Texture> tex = MetalGetTextureForID(texture);
    // The texture must already exist, since this call does not create one. The data has to cover
    // the whole rectangle; otherwise nothing is written and nothing is logged.
    if (!tex || !data || width <= 0 || height <= 0 || dataSize < ImageSize(format, width, height))
        return;
    int uploadFormat = format;
    // Called only for the upload format; the pixel format was fixed when the texture was created.
    MetalPixelFormatForTexture(format, colorSpace == 1, &uploadFormat);
    std::vector<uint8_t> converted;
    const uint8_t* bytes = data;
    if (uploadFormat != format)
    {
        converted.resize((size_t)ImageSize(uploadFormat, width, height));
        ConvertPixels(format, data, converted.data(), (size_t)width * (size_t)height);
        bytes = converted.data();
    }
    tex->replaceRegion(mtl::MakeRegion((uint64_t)x, (uint64_t)y, 0, (uint64_t)width, (uint64_t)height, 1),
                       (uint64_t)mipLevel, bytes, (uint64_t)width * GetBytesPerPixel(uploadFormat));
}

// ---- Surfaces --------------------------------------------------------------------------------
namespace
{
// Counts levels until both sides have shrunk to nothing, so the longer side decides: 256x64 gives
// 9, and 1x1 gives 1.
int FullMipCount(int w, int h)
{
    int n = 1;
    while ((w >> n) > 0 || (h >> n) > 0)
        ++n;
    return n;
}

// Builds colour and depth surfaces alike. secondTexture has two uses, told apart by colorSurface:
// the resolve target of a multisampled colour surface, or the separate stencil of a depth surface.
// A surface object always comes back, so callers have to check its texture for failure.
RenderSurfaceMetal* MetalCreateSurface(GfxDeviceMetal& device, TextureID id, int width, int height, int samples,
                                       int dim, uint64_t pixelFormat, uint32_t flags, bool color, bool separateStencil)
{
    RenderSurfaceMetal* s = new RenderSurfaceMetal();
    s->colorSurface = color;
    s->width = width;
    s->height = height;
    s->flags = flags;
    // Returns before the ID is stored, so destroying this surface later does not unregister a
    // texture it never had.
    if (flags & RenderSurfaceMetal::kFlagNoStorage)
        return s;
    s->textureID = id;
    s->samples = samples < 1 ? 1 : (samples > 4 ? 4 : samples);
    if (pixelFormat == 0)
        return s;
    MetalDeviceState& st = GetMetalDeviceState();
    mtl::Ref<mtl::TextureDescriptor> desc = mtl::NewFromClass<mtl::TextureDescriptor>(st.classes[kMTLTextureDescriptor]);
    desc->setTextureType(dim == kTexDimCUBE ? mtl::kTextureTypeCube
                                            : (s->samples == 1 ? mtl::kTextureType2D : mtl::kTextureType2DMultisample));
    desc->setWidth((uint64_t)width);
    desc->setHeight((uint64_t)height);
    desc->setDepth(1);
    desc->setPixelFormat(pixelFormat);
    desc->setArrayLength(1);
    desc->setMipmapLevelCount((uint64_t)(flags & RenderSurfaceMetal::kFlagMipmapped ? FullMipCount(width, height) : 1));
    desc->setSampleCount((uint64_t)s->samples);
    s->texture = st.device->newTextureWithDescriptor(desc);
    // Registering lets the surface be bound like any other texture. ID 0 means the caller does not
    // need that.
    if (s->texture && id)
        device.MetalRegisterTexture(id, s->texture);
    if (color && s->samples > 1)
    {
        // The copied descriptor keeps size and pixel format, which a resolve target has to share
        // with its multisampled source; only the sample count and type change.
        mtl::Ref<mtl::TextureDescriptor> resolve = desc->copy();
        resolve->setSampleCount(1);
        resolve->setTextureType(mtl::kTextureType2D);
        s->secondTexture = st.device->newTextureWithDescriptor(resolve);
    }
    if (separateStencil)
    {
        // Type and sample count are left as copied, since depth and stencil of one pass must agree
        // on them.
        mtl::Ref<mtl::TextureDescriptor> stencil = desc->copy();
        stencil->setPixelFormat(mtl::kPixelFormatStencil8);
        s->secondTexture = st.device->newTextureWithDescriptor(stencil);
    }
    return s;
}
} // namespace

RenderSurfaceBase* GfxDeviceMetal::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                            int, int dim, int format, uint32_t flags)
{
    return MetalCreateSurface(*this, texture, width, height, samples, dim,
                              MetalPixelFormatForRenderTexture(format, (flags & RenderSurfaceMetal::kFlagSRGB) != 0),
                              flags, true, false);
}

RenderSurfaceBase* GfxDeviceMetal::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                            int dim, int depthFormat, uint32_t flags)
{
    // Format 0 gives a surface without a texture, any other value a 32-bit float depth texture,
    // and 2 a stencil texture as well.
    return MetalCreateSurface(*this, texture, width, height, samples, dim,
                              depthFormat != 0 ? uint64_t(mtl::kPixelFormatDepth32Float) : uint64_t(0), flags, false, depthFormat == 2);
}

// Frees a surface and sets the caller's pointer to null. A null pointer or a back buffer is left
// untouched, so the pointer still names the back buffer afterwards.
void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (!surface || surface->backBuffer)
        return;
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s->textureID)
        MetalUnregisterTexture(s->textureID);
    // A pass still naming the surface forgets it.
    RenderTargetDesc& active = GetMetalDeviceState().activeTargets;
    // Without this, the active targets would keep pointing at freed memory, and
    // KeepContentsOfActiveTargets writes through those pointers.
    for (RenderSurfaceBase*& c : active.color)
        if (c == surface)
            c = nullptr;
    if (active.depth == surface)
        active.depth = nullptr;
    delete s;
    surface = nullptr;
}

// Makes a surface that has only the size and role of the description. backBuffer is copied, and
// DestroyRenderSurface skips such surfaces, so MetalFreeSurface is the way to free them.
RenderSurfaceMetal* MetalCreateSurfaceWithoutStorage(const RenderSurfaceBase& description, bool color)
{
    RenderSurfaceMetal* s = new RenderSurfaceMetal();
    s->flags = RenderSurfaceMetal::kFlagNoStorage;
    s->width = description.width;
    s->height = description.height;
    s->backBuffer = description.backBuffer;
    s->colorSurface = color;
    return s;
}

void MetalFreeSurface(RenderSurfaceMetal* surface) { delete surface; }

TextureID MetalRegisterShellTexture(RenderSurfaceMetal* surface, const mtl::Ref<mtl::Texture>& texture)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!surface || !device)
        return 0;
    // The ID is made once. Later calls put another texture behind the same ID, so whoever holds
    // the ID sees the new texture.
    if (!surface->textureID)
        surface->textureID = device->CreateTextureID();
    device->MetalRegisterTexture(surface->textureID, texture);
    return surface->textureID;
}

// ---- Readback --------------------------------------------------------------------------------
void GfxDeviceMetal::KeepContentsOfActiveTargets()
{
    RenderTargetDesc& a = GetMetalDeviceState().activeTargets;
    if (a.color[0])
        a.color[0]->loadAction = 0;
    if (a.depth)
        a.depth->loadAction = 0;
    a.colorLoadAction[0] = 0;
    a.depthLoadAction = 0;
}

// Ends the pass, waits for the GPU and copies a rectangle of the surface into pixels. The command
// buffer is committed even when the result is false, so the caller has to fetch a new one before
// encoding anything else. On failure format is left as the caller set it.
bool GfxDeviceMetal::MetalReadbackSurface(RenderSurfaceMetal* surface, int x, int y, int width, int height,
                                          std::vector<uint8_t>& pixels, int& format)
{
    MetalDeviceState& s = GetMetalDeviceState();
    KeepContentsOfActiveTargets();
    if (s.renderEncoder)
    {
        // Metal does not accept a commit while an encoder is still open on the command buffer.
        s.renderEncoder->endEncoding();
        s.renderEncoder.Reset();
    }
    s.commandBuffer->commit();
    // Blocks until the GPU is done, since getBytes reads memory directly and would otherwise miss
    // the latest draws.
    s.commandBuffer->waitUntilCompleted();
    if (!surface)
        return false;
    // A multisampled texture cannot be read by the CPU, so the resolved copy is read. The colour
    // check matters because on a depth surface the second texture is the stencil.
    mtl::Ref<mtl::Texture> source = surface->secondTexture && surface->colorSurface ? surface->secondTexture
                                                                                     : surface->texture;
    // The sums are done in 64 bits, so a large x or y cannot overflow and slip past the test.
    if (!source || width <= 0 || height <= 0 || x < 0 || y < 0 || (int64_t)x + width > surface->width ||
        (int64_t)y + height > surface->height)
        return false;
    format = MetalReadbackFormat(source->pixelFormat());
    const size_t rowBytes = (size_t)width * GetBytesPerPixel(format);
    pixels.assign(rowBytes * height, 0);
    // The engine's y axis points up.
    source->getBytes(pixels.data(), (uint64_t)rowBytes,
                     mtl::MakeRegion((uint64_t)x, (uint64_t)(surface->height - y - height), 0, (uint64_t)width,
                                     (uint64_t)height, 1),
                     0);
    return true;
}

namespace
{
// One pixel of a read-back format as RGBA32.
void ToRGBA32(int format, const uint8_t* in, uint8_t* out)
{
    if (format == kTexFormatBGRA32)
    {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
    else if (format == kTexFormatRGBAFloat)
    {
        for (int c = 0; c < 4; ++c)
        {
            float f;
            memcpy(&f, in + 4 * c, 4);
            // Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5, stored as 128.
            out[c] = (uint8_t)(f <= 0 ? 0 : (f >= 1 ? 255 : f * 255.0f + 0.5f));
        }
    }
    else if (format == kTexFormatRGBAHalf)
    {
        for (int c = 0; c < 4; ++c)
        {
            uint16_t h;
            memcpy(&h, in + 2 * c, 2);
            // Enough of a half for the 0..1 range of a colour.
            const int exponent = (h >> 10) & 31;
            const float mantissa = 1.0f + (h & 1023) / 1024.0f;
            // 0x3800 has exponent 14 and mantissa 1.0, so it is 1.0 * 2^-1 = 0.5. An exponent of 0
            // covers zero and values too small to show in 8 bits, so both become 0.
            float f = exponent == 0 ? 0.0f : mantissa * (float)ldexp(1.0, exponent - 15);
            // The sign bit means a negative value, which clamps to 0.
            if (h & 0x8000)
                f = 0;
            out[c] = (uint8_t)(f >= 1 ? 255 : f * 255.0f + 0.5f);
        }
    }
    else
        memcpy(out, in, 4);
}

// Makes the device usable again after MetalReadbackSurface. The old command buffer is committed
// and takes no more work, so a new one is fetched. The pass is marked as not open, and the cached
// state is dropped because a new encoder starts with nothing bound.
void AfterReadback(GfxDeviceMetal& device)
{
    MetalDeviceState& s = GetMetalDeviceState();
    s.commandBuffer = s.commandQueue->commandBuffer();
    s.passState = kMetalPassTargetsSet;
    device.InvalidateState();
}
} // namespace

// Reads the back buffer into tightly packed RGBA32, so rgba32 needs width * height * 4 bytes. With
// a null rgba32 the result is false, though no error is logged if the read itself worked.
bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    std::vector<uint8_t> pixels;
    int format = 0;
    MetalDeviceState& s = GetMetalDeviceState();
    const bool read = MetalReadbackSurface(&s.backBufferColor, x, y, width, height, pixels, format);
    if (read && rgba32)
    {
        const int bpp = GetBytesPerPixel(format);
        for (size_t i = 0; i < (size_t)width * (size_t)height; ++i)
            ToRGBA32(format, pixels.data() + i * bpp, rgba32 + i * 4);
    }
    // Runs on failure too, because the command buffer has been committed by then in either case.
    AfterReadback(*this);
    if (!read)
        ErrorString("Metal: screenshot not taken: the back buffer has no texture or the rectangle is outside it");
    return read && rgba32;
}

bool GfxDeviceMetal::ReadbackImage(const ImageView& image, int x, int y, int width, int height, int destX, int destY)
{
    std::vector<uint8_t> pixels;
    int format = 0;
    RenderSurfaceMetal* target = static_cast<RenderSurfaceMetal*>(GetMetalDeviceState().activeTargets.color[0]);
    bool read = MetalReadbackSurface(target, x, y, width, height, pixels, format);
    // After a failed read the format is still 0, so its pixel size is not asked for.
    const int bpp = read ? GetBytesPerPixel(format) : 0;
    // Checked in 64 bits before the first write, so pixels are copied only if the whole rectangle
    // lies inside the image.
    const bool fits = image.data && destX >= 0 && destY >= 0 && (int64_t)destX + width <= image.width &&
                      (int64_t)destY + height <= image.height;
    if (read && fits)
    {
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
            {
                uint8_t rgba[4];
                ToRGBA32(format, pixels.data() + ((size_t)row * width + col) * bpp, rgba);
                uint8_t* out = image.GetRowPtr(destY + row) + (size_t)(destX + col) * GetBytesPerPixel(image.format);
                if (image.format == kTexFormatRGBA32)
                    memcpy(out, rgba, 4);
                else if (image.format == kTexFormatARGB32)
                {
                    // ARGB32 is stored with alpha in the first byte, followed by red, green and
                    // blue.
                    out[0] = rgba[3];
                    memcpy(out + 1, rgba, 3);
                }
                else if (image.format == kTexFormatBGRA32)
                {
                    out[0] = rgba[2];
                    out[1] = rgba[1];
                    out[2] = rgba[0];
                    out[3] = rgba[3];
                }
                else if (image.format == kTexFormatRGB24)
                    memcpy(out, rgba, 3);
                else
                    read = false;
            }
    }
    AfterReadback(*this);
    if (!read || !fits)
        ErrorString("Metal: read back failed: the target has no texture, or the rectangle or the image format does "
                    "not fit");
    return read && fits;
}

// Copies part of the current colour target into a render texture, on the GPU when the pixel
// formats match and through the CPU when they differ. It needs an open pass and a destination with
// a texture, and otherwise does nothing. Either way the pass is closed afterwards and has to be
// opened again for the next draw.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                           int height)
{
    MetalDeviceState& s = GetMetalDeviceState();
    RenderSurfaceMetal* destination = static_cast<RenderSurfaceMetal*>(color);
    RenderSurfaceMetal* target = static_cast<RenderSurfaceMetal*>(s.activeTargets.color[0]);
    if (s.passState != kMetalPassOpen || !destination || !target || !destination->texture)
        return;
    mtl::Ref<mtl::Texture> source = target->secondTexture ? target->secondTexture : target->texture;
    KeepContentsOfActiveTargets();
    if (source && source->pixelFormat() == destination->texture->pixelFormat())
    {
        // A command buffer can have only one open encoder, so the render encoder ends before the
        // blit encoder starts.
        s.renderEncoder->endEncoding();
        s.renderEncoder.Reset();
        mtl::Ref<mtl::BlitCommandEncoder> blit = s.commandBuffer->blitCommandEncoder();
        mtl::Origin origin;
        origin.x = (uint64_t)x;
        origin.y = (uint64_t)y;
        mtl::Size size;
        size.width = (uint64_t)width;
        size.height = (uint64_t)height;
        size.depth = 1;
        // The copy is encoded into the same command buffer, behind the draws it has to capture, so
        // there is no commit or wait on this path.
        blit->copyFromTexture(source, 0, 0, origin, size, destination->texture, 0, 0, mtl::Origin());
        blit->endEncoding();
    }
    else
    {
        std::vector<uint8_t> pixels;
        int format = 0;
        if (MetalReadbackSurface(target, x, y, width, height, pixels, format))
        {
            // Into a half-float RGBA image, the one format every grab destination can take.
            const int bpp = GetBytesPerPixel(format);
            // Four halves make 8 bytes per pixel, which is where the factor 8 in the row and image
            // sizes below comes from: a width of 64 gives 512 bytes per row.
            std::vector<uint16_t> half((size_t)width * height * 4);
            for (size_t i = 0; i < (size_t)width * (size_t)height; ++i)
            {
                uint8_t rgba[4];
                ToRGBA32(format, pixels.data() + i * bpp, rgba);
                // The values have been through 8 bits, so 255 becomes 1.0 and anything brighter in
                // the source was clamped to that.
                for (int c = 0; c < 4; ++c)
                    half[i * 4 + c] = FloatToHalf(rgba[c] / 255.0f);
            }
            destination->texture->replaceRegion(mtl::MakeRegion(0, 0, 0, (uint64_t)width, (uint64_t)height, 1), 0, 0,
                                                half.data(), (uint64_t)width * 8, (uint64_t)width * height * 8);
        }
        // The readback committed the old command buffer whether or not it succeeded, so this
        // stands outside the test.
        s.commandBuffer = s.commandQueue->commandBuffer();
    }
    // Both paths ended the render encoder, so its bindings are gone and the cached state must not
    // be trusted for the next pass.
    s.passState = kMetalPassTargetsSet;
    InvalidateState();
}
