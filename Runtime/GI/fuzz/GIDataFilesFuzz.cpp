// Arbitrary bytes as one whole GI data file of every kind, read through the geo stream: each
// reader either gives a whole object or nothing, and frees all it took.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitSolver.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/fuzz/MemoryFileFuzzSetup.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/VeltoGeoStream.h"

namespace
{
// Counts what the readers hold, so a leak or a double free stops the run.
struct CountingAllocator : GIKit::IAllocator
{
    // Blocks held right now, not bytes: up by one for a non-null allocation, down by one for a
    // non-null free. Zero means that as many blocks came back as were handed out.
    int64_t live = 0;
    void* Allocate(size_t size, size_t) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to 16: 20 becomes 32, and 32 stays 32.
        void* p = aligned_alloc(16, (size + 15) & ~size_t(15));
        live += p != nullptr;
        return p;
    }
    void Free(void* pointer) override
    {
        live -= pointer != nullptr;
        free(pointer);
    }
};

// Aborts rather than returning an error, so the fuzzer keeps the input that broke the rule as a
// crash.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "gidatafiles: %s\n", what);
        abort();
    }
}

}  // namespace

// Runs the same bytes through seven readers in turn. Kinds below kDataKindCount are kit objects,
// which are also used the way the runtime uses them; 4 is visibility, 5 a normal texture and 6
// chart data. A refused file is a normal outcome; what must hold is that an accepted object fits
// in its file and that the allocator's count is back to zero afterwards.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileSystem* memory = MountFuzzMemoryFileSystem();
    static CountingAllocator counting;
    // Installed before the first reader runs and removed after the last, so a block is taken and
    // given back through the same allocator.
    GIKit::InstallAllocator(&counting);
    memory->CreateFileWithData("mem:/gi/data", const_cast<uint8_t*>(data), size, false);
    for (int kind = 0; kind < 7; ++kind)
    {
        // Opened anew for each kind, so a reader starts at the first byte whatever the one before
        // it consumed.
        FileAccessor file;
        if (!file.Open("mem:/gi/data", FileOpenMode::Read))
            break;
        VeltoGeoStream stream(file);
        if (kind < GIKit::kDataKindCount)
        {
            GIKit::DataObject* object = GIKit::ReadDataObject(stream, GIKit::DataKind(kind), 0xFFFFFFFF);
            if (object)
            {
                Check(stream.GetPosition() <= size, "read past the end");
                // With a null buffer the writer gives the byte count alone. An object that would
                // write out larger than its input claims block bytes the file did not hold.
                Check(GIKit::WriteDataObject(*object, nullptr) <= size, "object larger than its file");
                GetGIPlatformTag(object);
                // What the GI runtime reads out of the blocks.
                if (kind == GIKit::kInputWorkspaceKind)
                {
                    auto* workspace = static_cast<GIKit::InputWorkspace*>(object);
                    GIKit::InputWorkspaceDebugPoint point;
                    // Counted once here and compared below with what SystemGeometry reads, so two
                    // separate readings of the same block have to agree.
                    const int points = GIKit::GetNumberOfPointsInInputWorkspace(workspace);
                    // Starts one before the first point and runs to one past the last, so the
                    // bounds checks are exercised too: two points ask for -1, 0, 1 and 2. The cap
                    // of 64 keeps a large count from slowing the run.
                    for (int i = -1; i <= points && i < 64; ++i)
                        GIKit::GetInputWorkspaceDebugPoint(workspace, i, &point);
                    GIKit::SystemGeometry geometry;
                    geometry.Read(nullptr, workspace, 0, 0);
                    Check(geometry.inputPoints.size() == size_t(points), "every input point read");
                }
                else if (kind == GIKit::kTextureAlbedoWorkspaceKind)
                {
                    auto* albedo = static_cast<GIKit::TextureAlbedoWorkspaceMaterialData*>(object);
                    GIKit::CalcMaterialGuidsLookupWorkspaceSize(albedo);
                    // Four bytes for each of 8 x 8 texels; the size must agree with the 8, 8
                    // passed to the update below.
                    uint8_t image[8 * 8 * 4];
                    const uint8_t rgba[4] = { 1, 2, 3, 4 };
                    Hash128 first;
                    // 20 is the four bytes skipped plus the 16 copied. Taking the hash from the
                    // block asks the update about a value the file really holds; with a shorter
                    // block the default hash is used instead.
                    if (albedo->blocks[0].data && albedo->blocks[0].length >= 20)
                        std::memcpy(&first, static_cast<uint8_t*>(albedo->blocks[0].data) + 4, 16);
                    GIKit::UpdateMaterialInAlbedoTextures(albedo, first, rgba, image, 8, 8);
                }
                else if (kind == GIKit::kRadSystemCoreKind)
                {
                    auto* core = static_cast<GIKit::RadSystemCore*>(object);
                    int32_t w = 0, h = 0;
                    GIKit::GetTextureAlbedoSize(core, &w, &h);
                    // The system lit as the solver lights it: its texels, their areas, the light
                    // and the off-surface fill.
                    GIKit::GetCoreOutputSize(core, &w, &h);
                    GIKit::SystemGeometry geometry;
                    geometry.Read(core, nullptr, w, h);
                    const size_t texels = geometry.texels.size();
                    // The product is taken in size_t, so large sides do not overflow an int. A
                    // core without texels is allowed, but a partly filled output is not: a 3 x 3
                    // output needs nine.
                    Check(texels == 0 || texels == size_t(w) * size_t(h), "texels fill the output");
                    Check(texels * sizeof(GIKit::SurfacePoint) <= size, "texels larger than their file");
                    GIKit::InputLight light;
                    light.type = 1;
                    light.range = 4;
                    // Three floats a texel, so texel t owns t * 3 to t * 3 + 2; nine texels take
                    // 27.
                    std::vector<float> lit(texels * 3, 0.0f);
                    for (size_t t = 0; t < texels; ++t)
                        GIKit::AddDirectIrradiance(&light, 1, geometry.texels[t].position, geometry.texels[t].normal,
                                                   &lit[t * 3]);
                    GIKit::FillTexelsOffSurface(geometry.texels, w, h, lit);
                }
            }
            GIKit::DeleteDataObject(object);
        }
        else if (kind == 4)
        {
            GIVisibilityData* vis = ReadPrecomputedVisibilityData(stream);
            // Widened to 64 bits before the four header bytes are added: in 32 bits a length of
            // 0xFFFFFFFF would wrap to 3 and pass.
            Check(!vis || uint64_t(vis->length) + 4 <= size, "visibility larger than its file");
            DestroyPrecomputedVisibilityData(vis);
        }
        else if (kind == 5)
        {
            RadiosityNormalTexture* rnt = ReadRadiosityNormalTexture(stream);
            // Eight header bytes and four a texel, in 64 bits so the product does not wrap early:
            // 2 x 2 needs 24 bytes.
            Check(!rnt || uint64_t(rnt->width) * uint64_t(rnt->height) * 4 + 8 <= size, "texture larger than its file");
            DestroyRadiosityNormalTexture(rnt);
        }
        else
        {
            // Unlike the other readers, this one fills a record made by the caller, so the record
            // is destroyed here whether or not the read succeeded.
            GIEcmData* ecm = CreateGIEcmData(0, 0);
            ReadGIEcmData(stream, *ecm);
            DestroyGIEcmData(ecm);
        }
        file.Close();
        // Checked after each kind rather than once at the end, so a leak stops the run before the
        // next reader can add to the count.
        Check(counting.live == 0, "reader kept memory");
    }
    GIKit::UninstallAllocator();
    // Leaves an empty file at the path, so it no longer stands for this input's bytes once the
    // fuzzer takes its buffer back.
    memory->CreateFileWithData("mem:/gi/data", nullptr, 0, false);
    return 0;
}
