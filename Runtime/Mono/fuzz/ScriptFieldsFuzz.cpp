// Fuzz target of stored script fields: a script object with fields of every kind (scalars,
// strings, value types, references, curves, gradients, rect offsets, styles, nested classes,
// arrays and lists of them) read from bytes. Byte 0 picks the read: 0 native stream, 1
// byte-swapped stream, 2 converting read over the class's own tree, 3 converting read over a
// stored tree that the input carries (a uint32 byte count, the tree's blob form, then the data).
// A native read is written again, and what that write reads back must write the same bytes.
// Bit 2 of byte 0 reads a stored skin instead: styles and the custom-style array, which stored
// data may still carry under its former name "customStyles". Built with
// VELTO_SCRIPTFIELD_SEEDS the file is the program that wrote the skin seeds (run once with the
// fuzz folder; committed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptFieldStandInStyles.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"

#define kFuzzImageName "Assembly-CSharp.dll"

namespace fz
{
using System::Array;
using System::Collections::Generic::List;
using namespace VeltoEngine;

struct Inner : ManagedObject
{
    int32_t v = 0;
    Ref<ManagedString> s;
    Ref<Array<float>> fs;
};
struct Value
{
    float x;
    uint8_t b;
};
struct Target : MonoBehaviour {};
struct Script : MonoBehaviour
{
    bool b = false;
    char16_t c = 0;
    int16_t s16 = 0;
    int32_t i = 0;
    int64_t l = 0;
    double d = 0;
    Ref<ManagedString> str;
    Vector3 v{};
    Matrix4x4 m{};
    VeltoEngine::Color32 c32{};
    LayerMask lm{};
    Ref<Target> target;
    Ref<VeltoEngine::AnimationCurve> curve;
    Ref<VeltoEngine::Gradient> grad;
    Ref<VeltoEngine::StandInRectOffset> ro;
    Ref<VeltoEngine::StandInGUIStyle> style;
    Ref<Inner> inner;
    Value value{};
    Ref<Array<uint8_t>> bytes;
    Ref<Array<Ref<ManagedString>>> strings;
    Ref<List<int32_t>> ints;
    Ref<Array<Ref<Inner>>> inners;
    Ref<Array<Value>> values;
    Ref<Array<Ref<VeltoEngine::StandInGUIStyle>>> styles;
    Ref<Array<Ref<Target>>> targets;
    Ref<Array<Bounds>> bounds;
};
// The stored fields of a GUI skin, named as the engine image's skin class is.
struct Skin : MonoBehaviour
{
    Ref<VeltoEngine::StandInGUIStyle> box, button, label;
    Ref<Array<Ref<VeltoEngine::StandInGUIStyle>>> m_CustomStyles;
};

ManagedClassRegistration<Inner> s_Inner(kFuzzImageName, "", "FzInner", [](ManagedClassBuilder<Inner>& c) {
    c.Serializable().Field("v", &Inner::v).Field("s", &Inner::s).Field("fs", &Inner::fs);
});
ManagedValueTypeRegistration<Value> s_Value(kFuzzImageName, "", "FzValue", [](ManagedClassBuilder<Value>& c) {
    c.Serializable().Field("x", &Value::x).Field("b", &Value::b);
});
ManagedClassRegistration<Target, MonoBehaviour> s_Target(kFuzzImageName, "", "FzTarget", nullptr);
ManagedClassRegistration<Script, MonoBehaviour> s_Script(kFuzzImageName, "", "FzScript", [](ManagedClassBuilder<Script>& c) {
    c.Field("b", &Script::b).Field("c", &Script::c).Field("s16", &Script::s16).Field("i", &Script::i)
        .Field("l", &Script::l).Field("d", &Script::d).Field("str", &Script::str).Field("v", &Script::v)
        .Field("m", &Script::m).Field("c32", &Script::c32).Field("lm", &Script::lm).Field("target", &Script::target)
        .Field("curve", &Script::curve).Field("grad", &Script::grad).Field("ro", &Script::ro)
        .Field("style", &Script::style).Field("inner", &Script::inner).Field("value", &Script::value)
        .Field("bytes", &Script::bytes).Field("strings", &Script::strings).Field("ints", &Script::ints)
        .Field("inners", &Script::inners).Field("values", &Script::values).Field("styles", &Script::styles)
        .Field("targets", &Script::targets).Field("bounds", &Script::bounds);
});
ManagedClassRegistration<Skin, MonoBehaviour> s_Skin(kFuzzImageName, "", "GUISkin", [](ManagedClassBuilder<Skin>& c) {
    c.Field("box", &Skin::box).Field("button", &Skin::button).Field("label", &Skin::label)
        .Field("m_CustomStyles", &Skin::m_CustomStyles);
});
} // namespace fz

