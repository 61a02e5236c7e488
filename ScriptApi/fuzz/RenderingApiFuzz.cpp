// Fuzz target of the arrays and counts scripts hand to the rendering API. Byte 0 picks a section
// (kSections); the mesh section reads a list of operations on one script-made mesh: the channel
// setters with arrays of any length, triangles and sub-mesh triangles with any indices, the
// sub-mesh count, Clear, the recalculations, the readers, and the native index setter with every
// topology. Each refused call must leave the mesh as it was: never more than 65535 vertices, and
// no stored index at or above the vertex count.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <algorithm>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "ScriptApi/Mesh/Mesh.h"
#include "ScriptApi/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
namespace VE = VeltoEngine;

// The operations' input: bytes taken in order, zeros once it is used up.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Count()
    {
        // Up to 70000: past the vertex limit, and far past any index count of the seeds.
        const uint32_t low = Byte();
        const uint32_t high = Byte();
        const uint32_t top = Byte() & 1;
        const uint32_t count = low | (high << 8) | (top << 16);
        return count > 70000 ? 70000 : count;
    }
    // Element bytes: the remaining input repeated, so long arrays cost short inputs.
    void Fill(void* out, size_t bytes)
    {
        uint8_t* o = static_cast<uint8_t*>(out);
        const size_t left = size > at ? size - at : 0;
        for (size_t i = 0; i < bytes; ++i)
            o[i] = left ? data[at + i % left] : 0;
        at += bytes < left ? bytes : left;
    }
};

template<class T>
Ref<System::Array<T>> MakeArray(Reader& in, bool nullAllowed)
{
    const uint32_t count = in.Count();
    if (nullAllowed && count == 0 && (in.Byte() & 1))
        return nullptr;
    Ref<System::Array<T>> array = System::Array<T>::New(count);
    in.Fill(array->Elements(), size_t(count) * sizeof(T));
    return array;
}

// Small indices hit the vertex range; a flag byte lets them run wild.
Ref<System::Array<int32_t>> MakeIndices(Reader& in)
{
    Ref<System::Array<int32_t>> array = MakeArray<int32_t>(in, true);
    if (array && !(in.Byte() & 1))
        for (uint64_t i = 0; i < array->m_Length; ++i)
            array->Elements()[i] = int32_t(uint32_t(array->Elements()[i]) % 64);
    return array;
}

void CheckMesh(const ::Mesh& mesh)
{
    const uint32_t vertices = mesh.GetVertexCount();
    VELTO_FUZZ_CHECK(vertices <= 65535, "a mesh never holds more than 65535 vertices");
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    const uint16_t* indices = shared.GetIndices();
    for (uint32_t i = 0, n = shared.GetIndexCount(); i < n; ++i)
        VELTO_FUZZ_CHECK(indices[i] < vertices, "every stored index is below the vertex count");
}

void MeshOps(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    Ref<VE::Mesh> mesh = ManagedNew<VE::Mesh>();
    ::Mesh* native = static_cast<::Mesh*>(GetCachedNativePointer(mesh.Get()));
    VELTO_FUZZ_CHECK(native != nullptr, "the script mesh has its native twin");
    for (int step = 0; step < 64 && !in.Done(); ++step)
    {
        const uint32_t before = native->GetVertexCount();
        switch (in.Byte() % 15)
        {
        case 0:
        {
            Ref<System::Array<VE::Vector3>> values = MakeArray<VE::Vector3>(in, true);
            mesh->set_vertices(values);
            if (values && values->m_Length > 65535)
                VELTO_FUZZ_CHECK(native->GetVertexCount() == before, "a refused vertex array keeps the old vertices");
            break;
        }
        case 1: mesh->set_normals(MakeArray<VE::Vector3>(in, true)); break;
        case 2: mesh->set_tangents(MakeArray<VE::Vector4>(in, true)); break;
        case 3: mesh->set_uv(MakeArray<VE::Vector2>(in, true)); break;
        case 4: mesh->set_uv2(MakeArray<VE::Vector2>(in, true)); break;
        case 5: mesh->set_colors(MakeArray<VE::Color>(in, true)); break;
        case 6: mesh->set_triangles(MakeIndices(in)); break;
        case 7:
        {
            Ref<System::Array<int32_t>> indices = MakeIndices(in);
            mesh->SetTriangles(indices, int32_t(int8_t(in.Byte())));
            break;
        }
        case 8: mesh->set_subMeshCount(int32_t(int8_t(in.Byte()))); break;
        case 9: mesh->Clear((in.Byte() & 1) != 0); break;
        case 10: mesh->RecalculateNormals(); break;
        case 11: mesh->RecalculateBounds(); break;
        case 12:
        {
            // The index setter every topology goes through.
            Ref<System::Array<int32_t>> indices = MakeIndices(in);
            const int topology = int(in.Byte() % 7) - 1;
            const int subMesh = int(in.Byte() % 4);
            const uint32_t count = indices ? uint32_t(indices->m_Length) : 0;
            native->SetTriangles(indices ? indices->Elements() : nullptr, count, subMesh, topology);
            break;
        }
        case 13:
        {
            Ref<System::Array<VE::Vector3>> vertices = mesh->get_vertices();
            VELTO_FUZZ_CHECK(vertices->m_Length == 0 || vertices->m_Length == native->GetVertexCount(),
                             "vertices read back at the vertex count");
            mesh->get_normals();
            mesh->get_uv();
            break;
        }
        default:
        {
            Ref<System::Array<int32_t>> triangles = mesh->get_triangles();
            for (uint64_t i = 0; i < triangles->m_Length; ++i)
                VELTO_FUZZ_CHECK(uint32_t(triangles->Elements()[i]) < native->GetVertexCount(),
                                 "triangles read back inside the vertices");
            break;
        }
        }
        CheckMesh(*native);
    }
    DestroyObjectWithRules(native, true);
}

