// Writes the gidatafiles seed corpus: one whole file of each kind, with every block filled.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitData.h"

namespace
{
void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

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
            blocks[i].assign(4 + 4 * i, uint8_t(0x10 * kind + i));
            object.blocks[i] = { blocks[i].data(), int32_t(blocks[i].size()), uint16_t(i), 5 };
        }
        std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
        GIKit::WriteDataObject(object, bytes.data());
        Save(folder + "/" + names[kind], bytes);
    }
    Save(folder + "/visibility.vis", Words({8, 0x01020304, 0x05060708}));
    Save(folder + "/normals.rnt", Words({2, 2, 1, 2, 3, 4}));
    Save(folder + "/charts.ecm", Words({2, 1, 0, 1}));
    Save(folder + "/empty.ecm", Words({0, 3}));
    return 0;
}