namespace
{
MonoManager* g_Manager = nullptr;
// Per read class: its own tree and its cached queues, as a loaded script component uses them.
struct ReadClass
{
    ScriptingClassPtr klass = nullptr;
    TypeTree* ownTree = nullptr;
    MonoScriptCache* cache = nullptr;
};
ReadClass g_Classes[2];
TypeTree* g_OwnTree = nullptr;
MonoScriptCache* g_Cache = nullptr;

ManagedObject* NewScript()
{
    ManagedObject* object = ManagedObjectNew(g_Cache->klass);
    ManagedObjectInvokeDefaultConstructor(object);
    return object;
}

void UseClass(int index)
{
    g_OwnTree = g_Classes[index].ownTree;
    g_Cache = g_Classes[index].cache;
}

std::vector<uint8_t> WriteScript(ManagedObject* object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(0);
    transfer.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(transfer, object, object->m_Class, g_Cache);
    transfer.GetCachedWriter().CompleteWriting();
    return FuzzWrittenBytes(blocks);
}

template<class Kind>
void StreamInto(ManagedObject* object, const uint8_t* data, size_t size)
{
    FuzzReadBlocks blocks(data, size);
    Kind transfer(0);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, size);
    TransferScriptObject(transfer, object, object->m_Class, g_Cache);
    transfer.GetCachedReader().End();
}

void ConvertInto(ManagedObject* object, const TypeTree& tree, const uint8_t* data, size_t size, uint32_t flags)
{
    FuzzReadBlocks blocks(data, size);
    ConvertingRead transfer(tree.Root(), 0, int32_t(size), flags);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, size);
    transfer.BeginTransfer(tree.Root().Name(), "MonoBehaviour", nullptr, true);
    // The script's fields read under its class name, as a behaviour's do (renamed fields).
    transfer.SetCurrentTypeName(GetScriptingClassName(object->m_Class));
    TransferScriptObject(transfer, object, object->m_Class, g_Cache);
    transfer.EndTransfer();
    transfer.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectClasses();
    CreateMessageHandler();
    QuietFuzzLog();
    LinkScriptFieldStandInStyles();
    static char folder[] = "/tmp/velto-scriptfields-fuzz-XXXXXX";
    g_Manager = StartFuzzScripting(folder, {kManagedEngineImageName, kFuzzImageName});
    g_Classes[0].klass = ManagedClassOf<fz::Script>();
    g_Classes[1].klass = ManagedClassOf<fz::Skin>();
    for (int i = 0; i < 2; ++i)
    {
        g_Classes[i].cache = new MonoScriptCache();
        g_Classes[i].cache->klass = g_Classes[i].klass;
        UseClass(i);
        ManagedObject* object = NewScript();
        g_Classes[i].ownTree = g_OwnTree = new TypeTree();
        GenerateTypeTree generate(*g_OwnTree, 0);
        generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptObject(generate, object, object->m_Class, nullptr);
        generate.EndTransfer();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 4;
    UseClass((data[0] & 4) ? 1 : 0);
    ManagedObject* object = NewScript();
    ScriptingGCHandle handle = ManagedGCHandleNew(object, false);
    if (kind == 0 || kind == 1)
    {
        GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
        if (kind == 0)
            StreamInto<StreamRead>(object, stored.Data(), stored.Size());
        else
            StreamInto<StreamReadSwapped>(object, stored.Data(), stored.Size());
        // What was read writes a stream that reads back to itself.
        std::vector<uint8_t> written = WriteScript(object);
        ManagedObject* copy = NewScript();
        ScriptingGCHandle copyHandle = ManagedGCHandleNew(copy, false);
        StreamInto<StreamRead>(copy, written.data(), written.size());
        std::vector<uint8_t> again = WriteScript(copy);
        VELTO_FUZZ_CHECK(again.size() == written.size() && memcmp(again.data(), written.data(), written.size()) == 0,
                         "a written script object reads back to the same bytes");
        ManagedGCHandleFree(copyHandle);
    }
    else if (kind == 2)
    {
        GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
        ConvertInto(object, *g_OwnTree, stored.Data(), stored.Size(), (size & 1) ? uint32_t(ByteSwapped) : 0u);
    }
    else if (size >= 5)
    {
        uint32_t treeSize = 0;
        memcpy(&treeSize, data + 1, 4);
        if (treeSize <= size - 5)
        {
            TypeTree tree;
            const uint8_t* cursor = data + 5;
            if (tree.ReadBlob(cursor, data + 5 + treeSize, false))
            {
                GuardedBuffer stored(data + 5 + treeSize, size - 5 - treeSize, GuardedBuffer::kGuardEnd);
                ConvertInto(object, tree, stored.Data(), stored.Size(), 0);
            }
        }
    }
    WriteScript(object);
    ManagedGCHandleFree(handle);
    // Wrappers free their native values in finalisers, which run where the engine runs them.
    static int s_Inputs = 0;
    if (++s_Inputs % 64 == 0)
    {
        ManagedGCCollect();
        ManagedRunPendingFinalizers();
    }
    return 0;
}

