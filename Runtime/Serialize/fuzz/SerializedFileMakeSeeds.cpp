// Writes the seed corpus of the serialized-file fuzz target with the Tools writer: every format
// version, both byte orders, with and without type trees, a converted layout, old script
// references and the patched classes.
// usage: fuzz_serializedfile_seeds <folder>   (writes <folder>/corpus/serializedfile/)
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

namespace
{
std::string g_Folder;
// Counts the seeds that could not be written. One failure does not stop the run: the remaining
// seeds are still tried, and main turns a count above zero into exit code 1.
int g_Failures = 0;

void Save(const std::string& name, const SerializedFileWriter& writer)
{
    if (!writer.WriteToFile(g_Folder + "/" + name))
    {
        std::fprintf(stderr, "could not write seed %s\n", name.c_str());
        ++g_Failures;
    }
}

// Links the objects into a chain and adds them under the local identifiers 1, 2, 3 and so on. The
// work takes three passes, because a reference can only be made once the next object has its
// instance ID, and an object must hold its reference before the writer gets it.
void AddObjects(SerializedFileWriter& writer, std::vector<WriterTestObject>& objects)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        FillWriterTestObject(objects[i], int32_t(i) + 1);
        // Three objects get the instance IDs -100, -102 and -104.
        objects[i].SetInstanceIDForRegistration(-100 - 2 * int32_t(i));
    }
    // The last object has no successor and keeps the reference it had. Writing the bound as i + 1
    // also keeps an empty vector from wrapping size() - 1 around.
    for (size_t i = 0; i + 1 < objects.size(); ++i)
        objects[i].m_Reference = PPtr<Object>(objects[i + 1].GetInstanceID());
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(int64_t(i) + 1, objects[i]);
}

// Serves only to describe a layout: main generates a type tree from it, while the stored bytes
// come from a separate word array. A change to the fields or their order must be repeated there.
struct ScriptFields
{
    VELTO_DECLARE_SERIALIZE(MonoBehaviour)
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 0;
    PPtr<Object> m_Script;
};

template<class TransferFunction>
void ScriptFields::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GameObject, "m_GameObject");
    // The flag is one byte, and the alignment pads it to four, so it fills one whole word of the
    // array in main.
    transfer.Transfer(m_Enabled, "m_Enabled", AlignAfter);
    transfer.Transfer(m_Script, "m_Script");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_serializedfile_seeds <folder>\n");
        return 2;
    }
    GetMemoryManager().ThreadInitialize(0);
    RegisterWriterTestClasses();
    const std::string corpus = std::string(argv[1]) + "/corpus";
    mkdir(corpus.c_str(), 0755);
    g_Folder = corpus + "/serializedfile";
    // mkdir makes one level at a time, so the corpus folder comes first, and the folder given as
    // argument must already exist. The results are not checked: a folder left from an earlier run
    // is fine, and one that could not be made shows up as failed saves.
    mkdir(g_Folder.c_str(), 0755);

    struct Variant
    {
        uint32_t version;
        bool bigEndian;
        bool typeTrees;
    };
    // Versions 9 to 15 each appear little-endian with trees; the rest add big-endian files and
    // files without trees for some versions.
    const Variant variants[] = {
        {9, false, true},  {10, false, true}, {11, false, true}, {12, false, true}, {13, false, true},
        {14, false, true}, {15, false, true}, {9, true, true},   {11, true, true},  {15, true, true},
        {10, false, false}, {14, true, false}, {15, false, false},
    };
    for (const Variant& variant : variants)
    {
        SerializedFileWriteOptions options;
        options.formatVersion = variant.version;
        options.bigEndian = variant.bigEndian;
        options.typeTrees = variant.typeTrees;
        SerializedFileWriter writer(options);
        std::vector<WriterTestObject> objects(3);
        AddObjects(writer, objects);
        writer.AddExternalReference({"sharedassets0.assets", 0, VeltoGUID(1, 2, 3, 4)});
        if (variant.version >= 11)
            writer.AddScriptType({1, 12000});
        // The name is built from all three fields, for example "v14-big-plain", so two variants
        // that differ in any of them get separate files.
        Save("v" + std::to_string(variant.version) + (variant.bigEndian ? "-big" : "-little") +
                 (variant.typeTrees ? "-trees" : "-plain"),
             writer);
    }

    {
        // Stored under the later class: the converting read over the older layout.
        SerializedFileWriter writer;
        WriterTestObject old;
        FillWriterTestObject(old, 9);
        writer.AddObjectAs(1, old, WriterTestObjectV2::kClassID);
        // The same object also goes in under its own class, so one file holds one layout under two
        // classes.
        writer.AddObject(2, old);
        Save("v15-converted", writer);
    }
    {
        // Version 10 takes script references out of the behaviours' data.
        ScriptFields fields;
        TypeTree tree;
        GenerateTypeTree generate(tree, 0);
        generate.Transfer(fields, "Base");
        // Seven words, 28 bytes, in the order of ScriptFields: a reference takes a 32-bit file
        // index and a 64-bit identifier. So 0, 0, 0 is an empty m_GameObject, 1 is m_Enabled with
        // its padding, and 1, 12000, 0 is m_Script: file 1, identifier 12000, low word first.
        const int32_t words[7] = {0, 0, 0, 1, 1, 12000, 0};
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(words);
        const std::vector<uint8_t> data(raw, raw + sizeof(words));
        SerializedFileWriteOptions options;
        options.formatVersion = 10;
        SerializedFileWriter writer(options);
        writer.AddRawObject(1, 114, 114, data, &tree);
        writer.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
        Save("v10-script", writer);
    }
    {
        // Classes the reader patches, and script behaviours of the built-in resources.
        SerializedFileWriteOptions options;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        const std::vector<uint8_t> four(4, 0);
        writer.AddRawObject(1, 241, 241, four, nullptr);
        writer.AddRawObject(2, 1012, 1012, four, nullptr);
        // The two behaviours share class 114 but have their own negative type IDs. Their last
        // arguments, 0 and 1, match the order in which the script types are added below.
        writer.AddRawObject(3, -1, 114, four, nullptr, 0);
        writer.AddRawObject(4, -2, 114, four, nullptr, 1);
        // Only type -2 gets a script identifier, so the file holds a behaviour with one and a
        // behaviour without.
        writer.SetScriptIdentifier(-2, Hash128(5, 6));
        writer.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
        writer.AddExternalReference({"other", 0, VeltoGUID(0, 0, 14, 0)});
        writer.AddScriptType({1, 12000});
        writer.AddScriptType({2, 12000});
        Save("v15-patches", writer);
    }
    return g_Failures == 0 ? 0 : 1;
}