// The texture section: one small script texture of a format from the list, then block writes
// and reads with any rectangle, mip and array length, single pixels, bilinear reads and Apply.
// A refused block write leaves the pixels as they were, and a read returns exactly w x h colours
// for a positive block no larger than the texture.
void TextureOps(const uint8_t* data, size_t size)
{
    static const VE::TextureFormat kFormats[] = {VE::TextureFormat::Alpha8, VE::TextureFormat::RGB24, VE::TextureFormat::RGBA32,
                                                 VE::TextureFormat::ARGB32, VE::TextureFormat::RGBAFloat, VE::TextureFormat::RGBAHalf,
                                                 VE::TextureFormat::DXT1, VE::TextureFormat::RGB565};
    Reader in{data, size};
    const int width = 1 + in.Byte() % 16, height = 1 + in.Byte() % 16;
    const VE::TextureFormat format = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
    Ref<VE::Texture2D> texture = ManagedNew<VE::Texture2D>(width, height, format, (in.Byte() & 1) != 0);
    ::Texture2D* native = static_cast<::Texture2D*>(GetCachedNativePointer(texture.Get()));
    VELTO_FUZZ_CHECK(native != nullptr, "the script texture has its native twin");
    // Rectangle values around the texture's edges, negatives included.
    auto coordinate = [&in] { return int32_t(int8_t(in.Byte())) % 24; };
    for (int step = 0; step < 32 && !in.Done(); ++step)
    {
        switch (in.Byte() % 6)
        {
        case 0:
        {
            const int32_t x = coordinate(), y = coordinate(), w = coordinate(), h = coordinate(), mip = coordinate() % 6;
            Ref<System::Array<VE::Color>> colors = MakeArray<VE::Color>(in, true);
            const SharedTextureData* before = native->GetTextureData();
            const std::vector<uint8_t> pixels(before->GetData(), before->GetData() + before->GetDataSize());
            const int mw = std::max(1, width >> std::max(0, mip)), mh = std::max(1, height >> std::max(0, mip));
            const bool fits = mip >= 0 && w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= mw && y + h <= mh && mip < native->CountMipmaps() &&
                              colors && int64_t(colors->m_Length) >= int64_t(w) * h;
            texture->SetPixels(x, y, w, h, colors, mip);
            const SharedTextureData* after = native->GetTextureData();
            if (!fits)
                VELTO_FUZZ_CHECK(after->GetDataSize() == pixels.size() &&
                                     memcmp(after->GetData(), pixels.data(), pixels.size()) == 0,
                                 "a refused block write keeps the pixels");
            break;
        }
        case 1:
        {
            const int32_t x = coordinate(), y = coordinate(), w = coordinate(), h = coordinate(), mip = coordinate() % 6;
            Ref<System::Array<VE::Color>> colors = texture->GetPixels(x, y, w, h, mip);
            const uint64_t expected = w > 0 && h > 0 ? uint64_t(w) * uint64_t(h) : 0;
            VELTO_FUZZ_CHECK(colors && colors->m_Length == expected, "a read returns exactly w x h colours");
            break;
        }
        case 2:
        {
            VE::Color color;
            in.Fill(&color, sizeof(color));
            texture->SetPixel(coordinate() * 64, coordinate(), color);
            break;
        }
        case 3:
        {
            float uv[2];
            in.Fill(uv, sizeof(uv));
            texture->GetPixelBilinear(uv[0], uv[1]);
            break;
        }
        case 4: texture->Apply((in.Byte() & 1) != 0, false); break;
        default: texture->set_wrapMode(VE::TextureWrapMode(in.Byte() & 1)); break;
        }
    }
    DestroyObjectWithRules(native, true);
}

// Each section reads the input after byte 0.
void (*const kSections[])(const uint8_t*, size_t) = {
    &MeshOps,
    &TextureOps,
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-renderingapi-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t sections = sizeof(kSections) / sizeof(kSections[0]);
    kSections[data[0] % sections](data + 1, size - 1);
    return 0;
}
