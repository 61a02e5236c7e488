// Writes the seed corpora of the serialization fuzz targets with the engine's own writers
// (StreamWrite, GenerateTypeTree, the blob writer), and the inputs that once crashed them.
// usage: fuzz_serialize_seeds <folder>   (writes <folder>/corpus/<target>/ and <folder>/crashes/<target>/)
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"

uint64_t g_FuzzInputSize = UINT64_MAX;

namespace
{
typedef std::vector<uint8_t> File;

std::string g_Root;

void Put(const std::string& folder, const std::string& name, const File& bytes)
{
    const std::string base = g_Root + "/" + folder.substr(0, folder.find('/'));
    mkdir(base.c_str(), 0755);
    const std::string directory = g_Root + "/" + folder;
    mkdir(directory.c_str(), 0755);
    const std::string path = directory + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    VELTO_FUZZ_CHECK(file != nullptr, "cannot write a seed");
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void Append(File& file, const void* bytes, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    file.insert(file.end(), p, p + size);
}

void AppendU32(File& file, uint32_t value, bool bigEndian)
{
    if (bigEndian)
        value = __builtin_bswap32(value);
    Append(file, &value, 4);
}

void AppendU16(File& file, uint16_t value) { Append(file, &value, 2); }

void AppendBlob(File& file, const TypeTree& tree, bool bigEndian)
{
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    tree.WriteBlob(blob, bigEndian);
    Append(file, blob.data(), blob.size());
}

// The recursive form of format versions before 10 and of 11, node by node.
uint32_t AppendRecursive(File& file, const TypeTree& tree, uint32_t node, int32_t formatVersion, bool bigEndian)
{
    const TypeTreeIterator it(&tree, node);
    const TypeTreeNode& n = it.GetNode();
    Append(file, it.Type(), std::strlen(it.Type()) + 1);
    Append(file, it.Name(), std::strlen(it.Name()) + 1);
    AppendU32(file, uint32_t(n.m_ByteSize), bigEndian);
    if (formatVersion == 2)
        AppendU32(file, 0, bigEndian);
    if (formatVersion != 3)
        AppendU32(file, uint32_t(n.m_Index), bigEndian);
    AppendU32(file, n.m_IsArray, bigEndian);
    AppendU32(file, n.m_Version, bigEndian);
    if (formatVersion != 3)
        AppendU32(file, n.m_MetaFlag, bigEndian);
    std::vector<uint32_t> children;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        children.push_back(child.GetIndex());
    AppendU32(file, uint32_t(children.size()), bigEndian);
    for (uint32_t child : children)
        AppendRecursive(file, tree, child, formatVersion, bigEndian);
    return 0;
}

// One object of each fuzz class, and the seeds of the three targets that read them.
template<class T>
void WriteObjectSeeds(T& object, int wanted, const char* name)
{
    TypeTree tree;
    GenerateTree(object, tree);
    const Bytes little = WriteToBytes(object);
    const Bytes big = SwappedCopy(tree, little);
    for (int bigEndian = 0; bigEndian < 2; ++bigEndian)
    {
        const Bytes& data = bigEndian ? big : little;
        const std::string suffix = std::string(name) + (bigEndian ? "-big" : "-little");
        // Stream read: small blocks on the big-endian copy, so reads cross block edges.
        File stream{uint8_t(bigEndian | (wanted << 1) | (bigEndian ? 1 << 3 : 0))};
        Append(stream, data.data(), data.size());
        Put("corpus/streamread", suffix, stream);

        File converting{uint8_t(bigEndian | (wanted << 1) | (bigEndian ? 2 << 3 : 0))};
        AppendBlob(converting, tree, bigEndian);
        Append(converting, data.data(), data.size());
        Put("corpus/convertingread", suffix, converting);
        // The same stored object read as the next class: fields missing, renamed and converted.
        File other = converting;
        other[0] = uint8_t(bigEndian | (((wanted + 1) & 3) << 1));
        Put("corpus/convertingread", suffix + "-as-other", other);

        // Type trees: mode bits 1-3 pick the format version (15, 12, 10, 2, 3, 9, 11, 5); the
        // object's data follows, read through the tree from a serialized file.
        File blob{uint8_t(bigEndian)};
        AppendBlob(blob, tree, bigEndian);
        Append(blob, data.data(), data.size());
        Put("corpus/typetree", suffix + "-v15", blob);
        const int32_t versions[2] = {9, 3};
        const int modes[2] = {5, 4};
        File recursive{uint8_t(bigEndian | (modes[bigEndian] << 1))};
        AppendRecursive(recursive, tree, 0, versions[bigEndian], bigEndian);
        Append(recursive, data.data(), data.size());
        Put("corpus/typetree", suffix + "-v" + std::to_string(versions[bigEndian]), recursive);
    }
}

// A tree node appended under parent with the given strings and sizes.
uint32_t AddNode(TypeTree& tree, uint32_t parent, const char* type, const char* name, int32_t byteSize,
                 bool isArray = false)
{
    const uint32_t node = tree.AddChildNode(TypeTreeIterator(&tree, parent)).GetIndex();
    tree.SetTypeString(node, type);
    tree.SetNameString(node, name);
    tree.GetNode(node).m_ByteSize = byteSize;
    tree.GetNode(node).m_IsArray = isArray;
    return node;
}

// Header of a cached-reader program: mode, window start and size, data length, then the data.
File ReaderProgram(uint8_t mode, uint16_t start, uint16_t size, const File& data)
{
    File file{mode};
    AppendU16(file, start);
    AppendU16(file, size);
    AppendU16(file, uint16_t(data.size()));
    Append(file, data.data(), data.size());
    return file;
}

File Counting(size_t count)
{
    File data;
    for (size_t i = 0; i < count; ++i)
        data.push_back(uint8_t(i * 7 + 1));
    return data;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_serialize_seeds <folder>\n");
        return 2;
    }
    g_Root = argv[1];
    mkdir(g_Root.c_str(), 0755);
    GetMemoryManager().ThreadInitialize(0);

    FuzzRecord record;
    record.a = -5;
    record.b = 1.25f;
    record.c = "text";
    record.d.push_back(3);
    record.d.push_back(4);
    record.e = Vector3f(1, 2, 3);
    record.f = {"one", "three"};
    record.g = 200;
    WriteObjectSeeds(record, 0, "record");

    FuzzImage image;
    image.width = 3;
    image.pixels = {10, 11, 12, 13, 14};
    image.height = 4;
    WriteObjectSeeds(image, 1, "image");

    FuzzNested nested;
    nested.points.resize(2);
    nested.points[0].x = 1;
    nested.points[0].y = 2;
    nested.points[0].label = "p";
    nested.points[1].x = -3;
    nested.points[1].y = uint64_t(1) << 40;
    nested.points[1].label = "second";
    nested.bytes.push_back(1);
    nested.bytes.push_back(2);
    nested.bytes.push_back(3);
    nested.ratio = 0.5;
    nested.resource.m_Source = "archive:/res";
    nested.resource.m_Offset = 16;
    nested.resource.m_Size = 32;
    nested.grid = {{1, 2}, {3}};
    WriteObjectSeeds(nested, 2, "nested");

    FuzzWords words;
    words.words = {"alpha", "be"};
    words.last = 7;
    WriteObjectSeeds(words, 3, "words");

    // Cached reader programs (opcodes: 0-3 reads of 1, 2, 4, 8 bytes, 4 and 5 bulk reads, 6-9
    // reads at a position, 10 SetPosition, 11 Skip, 12 Align4).
    {
        File p = ReaderProgram(0, 0, 40, Counting(40));
        const uint8_t ops[] = {2, 3, 4, 5, 7, 30, 0, 10, 4, 0, 11, 8, 0, 12, 0, 12, 1, 9, 32, 0, 3, 3};
        Append(p, ops, sizeof(ops));
        Put("corpus/cachedreader", "reads-and-moves", p);
    }
    {
        // A window inside the stream, small blocks; reads run over its end.
        File p = ReaderProgram(1, 5, 20, Counting(64));
        const uint8_t ops[] = {3, 3, 2, 1, 12, 6, 4, 0, 8, 24, 0, 0};
        Append(p, ops, sizeof(ops));
        Put("corpus/cachedreader", "window-end", p);
    }
    {
        // One big block, a window to the end of all positions, a bulk read over whole blocks.
        File p = ReaderProgram(3, 0, 0xFFFF, Counting(200));
        const uint8_t ops[] = {5, 150, 0, 11, 0xF0, 0xFF, 2, 10, 190, 0, 3, 3};
        Append(p, ops, sizeof(ops));
        Put("corpus/cachedreader", "one-block", p);
    }
    {
        File p = ReaderProgram(2, 0, 0xFFFF, Counting(300));
        const uint8_t ops[] = {5, 0x2B, 0x01, 0, 11, 0x10, 0, 3};
        Append(p, ops, sizeof(ops));
        Put("corpus/cachedreader", "across-blocks", p);
    }

    // Inputs that once crashed the readers.
    {
        // An array of elements of byte size -1 without children and a stored count of 2^32-1:
        // each element adds nothing, so skipping it ran for hours (mode 0, blob, data).
        const char* hex = "0004000000010000000100000000000000000000"
                          "00ffffffff0000000000000000010001010000000000000000ffffffff000000000000000001000200"
                          "0000000000000000040000000000000000000000010002000000000000000000ffffffff0000000000"
                          "00000000ffffffff";
        File file;
        for (const char* h = hex; h[0] && h[1]; h += 2)
            file.push_back(uint8_t(std::stoi(std::string(h, 2), nullptr, 16)));
        VELTO_FUZZ_CHECK(file.size() == 110, "the hang input is 110 bytes");
        Put("crashes/convertingread", "element-without-size", file);
        Put("crashes/typetree", "element-without-size", file);
    }
    {
        // A sibling of byte size -4 put the next field at 2^64-4, where the array count was read
        // from before the block.
        TypeTree tree;
        tree.SetTypeString(0, "Words");
        tree.SetNameString(0, "Base");
        tree.GetNode(0).m_ByteSize = -1;
        AddNode(tree, 0, "int", "pad", -4);
        const uint32_t list = AddNode(tree, 0, "vector", "list", -1);
        const uint32_t array = AddNode(tree, list, "Array", "Array", -1, true);
        AddNode(tree, array, "int", "size", 4);
        AddNode(tree, array, "int", "data", 4);
        File file{uint8_t(0x20 | (3 << 1))};
        AppendBlob(file, tree, false);
        const File data = Counting(8);
        Append(file, data.data(), data.size());
        Put("crashes/convertingread", "negative-sibling-size", file);
        file[0] = 0;
        Put("crashes/typetree", "negative-sibling-size", file);
    }
    {
        // A typeless count of 2^31-16 in 16 bytes, handed on unchecked.
        File file{uint8_t(1 << 1)};
        const int32_t width = 3, count = 0x7FFFFFF0;
        Append(file, &width, 4);
        Append(file, &count, 4);
        const File data = Counting(8);
        Append(file, data.data(), data.size());
        Put("crashes/streamread", "typeless-count", file);
    }
    {
        // A 4-byte read at 2^64-4: the bounds check wrapped and read before the block.
        File p = ReaderProgram(4, 0, 32, Counting(32));
        const uint8_t ops[] = {8, 0xFC, 0xFF};
        Append(p, ops, sizeof(ops));
        Put("crashes/cachedreader", "read-at-wrap", p);
    }
    {
        // Skipping back on an empty window left the cursor before the block.
        File p = ReaderProgram(4, 0, 0, Counting(16));
        const uint8_t ops[] = {11, 0xFC, 0xFF, 2};
        Append(p, ops, sizeof(ops));
        Put("crashes/cachedreader", "skip-back-empty-window", p);
    }
    std::printf("seeds written to %s\n", g_Root.c_str());
    return 0;
}
