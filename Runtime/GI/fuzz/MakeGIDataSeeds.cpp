// Writes the gidatafiles seed corpus: one whole file of each kind, with every block filled, and a
// system's core and workspace holding the surface points the solver reads.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitData.h"

namespace
{
// Builds well-formed inputs in memory and saves them in the folder named on the command line. Kit
// objects are written in two passes: a call with a null buffer gives the size, and a second call
// fills a buffer of that size. An object's blocks are bare pointers into local vectors, so those
// vectors have to outlive both passes. The inputs for the other readers are short enough to be
// spelled out word by word.
void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Copies the words in the machine's own byte order; on a little-endian one, 8 becomes the bytes 8,
// 0, 0, 0.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::copy(reinterpret_cast<const uint8_t*>(words.begin()), reinterpret_cast<const uint8_t*>(words.end()),
              bytes.begin());
    return bytes;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: fuzz_gidata_seeds <corpus folder>\n");
        return 1;
    }
    const std::string folder = argv[1];
    // Indexed by the data kind, so the order here must follow the values of GIKit::DataKind.
    const char* const names[GIKit::kDataKindCount] = { "system.rscneo", "workspace.iwsneo", "probes.rpcneo",
                                                       "albedo.taw" };
    for (int kind = 0; kind < GIKit::kDataKindCount; ++kind)
    {
        const GIKit::DataKindLayout& layout = GIKit::GetDataKindLayout(GIKit::DataKind(kind));
        GIKit::DataObject object{};
        object.kind = GIKit::DataKind(kind);
        std::vector<std::vector<uint8_t>> blocks(layout.blockCount);
        for (int i = 0; i < layout.blockCount; ++i)
        {
            // Length and fill both depend on the position, so no block is empty and blocks of one
            // object differ: block 2 of kind 1 is 12 bytes of 0x12.
            blocks[i].assign(4 + 4 * i, uint8_t(0x10 * kind + i));
            object.blocks[i] = { blocks[i].data(), int32_t(blocks[i].size()), uint16_t(i), 5 };
        }
        std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
        GIKit::WriteDataObject(object, bytes.data());
        Save(folder + "/" + names[kind], bytes);
    }
    // A system whose core places 3 x 3 texels (the middle one on no surface) and whose workspace
    // holds two input points, as the solver reads them.
    std::vector<GIKit::SurfacePoint> texels;
    // Column i % 3 and row i / 3, row by row: texel 5 lies at (2, 1). Texel 4 is the middle one,
    // and its zero normal is what marks it as lying on no surface.
    for (int i = 0; i < 9; ++i)
        texels.push_back({ { float(i % 3), float(i / 3), 0 }, { 0, 0, i == 4 ? 0.0f : -1.0f } });
    const GIKit::SurfacePoint points[2] = { { { 0.5f, 0.5f, 0 }, { 0, 0, -1 } }, { { 1.5f, 1.5f, 0 }, { 0, 0, -1 } } };
    for (int kind : { int(GIKit::kRadSystemCoreKind), int(GIKit::kInputWorkspaceKind) })
    {
        const bool core = kind == GIKit::kRadSystemCoreKind;
        GIKit::DataObject object{};
        object.kind = GIKit::DataKind(kind);
        // The 3, 3 given here must multiply to the nine texels written below, because the fuzz
        // target checks that the texels fill the core's output size.
        if (core)
            GIKit::SetCoreInfo(object, Hash128(1, 2), 8, 3, 3);
        const GIKit::SurfacePoint* first = core ? texels.data() : points;
        const int32_t count = core ? 9 : 2;
        std::vector<uint8_t> block(GIKit::WriteSurfacePointBlock(first, count, nullptr));
        GIKit::WriteSurfacePointBlock(first, count, block.data());
        object.blocks[0] = { block.data(), int32_t(block.size()), 0, 5 };
        std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
        GIKit::WriteDataObject(object, bytes.data());
        Save(folder + (core ? "/lit-system.rscneo" : "/lit-workspace.iwsneo"), bytes);
    }
    // The first word is the byte length of what follows: two words, so 8, and 12 bytes for the
    // whole file.
    Save(folder + "/visibility.vis", Words({8, 0x01020304, 0x05060708}));
    // Width 2 and height 2, then one word for each of the four texels, 24 bytes in all.
    Save(folder + "/normals.rnt", Words({2, 2, 1, 2, 3, 4}));
    Save(folder + "/charts.ecm", Words({2, 1, 0, 1}));
    Save(folder + "/empty.ecm", Words({0, 3}));
    return 0;
}