#ifdef VELTO_SCRIPTFIELD_SEEDS
#include <cstdio>
#include <string>


namespace
{
void WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

Ref<VeltoEngine::StandInGUIStyle> Style(const char* name, int32_t fontSize)
{
    Ref<VeltoEngine::StandInGUIStyle> style = ManagedNew<VeltoEngine::StandInGUIStyle>();
    style->m_Ptr->name = name;
    style->m_Ptr->fontSize = fontSize;
    style->m_Ptr->padding.left = 4;
    return style;
}
} // namespace

// Usage: fuzz_scriptfields_seeds <fuzz folder> (writes corpus/scriptfields/skin-*).
int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    LLVMFuzzerInitialize(&argc, &argv);
    const std::string folder = std::string(argv[1]) + "/corpus/scriptfields/";
    UseClass(1);
    ManagedObject* object = NewScript();
    ScriptingGCHandle handle = ManagedGCHandleNew(object, false);
    fz::Skin& skin = *static_cast<fz::Skin*>(object);
    skin.box = Style("box", 0);
    skin.button = Style("button", 12);
    skin.label = Style("label", 0);
    skin.m_CustomStyles = System::Array<Ref<VeltoEngine::StandInGUIStyle>>::New(2);
    (*skin.m_CustomStyles)[0] = Style("Title", 24);
    (*skin.m_CustomStyles)[1] = Style("title", 18); // differs only in letter case
    const std::vector<uint8_t> data = WriteScript(object);

    std::vector<uint8_t> stream{4};
    stream.insert(stream.end(), data.begin(), data.end());
    WriteSeed(folder + "skin-stream", stream);
    std::vector<uint8_t> converted{6};
    converted.insert(converted.end(), data.begin(), data.end());
    if (converted.size() & 1)
        converted.push_back(0); // an odd size reads byte-swapped
    WriteSeed(folder + "skin-converted", converted);

    // The same bytes under a stored tree that names the array by its former name.
    TypeTree tree;
    {
        GenerateTypeTree generate(tree, 0);
        generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptObject(generate, object, object->m_Class, nullptr);
        generate.EndTransfer();
    }
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        if (strcmp(tree.GetString(tree.GetNode(i).m_NameStrOffset), "m_CustomStyles") == 0)
            tree.SetNameString(i, "customStyles");
    dynamic_array<uint8_t> blob;
    tree.WriteBlob(blob, false);
    std::vector<uint8_t> former{7};
    const uint32_t treeSize = uint32_t(blob.size());
    former.insert(former.end(), reinterpret_cast<const uint8_t*>(&treeSize),
                  reinterpret_cast<const uint8_t*>(&treeSize) + 4);
    former.insert(former.end(), blob.begin(), blob.end());
    former.insert(former.end(), data.begin(), data.end());
    WriteSeed(folder + "skin-former-name", former);
    ManagedGCHandleFree(handle);
    return 0;
}
#endif
