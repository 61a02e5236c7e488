// Tests of the persistent manager over files from the Tools writer: path table, identifiers,
// on-demand reads across files, external-path safety, load errors, destroyed objects, streams,
// re-reads, and the threaded loading with integration on the main thread.
#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/IntegrationQueue.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// One record is kept per Awake call and none are merged, so an object woken twice appears twice
// and WakesOf returns 2 for it.
struct Wake
{
    int32_t instanceID;
    int mode;
};
// Appended to without a lock, so Awake may only run on one thread at a time. In the tests that
// start a loader thread, integration and waking stay on the main thread.
std::vector<Wake> g_Wakes;
// Atomic, unlike g_Wakes, because this wake step belongs to the loading side and can run on a
// loader thread that a test has started.
std::atomic<int> g_LoadingThreadWakes(0);
// While set, reading a PMObject dereferences this identifier (to provoke a recursive read).
int32_t g_DereferenceWhileReading = 0;
// Starts as a non-null marker that no real object has. A null found here later therefore shows
// that the dereference ran and was refused, not that it never ran.
Object* g_DereferenceResult = reinterpret_cast<Object*>(1);
// While set, a loading read resolves the reference the way a game object resolves its components.
bool g_ResolveOnLoadingRead = false;
} // namespace

// A small stored object: a value and one reference. Read with the loading-read flag it resolves
// its reference the way a game object resolves its components.
class PMObject : public Object
{
public:
    // The test of classes that cannot be produced stores an object of class 289 and needs that
    // number to stay unregistered, so this one must differ from it.
    static constexpr int kClassID = 290;
    static int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "PMObject"; }
    explicit PMObject(MemoryLabel label = MemoryLabel::BaseObject) : Object(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void Awake(int mode) override { g_Wakes.push_back(Wake{GetInstanceID(), mode}); }
    void AwakeOnLoadingThread() override { ++g_LoadingThreadWakes; }
    VELTO_DECLARE_OBJECT_TRANSFER()

    int32_t m_Value = 0;
    // Holds an identifier, so reading this field does not load the object it names. That happens
    // when the reference is dereferenced.
    PPtr<Object> m_Other;
    // Not transferred, so it is neither stored nor read back. It stays null unless
    // g_ResolveOnLoadingRead is set while the object is read with the loading-read flag.
    Object* m_ResolvedOnLoad = nullptr;
};

// One template serves writing, reading and type-tree generation, so the order of the two fields is
// the stored layout. The reading hooks come after both transfers because m_Other must already hold
// its identifier when it is resolved.
template<class TransferFunction>
void PMObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Other, "m_Other");
    if (transfer.IsReading())
    {
        // Needs both the switch and the flag. The object returned can still be unread: in a chain,
        // reading object 1 produces object 2 this way, and object 2's data is read later.
        if (g_ResolveOnLoadingRead && (transfer.GetFlags() & LoadingRead))
            m_ResolvedOnLoad = ResolveReference(m_Other.GetInstanceID(), true);
        // Uses a separate global identifier instead of m_Other, so that a test can name an object
        // in another file and have it dereferenced while this read is still active.
        if (g_DereferenceWhileReading)
            g_DereferenceResult = PPtrToObject(g_DereferenceWhileReading);
    }
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(PMObject)

namespace
{
// The factory given to the class registry. The memory comes from the labelled allocator and the
// object is built in place with the same label. A failed allocation gives null, and the creation
// mode is ignored.
Object* ProducePMObject(MemoryLabel label, ObjectCreationMode)
{
    void* memory = AllocateWithLabel(sizeof(PMObject), 16, label, 0, "", __LINE__);
    return memory ? new (memory) PMObject(label) : nullptr;
}

// Gives each test a new manager and its own temporary folder as the current directory, so that
// plain names such as "a.assets" refer to files there. Objects made for writing are tracked by
// pointer until the file exists, loaded ones by identifier until TearDown.
class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateInstanceIDMap();
        // TearDown leaves the class registry in place, so it is created only when class 0 is still
        // unknown. Later tests in the same process skip this.
        if (Object::GetClassInfo(0) == nullptr)
        {
            CreateObjectRegistry();
            Object::RegisterClass();
        }
        // Checked apart from the registry itself, so PMObject is still added when other code in
        // the process has already created the registry.
        if (Object::GetClassInfo(PMObject::kClassID) == nullptr)
        {
            Object::RegisterClass(PMObject::kClassID, 0, "PMObject", int(sizeof(PMObject)), &ProducePMObject, false);
            RegisterAllClasses();
        }
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velto-pm-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Folder = made;
        // Remembered so that TearDown can leave the temporary folder before removing it. The
        // manager takes the current directory as the data folder, so the switch is made before a
        // test names a file.
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Folder.c_str());
        g_Wakes.clear();
        g_LoadingThreadWakes = 0;
        g_DereferenceWhileReading = 0;
        g_ResolveOnLoadingRead = false;
        // Saved before a test produces objects. One test reserves identifier ranges, which moves
        // this counter, and without the restore in TearDown the following tests would start from
        // the moved value.
        m_RuntimeCounter = GetInstanceIDCounterForTests();
        // Comes before the manager. CleanupPersistentManager also stops the asynchronous read
        // thread, so a test that replaces its manager halfway has to repeat both calls.
        CreateAsyncReadManager();
        ASSERT_NE(nullptr, CreatePersistentManager());
    }
    void TearDown() override
    {
        // Looks objects up by identifier because a test may already have deleted some of them, and
        // the lookup then finds nothing. This runs before the clean-up since deleting a stored
        // object is also recorded by the manager, as the destroyed-objects test shows.
        for (int32_t id : m_Loaded)
            if (Object* object = FindObjectFromInstanceIDThreadSafe(id))
                DeleteObject(object);
        CleanupPersistentManager();
        SetInstanceIDCounterForTests(m_RuntimeCounter);
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        // With this overload a folder that cannot be removed is reported in the variable instead
        // of through a filesystem exception, so it does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    PersistentManager& PM() { return GetPersistentManager(); }

    // A run-time object to write; deleted again once the file is written.
    PMObject* Make(int32_t value)
    {
        PMObject* object = Object::Produce<PMObject>();
        object->m_Value = value;
        m_Written.push_back(object);
        return object;
    }
    // The run-time objects are deleted only once the file is written, and the list is then
    // emptied, so a second file written in the same test does not delete them again. ASSERT_TRUE
    // needs a function returning void.
    void Write(SerializedFileWriter& writer, const std::string& name)
    {
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/" + name));
        for (PMObject* object : m_Written)
            DeleteObject(object);
        m_Written.clear();
    }
    // A file of count objects with local identifiers 1..count, object i referring to object i+1.
    void WriteChain(const std::string& name, int count, int32_t firstValue = 100)
    {
        SerializedFileWriter writer;
        std::vector<PMObject*> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(Make(firstValue + i));
        // Stops one short, so the last object keeps a null reference. With count 3 and the default
        // first value, objects 1, 2 and 3 hold 100, 101 and 102 and refer to 2, to 3 and to
        // nothing.
        for (int i = 0; i + 1 < count; ++i)
            objects[i]->m_Other = objects[i + 1];
        for (int i = 0; i < count; ++i)
            writer.AddObject(i + 1, *objects[i]);
        Write(writer, name);
    }
    // Reads the object on demand, or returns null when it cannot be loaded. The identifier is
    // recorded before the dereference, so TearDown still deletes the object when a later assertion
    // ends the test early.
    PMObject* Get(int32_t id)
    {
        m_Loaded.push_back(id);
        return PPtr<PMObject>(id).Get();
    }
    int WakesOf(int32_t id) const
    {
        int count = 0;
        for (const Wake& wake : g_Wakes)
            count += wake.instanceID == id;
        return count;
    }

    std::string m_Folder;
    std::string m_PreviousDirectory;
    // Owned here from Make until Write deletes them. This includes objects that are never stored
    // and only lend their identifier to MapReference.
    std::vector<PMObject*> m_Written;
    // Tests add to this by hand the objects that were loaded without Get, for example through the
    // integration queue. Otherwise those would outlive the test.
    std::vector<int32_t> m_Loaded;
    int32_t m_RuntimeCounter = 0;
};

TEST_F(PersistentManagerTest, PathsMapToIndicesFoldingOnlyAToZ)
{
    // The path functions expect the caller to hold the file lock, so it is held for the whole
    // test.
    PM().Lock();
    const int32_t index = PM().FileIndexForPath(std::string("Data/Level0"), true);
    // A different spelling finds the same index and does not replace the stored path: the first
    // spelling, "Data/Level0", is what comes back below.
    EXPECT_EQ(index, PM().FileIndexForPath(std::string("dATA/LEVEL0"), true));
    EXPECT_EQ(index, PM().FileIndexForPath(EngineString("data/level0"), false));
    EXPECT_EQ("Data/Level0", PM().PathForFileIndex(index));
    EXPECT_EQ("Data/Level0", std::string(PM().EnginePathForFileIndex(index).c_str()));
    // Letters outside A-Z are not folded.
    EXPECT_EQ(-1, PM().FileIndexForPath(std::string("DATA/LEVEL0\xC3\x89"), false));
    // The two names created here differ in their last byte only. That byte lies outside A-Z, so it
    // is compared as it is and two indices result.
    const int32_t accented = PM().FileIndexForPath(std::string("x\xC3\x89"), true);
    EXPECT_NE(accented, PM().FileIndexForPath(std::string("x\xC3\xA9"), true));
    EXPECT_EQ(-1, PM().FileIndexForPath(std::string("never"), false));
    EXPECT_EQ("", PM().PathForFileIndex(1000));
    // Three paths were created: the level and the two names above. The lookups with create set to
    // false added no slot.
    EXPECT_EQ(3u, PM().GetFileSlotCount());
    PM().Unlock();
}

TEST_F(PersistentManagerTest, IdentifiersStartAtTwoAndSkipTheReservedRange)
{
    // Identifiers are handed out in steps of two, on first request. ("a", 1) gets 2, ("A", 2) is
    // in the same file and gets 4, and asking for the first pair again returns 2. Neither file has
    // to exist for this.
    EXPECT_EQ(2, PM().InstanceIDForPathAndLocalID("a", 1));
    EXPECT_EQ(4, PM().InstanceIDForPathAndLocalID("A", 2));
    EXPECT_EQ(2, PM().InstanceIDForPathAndLocalID("a", 1));
    int32_t file = -5;
    int64_t local = 0;
    ASSERT_TRUE(PM().InstanceIDToFileAndLocalID(4, file, local));
    EXPECT_EQ(0, file);
    EXPECT_EQ(2, local);
    // 6 would be the next identifier but has not been handed out, so it names no place yet.
    EXPECT_FALSE(PM().InstanceIDToFileAndLocalID(6, file, local));

    // The ranges are reserved on a new manager, because this one has already given out 2 and 4.
    CleanupPersistentManager();
    CreateAsyncReadManager();
    CreatePersistentManager();
    PM().ReserveInstanceIDRanges();
    // The 10000 reserved identifiers are skipped, so the first one handed out is 10000 + 2.
    EXPECT_EQ(10002, PM().InstanceIDForPathAndLocalID("a", 1));
    // The run-time counter moved below the identifiers of the global managers too.
    PMObject* runtime = Object::Produce<PMObject>();
    // Run-time objects count downwards through negative numbers. After the reservation a new one
    // gets -10002 or lower, so it cannot collide with the reserved part on that side.
    EXPECT_LE(runtime->GetInstanceID(), -10002);
    DeleteObject(runtime);
}

TEST_F(PersistentManagerTest, ReferenceIntoAnotherFileOpensItReadsTheObjectAndWakesIt)
{
    {
        SerializedFileWriter writer;
        PMObject* target = Make(55);
        writer.AddObject(5, *target);
        Write(writer, "b.assets");
    }
    {
        SerializedFileWriter writer;
        // Never added to the writer. It exists so that the source has an identifier to refer to,
        // which MapReference then turns into file number 1, local identifier 5 in the stored data.
        PMObject* inB = Make(0);
        PMObject* inUnknownFile = Make(0);
        PMObject* source = Make(11);
        PMObject* nullRef = Make(12);
        source->m_Other = inB;
        nullRef->m_Other = inUnknownFile;
        ExternalReference external;
        external.path = "b.assets";
        // External files are numbered from 1 in the order they are added, since 0 stands for the
        // file itself. This one becomes number 1.
        writer.AddExternalReference(external);
        writer.MapReference(inB->GetInstanceID(), 1, 5);
        // File identifier 7 names no external of this file.
        writer.MapReference(inUnknownFile->GetInstanceID(), 7, 3);
        writer.AddObject(1, *source);
        writer.AddObject(2, *nullRef);
        Write(writer, "a.assets");
    }

    // Asking for the identifier only creates the mapping. The file is opened and the object read
    // when Get dereferences it.
    PMObject* source = Get(PM().InstanceIDForPathAndLocalID("a.assets", 1));
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(11, source->m_Value);
    EXPECT_EQ(1, WakesOf(source->GetInstanceID()));
    EXPECT_EQ(kDidLoadFromDisk, g_Wakes.back().mode);
    EXPECT_TRUE(source->IsPersistent());
    // Reading the source turned its stored reference into an identifier but did not open the other
    // file. That waits for the dereference of the target.
    EXPECT_FALSE(PM().IsFileLoaded("b.assets"));

    const int32_t targetID = source->m_Other.GetInstanceID();
    // The path is folded before lookup, so the capital B leads to the same file index and hence to
    // the identifier the stored reference received.
    EXPECT_EQ(targetID, PM().InstanceIDForPathAndLocalID("B.assets", 5));
    PMObject* target = Get(targetID);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(55, target->m_Value);
    EXPECT_EQ(1, WakesOf(targetID));
    EXPECT_TRUE(PM().IsFileLoaded("b.assets"));
    // The second dereference returns the registered object itself. The wake count of 1 above would
    // not reveal a second copy.
    EXPECT_EQ(target, PPtrToObject(targetID));

    // Path identifier 0 and an unknown file identifier both resolve to nothing.
    EXPECT_EQ(0, target->m_Other.GetInstanceID());
    PMObject* nullRef = Get(PM().InstanceIDForPathAndLocalID("a.assets", 2));
    ASSERT_NE(nullptr, nullRef);
    EXPECT_EQ(0, nullRef->m_Other.GetInstanceID());
    LocalSerializedObjectIdentifier zero;
    // The file number is valid, so the result of 0 comes from the local identifier being 0.
    zero.localSerializedFileIndex = 1;
    EXPECT_EQ(0, PM().LocalIdentifierInFileToInstanceID(0, zero));
    // Outside a read there is no file to resolve against.
    LocalSerializedObjectIdentifier some;
    some.localIdentifierInFile = 1;
    EXPECT_EQ(0, PM().LocalIdentifierToInstanceID(some));
    // On-demand reads move their objects on to the object registry before they return, so no
    // loading entry remains.
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
}

TEST_F(PersistentManagerTest, ExternalPathsStayInsideTheDataFolderAndTheEngineRoots)
{
    struct Case
    {
        std::string path;
        bool allowed;
    };
    // The test folder is the current directory here and so counts as the data folder. The
    // "-sibling" case begins with the same characters as that folder, so comparing prefixes
    // without the separator would wrongly accept it. "sub/../../b.assets" starts inside and climbs
    // out, and a backslash also counts as a separator.
    const Case cases[] = {
        {"b.assets", true},
        {"sub/b.assets", true},
        {"library/velto default resources", true},
        {"mem:/x/y", true},
        {"archive:/CAB-1/CAB-1", true},
        {m_Folder + "/inside", true},
        {"", false},
        {"../b.assets", false},
        {"sub/../../b.assets", false},
        {"..\\b.assets", false},
        {"/etc/passwd", false},
        {m_Folder + "-sibling/x", false},
        {m_Folder + "/../x", false},
        {"mem:/../x", false},
        {"http://host/x", false},
        {"C:\\x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, PersistentManager::IsExternalPathAllowed(c.path)) << c.path;

    // A file naming a path outside gets no entry for it: its references resolve to nothing.
    {
        SerializedFileWriter writer;
        PMObject* outside = Make(0);
        PMObject* source = Make(3);
        source->m_Other = outside;
        ExternalReference external;
        external.path = "../../etc/escape.assets";
        writer.AddExternalReference(external);
        writer.MapReference(outside->GetInstanceID(), 1, 1);
        writer.AddObject(1, *source);
        Write(writer, "a.assets");
    }
    // Capturing starts before Get, because the refused path is logged while the file is opened and
    // its external references are mapped.
    TestConsoleCapture console;
    PMObject* source = Get(PM().InstanceIDForPathAndLocalID("a.assets", 1));
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0, source->m_Other.GetInstanceID());
    EXPECT_TRUE(console.Contains("../../etc/escape.assets"));
    PM().Lock();
    // With create set to false a known path would return its index. -1 shows that the refused path
    // did not even get a file slot.
    EXPECT_EQ(-1, PM().FileIndexForPath(std::string("../../etc/escape.assets"), false));
    PM().Unlock();
}

TEST_F(PersistentManagerTest, TwoExternalsOfOnePathResolveThroughBothNumbers)
{
    {
        SerializedFileWriter writer;
        PMObject* viaOne = Make(0);
        PMObject* viaTwo = Make(0);
        PMObject* first = Make(1);
        PMObject* second = Make(2);
        first->m_Other = viaOne;
        second->m_Other = viaTwo;
        ExternalReference external;
        external.path = "b.assets";
        writer.AddExternalReference(external);
        writer.AddExternalReference(external);
        writer.MapReference(viaOne->GetInstanceID(), 1, 9);
        writer.MapReference(viaTwo->GetInstanceID(), 2, 9);
        writer.AddObject(1, *first);
        writer.AddObject(2, *second);
        Write(writer, "a.assets");
    }
    PMObject* first = Get(PM().InstanceIDForPathAndLocalID("a.assets", 1));
    PMObject* second = Get(PM().InstanceIDForPathAndLocalID("a.assets", 2));
    ASSERT_TRUE(first && second);
    // Checked first, because two references that both resolved to 0 would also pass the equality
    // test below.
    EXPECT_NE(0, first->m_Other.GetInstanceID());
    EXPECT_EQ(first->m_Other.GetInstanceID(), second->m_Other.GetInstanceID());
    PM().Lock();
    const int32_t a = PM().FileIndexForPath(std::string("a.assets"), false);
    const int32_t b = PM().FileIndexForPath(std::string("b.assets"), false);
    // This direction holds one number per file, and assigning overwrites, so the later external,
    // 2, replaces 1. The other direction is keyed by number and keeps both, with 0 leading to the
    // file itself.
    EXPECT_EQ(2, PM().GetGlobalToLocal(a).at(b));
    EXPECT_EQ(b, PM().GetLocalToGlobal(a).at(1));
    EXPECT_EQ(b, PM().GetLocalToGlobal(a).at(2));
    EXPECT_EQ(a, PM().GetLocalToGlobal(a).at(0));
    PM().Unlock();
}

TEST_F(PersistentManagerTest, ReferencesForAWriteAreMadeRelativeToTheWrittenFile)
{
    WriteChain("a.assets", 1);
    const int32_t own = PM().InstanceIDForPathAndLocalID("a.assets", 1);
    const int32_t other = PM().InstanceIDForPathAndLocalID("Other.assets", 8);
    const int32_t third = PM().InstanceIDForPathAndLocalID("third.assets", 2);
    // Nothing is written: no file to be relative to.
    EXPECT_EQ(0, PM().InstanceIDToLocalIdentifier(own).localIdentifierInFile);

    // Opens the file first, as the external references added further down are recorded in its open
    // SerializedFile.
    SerializedFile* file = PM().GetSerializedFileForPath("a.assets");
    ASSERT_NE(nullptr, file);
    PM().Lock();
    // SetActiveWriteFile takes the file lock itself while this test already holds it, so that lock
    // must allow the same thread to enter twice.
    PM().SetActiveWriteFile(PM().FileIndexForPath(std::string("a.assets"), false));
    const LocalSerializedObjectIdentifier self = PM().InstanceIDToLocalIdentifier(own);
    // The first reference into another file appends that file to the written file's externals and
    // gets number 1. The repeat reuses 1, and the third file gets 2.
    const LocalSerializedObjectIdentifier first = PM().InstanceIDToLocalIdentifier(other);
    const LocalSerializedObjectIdentifier again = PM().InstanceIDToLocalIdentifier(other);
    const LocalSerializedObjectIdentifier second = PM().InstanceIDToLocalIdentifier(third);
    const LocalSerializedObjectIdentifier unknown = PM().InstanceIDToLocalIdentifier(-12);
    // Back to "none", so that later conversions are not made relative to this file.
    PM().SetActiveWriteFile(-1);
    PM().Unlock();

    EXPECT_EQ(0, self.localSerializedFileIndex);
    EXPECT_EQ(1, self.localIdentifierInFile);
    EXPECT_EQ(1, first.localSerializedFileIndex);
    EXPECT_EQ(8, first.localIdentifierInFile);
    EXPECT_EQ(1, again.localSerializedFileIndex);
    EXPECT_EQ(2, second.localSerializedFileIndex);
    EXPECT_EQ(0, unknown.localSerializedFileIndex);
    EXPECT_EQ(0, unknown.localIdentifierInFile);
    // Three lookups into two other files leave two entries, listed in the order of their numbers.
    ASSERT_EQ(2u, file->GetExternalReferences().size());
    EXPECT_EQ("Other.assets", file->GetExternalReferences()[0].path);
    EXPECT_EQ("third.assets", file->GetExternalReferences()[1].path);
}

TEST_F(PersistentManagerTest, ObjectsOfClassesThatCannotBeProducedAreSkippedWithAnError)
{
    {
        SerializedFileWriteOptions options;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        // Class 289 has no registered factory, and with type trees switched off the file carries
        // no description of it either. The eight zero bytes only give the object a size.
        writer.AddRawObject(1, 289, 289, std::vector<uint8_t>(8, 0), nullptr);
        writer.AddObject(2, *Make(5));
        Write(writer, "a.assets");
    }
    dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
    PM().GetLocalIDsInFile("a.assets", localIDs);
    EXPECT_EQ((std::vector<int64_t>{2}), std::vector<int64_t>(localIDs.begin(), localIDs.end()));

    const int32_t unknown = PM().InstanceIDForPathAndLocalID("a.assets", 1);
    // Being mapped does not make an object loadable. The identifier exists and its class is known
    // from the file, but an object of that class cannot be produced.
    EXPECT_FALSE(PM().IsInstanceIDLoadable(unknown));
    EXPECT_EQ(289, PM().GetSerializedClassID(unknown));
    TestConsoleCapture console;
    m_Loaded.push_back(unknown);
    EXPECT_EQ(nullptr, PPtrToObject(unknown));
    EXPECT_TRUE(console.Contains("Could not produce class with ID 289"));
    // The failed production leaves no entry behind, and the next line shows that the other object
    // of the same file still loads.
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
    EXPECT_NE(nullptr, Get(PM().InstanceIDForPathAndLocalID("a.assets", 2)));
}

TEST_F(PersistentManagerTest, DereferenceDuringAReadIsRefusedWithTheRecursionError)
{
    WriteChain("a.assets", 1);
    WriteChain("b.assets", 1);
    const int32_t other = PM().InstanceIDForPathAndLocalID("b.assets", 1);
    // Reading the object of a.assets now dereferences one in b.assets, which asks for a second
    // read inside the active one.
    g_DereferenceWhileReading = other;
    g_DereferenceResult = reinterpret_cast<Object*>(1);
    TestConsoleCapture console;
    PMObject* first = Get(PM().InstanceIDForPathAndLocalID("a.assets", 1));
    // Cleared before the other object is loaded at the end, since reading that one would otherwise
    // dereference as well.
    g_DereferenceWhileReading = 0;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, g_DereferenceResult);
    EXPECT_EQ(1, console.CountContaining("Recursive Serialization is not supported."));
    // Nothing was produced for the refused read; the object loads normally afterwards.
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDThreadSafe(other));
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
    EXPECT_NE(nullptr, Get(other));
}

TEST_F(PersistentManagerTest, LoadErrorMessagesNameThePath)
{
    // A missing file gives no message. The message is reserved for a file that was found but could
    // not be opened.
    EXPECT_EQ("", PM().GetLoadErrorMessage("missing.assets"));

    // A header of format version 16.
    std::vector<uint8_t> header(64, 0);
    const uint32_t fields[4] = {16, 64, 16, 48};
    // Stores each number with its highest byte first: for b = 0 the shift is 24, for b = 3 it is
    // 0, so 64 becomes the bytes 0, 0, 0, 64.
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            header[f * 4 + b] = uint8_t(fields[f] >> (24 - 8 * b));
    ASSERT_TRUE(WriteBytesToFile(header.data(), header.size(), (m_Folder + "/New.assets").c_str()));
    EXPECT_EQ("Failed to load 'New.assets' because its serialized file version is higher than what this version "
              "of Velto supports.",
              PM().GetLoadErrorMessage("New.assets"));

    // Shorter than a header.
    const char garbage[10] = {};
    ASSERT_TRUE(WriteBytesToFile(garbage, sizeof(garbage), (m_Folder + "/bad.assets").c_str()));
    EXPECT_EQ("Unknown error occurred while loading 'bad.assets'.", PM().GetLoadErrorMessage("bad.assets"));
    EXPECT_FALSE(PM().IsFileLoaded("bad.assets"));
    // A reference into a file that fails to open gives null, just as one to a missing object does.
    EXPECT_EQ(nullptr, PPtrToObject(PM().InstanceIDForPathAndLocalID("bad.assets", 1)));

    WriteChain("good.assets", 1);
    EXPECT_EQ("", PM().GetLoadErrorMessage("good.assets"));
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreHiddenUntilTheirFileIsClosedForgettingThem)
{
    WriteChain("a.assets", 3);
    WriteChain("b.assets", 1);
    PMObject* object = Get(PM().InstanceIDForPathAndLocalID("a.assets", 2));
    ASSERT_NE(nullptr, object);
    // Opened without loading anything from it, so that there is one unused file to close below.
    PM().GetSerializedFileForPath("b.assets");

    const int32_t id = object->GetInstanceID();
    // Deleting a stored object while its file is open notes its local identifier, 2, as destroyed.
    // The lists then show 1 and 3, the class query gives -1 and the identifier no longer leads to
    // a place.
    DeleteObject(object);
    dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> classIDs(MemoryLabel::TempAlloc);
    PM().GetObjectIDsInFile("a.assets", localIDs, classIDs);
    EXPECT_EQ((std::vector<int64_t>{1, 3}), std::vector<int64_t>(localIDs.begin(), localIDs.end()));
    EXPECT_EQ((std::vector<int32_t>{PMObject::kClassID, PMObject::kClassID}),
              std::vector<int32_t>(classIDs.begin(), classIDs.end()));
    EXPECT_EQ(-1, PM().GetSerializedClassIDAtPath("a.assets", 2));
    EXPECT_EQ(PMObject::kClassID, PM().GetSerializedClassIDAtPath("a.assets", 3));
    int32_t file;
    int64_t local;
    EXPECT_FALSE(PM().InstanceIDToFileAndLocalID(id, file, local));

    {
        TestConsoleCapture console;
        PM().UnloadUnusedStreams();
        // Neither file has a loaded object now. a.assets stays open because closing it would lose
        // the note that object 2 was destroyed, while b.assets has no such note and is closed.
        EXPECT_STREQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n", console.Text());
    }
    EXPECT_TRUE(PM().IsFileLoaded("a.assets"));
    EXPECT_FALSE(PM().IsFileLoaded("b.assets"));

    // Passing true drops the list of destroyed objects with the file, so the next opening starts
    // from what is stored.
    PM().UnloadStream("a.assets", true);
    EXPECT_FALSE(PM().IsFileLoaded("a.assets"));
    // Emptied so that the count of 3 below cannot include the two identifiers from before. The
    // call after it opens the file again on demand.
    localIDs.clear();
    PM().GetLocalIDsInFile("a.assets", localIDs);
    EXPECT_EQ(3u, localIDs.size());
    EXPECT_TRUE(PM().IsFileLoaded("a.assets"));
}

// An object refused for bytes its stored tree does not describe is logged the first time only: the
// file closed and opened again refuses it without another error, but the opening still counts it.
TEST_F(PersistentManagerTest, ARefusedObjectIsLoggedOnceWhateverOpeningOfItsFileMeetsIt)
{
    PMObject* written = Make(5);
    // An older tree of the class, so the objects are read through it and checked against it.
    TypeTree tree;
    GenerateTypeTreeOfObject(*written, tree, 0);
    // Renaming the root type is enough to make this tree differ from the one of the current class,
    // although the fields are the same.
    tree.SetTypeString(0, "PMObjectBefore");
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(FileReferences);
    // The writer must be attached to the blocks before the transfer and completed after it. Only
    // then do the length and the copied bytes cover the whole object.
    transfer.GetCachedWriter().InitWrite(blocks);
    written->Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    std::vector<uint8_t> bytes(size_t(blocks.GetFileLength()));
    blocks.CopyTo(bytes.data());
    std::vector<uint8_t> longer = bytes;
    // Four bytes more than the tree describes. This is the only difference between object 1, which
    // is refused, and object 2, which loads from the same tree.
    longer.resize(longer.size() + 4, 0);
    SerializedFileWriter writer;
    writer.AddRawObject(1, PMObject::kClassID, PMObject::kClassID, longer, &tree);
    writer.AddRawObject(2, PMObject::kClassID, PMObject::kClassID, bytes, &tree);
    Write(writer, "r.assets");

    TestConsoleCapture console;
    const int32_t refused = PM().InstanceIDForPathAndLocalID("r.assets", 1);
    // The first round reads and refuses the object. The second opens the file anew and has to
    // refuse it from the record kept in the file slot.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        EXPECT_EQ(nullptr, Get(refused));
        EXPECT_EQ(1u, PM().GetRefusedObjectCount("r.assets"));
        EXPECT_EQ(1u, PM().GetLoggedRefusalCount("r.assets"));
        // The capture spans both rounds, so a count of 1 in the second round means that no further
        // error was logged.
        EXPECT_EQ(1, console.CountContaining("The PMObject object 1 of the file '")) << console.Text();
        PM().UnloadStream("r.assets", true);
        // This count belongs to the open file and falls to 0 when it closes. The logged count
        // lives in the slot and stays at 1.
        EXPECT_EQ(0u, PM().GetRefusedObjectCount("r.assets"));
        EXPECT_EQ(1u, PM().GetLoggedRefusalCount("r.assets"));
    }
    PMObject* sound = Get(PM().InstanceIDForPathAndLocalID("r.assets", 2));
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(5, sound->m_Value);
}

TEST_F(PersistentManagerTest, ExternalStreamsRegisterOnceAndSurviveUnloadingUnusedFiles)
{
    WriteChain("member.bin", 2);
    const std::string real = m_Folder + "/member.bin";
    // The object data is read from the second path, while identifiers and references use the first
    // as the file's name.
    EXPECT_TRUE(PM().LoadExternalStream("archive:/CAB-x/CAB-x", real, PersistentManager::kUnloadStreamOptions));
    EXPECT_TRUE(PM().IsStreamLoaded("archive:/CAB-x/CAB-x"));
    // Stream names are compared exactly, while the file lookup on the next line goes through the
    // path table and ignores case. The same name in another case is therefore a loaded file but
    // not a registered stream.
    EXPECT_FALSE(PM().IsStreamLoaded("ARCHIVE:/CAB-x/CAB-x"));
    EXPECT_TRUE(PM().IsFileLoaded("archive:/cab-x/cab-x"));
    {
        TestConsoleCapture console;
        EXPECT_FALSE(PM().LoadExternalStream("archive:/CAB-x/CAB-x", real, 256));
        EXPECT_TRUE(console.Contains("Tryng to load a stream which is already loaded."));
    }
    EXPECT_FALSE(PM().LoadExternalStream("archive:/none", m_Folder + "/none.bin", 256));

    PMObject* object = Get(PM().InstanceIDForPathAndLocalID("archive:/CAB-x/CAB-x", 1));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(100, object->m_Value);
    {
        TestConsoleCapture console;
        PM().UnloadUnusedStreams();
        // The stream counts as a loaded file but not as an unused one. An ordinary file with no
        // destroyed objects would be closed here, as b.assets is in the destroyed-objects test.
        EXPECT_TRUE(console.Contains("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)"));
    }
    PM().UnloadStream("archive:/CAB-x/CAB-x", true);
    EXPECT_FALSE(PM().IsStreamLoaded("archive:/CAB-x/CAB-x"));
    EXPECT_FALSE(PM().IsFileLoaded("archive:/CAB-x/CAB-x"));

    // Forgetting the file's identifiers leaves the loaded objects alone.
    std::set<int32_t> loaded;
    PM().GetLoadedInstanceIDsOfFile("archive:/CAB-x/CAB-x", loaded);
    // The file is already closed at this point. The identifier mapping outlives it, so the loaded
    // object can still be assigned to its path.
    EXPECT_EQ(std::set<int32_t>{object->GetInstanceID()}, loaded);
    EXPECT_TRUE(PM().ForgetInstanceIDsOfFile("archive:/CAB-x/CAB-x"));
    EXPECT_FALSE(PM().ForgetInstanceIDsOfFile("archive:/never"));
    int32_t file;
    int64_t local;
    // The object is still alive, but its identifier no longer leads to a file and local
    // identifier.
    EXPECT_FALSE(PM().InstanceIDToFileAndLocalID(object->GetInstanceID(), file, local));
}

TEST_F(PersistentManagerTest, PathRemapsChooseTheRealFileCaseInsensitively)
{
    WriteChain("real.assets", 1, 42);
    PM().SetPathRemap("Library/Thing", m_Folder + "/real.assets");
    PM().SetPathRemap("library/thing", m_Folder + "/other.assets"); // the first target is kept
    // A third spelling of the path still finds the remap. The value 42 can only come from
    // real.assets, since other.assets was never written.
    PMObject* object = Get(PM().InstanceIDForPathAndLocalID("LIBRARY/THING", 1));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(42, object->m_Value);

    PM().SetPathRemap("LIBRARY/thing", "");
    // The file is closed so that the lookup below has to open it again and choose its real path
    // anew. While it is open, the lookup would just return it.
    PM().UnloadStream("library/thing", true);
    EXPECT_EQ(nullptr, PM().GetSerializedFileForPath("library/thing"));
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheStoredData)
{
    WriteChain("a.assets", 1, 7);
    PMObject* object = Get(PM().InstanceIDForPathAndLocalID("a.assets", 1));
    ASSERT_NE(nullptr, object);
    object->m_Value = 1000;
    EXPECT_TRUE(PM().ReloadObjectFromDisk(object));
    EXPECT_EQ(7, object->m_Value);
    // One wake from the first load and one from the reload, which goes through the wake step
    // again.
    EXPECT_EQ(2, WakesOf(object->GetInstanceID()));

    TestConsoleCapture console;
    PMObject* runtime = Object::Produce<PMObject>();
    // A run-time object has no stored place, so the reload stops before a file is consulted. The
    // ghost below gets further: it has a place, local identifier 9, but the file holds only object
    // 1.
    EXPECT_FALSE(PM().ReloadObjectFromDisk(runtime));
    EXPECT_TRUE(console.Contains("Trying to reload asset from disk that is not stored on disk"));
    DeleteObject(runtime);
    // Stored place known, object no longer in its file.
    PMObject* ghost = Object::Produce<PMObject>(MemoryLabel::BaseObject, PM().InstanceIDForPathAndLocalID("a.assets", 9));
    EXPECT_FALSE(PM().ReloadObjectFromDisk(ghost));
    EXPECT_TRUE(console.Contains("Trying to reload asset but can't find object on disk"));
    DeleteObject(ghost);
}

TEST_F(PersistentManagerTest, LoadabilityAndStoredClassOfIdentifiers)
{
    WriteChain("a.assets", 1);
    const int32_t id = PM().InstanceIDForPathAndLocalID("a.assets", 1);
    EXPECT_TRUE(PM().IsInstanceIDLoadable(id));
    EXPECT_TRUE(IsObjectAvailable(id));
    EXPECT_EQ(PMObject::kClassID, PM().GetSerializedClassID(id));
    // Asking for the identifier maps local identifier 2 although the file holds only object 1. A
    // mapping alone does not make it loadable.
    EXPECT_FALSE(PM().IsInstanceIDLoadable(PM().InstanceIDForPathAndLocalID("a.assets", 2)));
    EXPECT_EQ(-1, PM().GetSerializedClassID(-12));
    // These queries answer from the file's object table, so none of them left a produced object
    // behind.
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
}

// ---------------------------------------------------------------------------------------------
// Threaded loading

TEST_F(PersistentManagerTest, PreallocatedRangeGivesIdentifiersFromTheLocalOnesAndEndsWithTheLoad)
{
    {
        SerializedFileWriter writer;
        // The gaps matter: they show that identifiers are computed from the local identifiers and
        // not from the position in the list.
        const int64_t locals[] = {1, 4, 10};
        std::vector<PMObject*> objects;
        for (int64_t local : locals)
            objects.push_back(Make(int32_t(local)));
        objects[0]->m_Other = objects[2];
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(locals[i], *objects[i]);
        Write(writer, "level0");
    }
    g_ResolveOnLoadingRead = true;
    // The range then starts at 102, the next even number, and each object gets 102 + 2 * local: 1
    // gives 104, 4 gives 110 and 10 gives 122. The last becomes the new highest identifier.
    PM().GetRemapper().SetHighestID(100);
    int64_t localIDs[] = {1, 4, 10};
    int32_t ids[3] = {};
    float progressValue = 0.0f;
    // Three objects make up the whole, and completing them brings the value to 0.9 instead of 1.
    LoadProgress progress(&progressValue, 0.9f, 3.0f);
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded("level0", localIDs, ids, 3, true, progress));
    EXPECT_EQ(102 + 2, ids[0]);
    EXPECT_EQ(102 + 8, ids[1]);
    EXPECT_EQ(102 + 20, ids[2]);
    EXPECT_EQ(122, PM().GetRemapper().GetHighestID());
    EXPECT_FALSE(PM().GetRemapper().HasPreallocatedRange());
    // The objects took their identifiers from the range, so no individual mapping was made, and
    // the range itself was released when the load ended.
    EXPECT_EQ(0u, PM().GetRemapper().GetMappedCount());
    EXPECT_FLOAT_EQ(0.9f, progressValue);
    EXPECT_EQ(3, g_LoadingThreadWakes.load());

    // Read, not visible, not persistent; the reference inside the file used the range.
    EXPECT_EQ(3u, PM().GetLoadingTableSize());
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDThreadSafe(ids[0]));
    PMObject* first = static_cast<PMObject*>(PM().FindLoadingObject(ids[0]));
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_EQ(ids[2], first->m_Other.GetInstanceID());
    // The reference was resolved to the object in the loading table, before either of the two was
    // registered.
    EXPECT_EQ(PM().FindLoadingObject(ids[2]), first->m_ResolvedOnLoad);

    IntegrationQueue queue;
    PM().QueueObjectsForIntegration(queue);
    // Queuing only hands over identifiers. Registering and waking happen in
    // IntegrateQueuedObjects.
    EXPECT_TRUE(g_Wakes.empty());
    // The result tells whether the queue was empty at the start of the call. The first call does
    // the work and returns false, and the second finds nothing and returns true.
    EXPECT_FALSE(IntegrateQueuedObjects(PM(), queue, 1000.0f));
    EXPECT_TRUE(IntegrateQueuedObjects(PM(), queue, 1000.0f));
    for (int32_t id : ids)
    {
        m_Loaded.push_back(id);
        EXPECT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(id));
        EXPECT_EQ(1, WakesOf(id));
    }
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
}

TEST_F(PersistentManagerTest, CompleteLoadOfAMissingFileReportsIt)
{
    LoadProgress progress;
    // Here true means that the path gave no open file. No lists are needed, as -1 asks for the
    // whole file.
    EXPECT_TRUE(PM().LoadFileCompletelyThreaded("nothing.assets", nullptr, nullptr, -1, false, progress));
    EXPECT_EQ(0.0f, progress.total);
}

TEST_F(PersistentManagerTest, ListLoadSkipsLoadedObjectsReadsWhatTheyPullInAndCallsBack)
{
    WriteChain("a.assets", 3);
    const int32_t first = PM().InstanceIDForPathAndLocalID("a.assets", 1);
    const int32_t third = PM().InstanceIDForPathAndLocalID("a.assets", 3);
    PMObject* loadedThird = Get(third);
    ASSERT_NE(nullptr, loadedThird);
    // Drops the wake of the third object's own load, so that the final check can expect 0 for it.
    g_Wakes.clear();
    g_ResolveOnLoadingRead = true;

    struct Seen
    {
        static void Callback(Object* object, void* userData)
        {
            static_cast<std::vector<int32_t>*>(userData)->push_back(object->GetInstanceID());
        }
    };
    std::vector<int32_t> seen;
    float progressValue = 0.0f;
    LoadProgress progress(&progressValue, 0.9f, 4.0f);
    progress.callback = &Seen::Callback;
    progress.userData = &seen;
    // An object that is already loaded, a new one, a null identifier and a repeat. Each of the
    // four counts towards the progress, but only the first object is read and passed to the
    // callback, once.
    const int32_t list[] = {third, first, 0, first};
    PM().LoadObjectsThreaded(list, 4, progress);
    EXPECT_EQ(4.0f, progress.done);
    EXPECT_FLOAT_EQ(0.9f, progressValue);
    EXPECT_EQ(std::vector<int32_t>{first}, seen);

    // The second object was produced unread by the first one's reference and read at the end;
    // the third, already loaded, was left alone.
    const int32_t second = PM().InstanceIDForPathAndLocalID("a.assets", 2);
    // The entries are the first object and the second, which was not in the list and so got no
    // callback.
    EXPECT_EQ(2u, PM().GetLoadingTableSize());
    EXPECT_EQ(loadedThird, static_cast<PMObject*>(PM().FindLoadingObject(second))->m_ResolvedOnLoad);

    // An identifier moved to an awake queue is no longer integrated.
    LoadAwakeQueue awake(MemoryLabel::TempAlloc);
    PM().MoveObjectsToAwakeQueue(&second, 1, awake);
    // IntegrateThreadedObject is entered with the loading lock held and releases it even when it
    // finds nothing, so the lock is taken again before the second call below.
    PM().LockLoading();
    EXPECT_EQ(nullptr, PM().IntegrateThreadedObject(second));
    // Objects are registered before they are woken, so that they can be found by identifier while
    // Awake runs.
    awake.RegisterObjects();
    awake.AwakeAll();
    m_Loaded.push_back(second);
    EXPECT_EQ(1, WakesOf(second));

    PM().LockLoading();
    EXPECT_NE(nullptr, PM().IntegrateThreadedObject(first));
    m_Loaded.push_back(first);
    EXPECT_EQ(1, WakesOf(first));
    EXPECT_EQ(0, WakesOf(third));
}

TEST_F(PersistentManagerTest, ObjectsReadOnTheLoadingThreadAreIntegratedWhileItReads)
{
    // Enough objects to make it likely that integration on this thread overlaps with reading on
    // the other.
    const int kCount = 2000;
    WriteChain("level1", kCount);
    IntegrationQueue queue;
    std::atomic<bool> finished(false);
    // Sized before the loader starts, because the loader fills it in place. The main thread looks
    // at it only after the join.
    std::vector<int32_t> ids(kCount, 0);
    struct Post
    {
        static void Callback(Object* object, void* userData)
        {
            static_cast<IntegrationQueue*>(userData)->Write(object->GetInstanceID());
        }
    };
    std::thread loader([&] {
        std::vector<int64_t> localIDs;
        for (int i = 0; i < kCount; ++i)
            localIDs.push_back(i + 1);
        LoadProgress progress(nullptr, 0.9f, float(kCount));
        progress.callback = &Post::Callback;
        progress.userData = &queue;
        // The loader keeps the file lock for the whole load. Integration meanwhile needs only the
        // loading lock, which it tries without waiting.
        PM().Lock();
        PM().LoadFileCompletelyThreaded("level1", localIDs.data(), ids.data(), kCount, false, progress);
        // Queues what is still in the loading table. An identifier the callback has already posted
        // can arrive a second time, and the wake count of 1 below shows that it is still
        // integrated once.
        PM().QueueObjectsForIntegration(queue);
        PM().Unlock();
        finished = true;
    });
    int steps = 0;
    for (;;)
    {
        // Read before the integration step. If it were read afterwards, the loader could queue its
        // last objects and finish between the empty result and the check, and the loop would end
        // too early.
        const bool loaderDone = finished.load();
        if (IntegrateQueuedObjects(PM(), queue, 2.0f) && loaderDone)
            break;
        ++steps;
    }
    loader.join();
    // Drains what is left after the join. By now no other thread holds the loading lock, so each
    // step can make progress.
    while (!IntegrateQueuedObjects(PM(), queue, 2.0f))
        ++steps;
    EXPECT_GT(steps, 0);
    m_Loaded.insert(m_Loaded.end(), ids.begin(), ids.end());
    for (int i = 0; i < kCount; ++i)
    {
        PMObject* object = static_cast<PMObject*>(FindObjectFromInstanceIDThreadSafe(ids[i]));
        ASSERT_NE(nullptr, object) << i;
        // ids[i] belongs to local identifier i + 1, which WriteChain gave the value 100 + i.
        EXPECT_EQ(100 + i, object->m_Value);
        EXPECT_EQ(1, WakesOf(ids[i]));
    }
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
}

TEST_F(PersistentManagerTest, OnDemandReadOnTheMainThreadIntegratesEverythingPending)
{
    WriteChain("a.assets", 3);
    const int32_t first = PM().InstanceIDForPathAndLocalID("a.assets", 1);
    const int32_t second = PM().InstanceIDForPathAndLocalID("a.assets", 2);
    const int32_t third = PM().InstanceIDForPathAndLocalID("a.assets", 3);
    g_ResolveOnLoadingRead = true;
    LoadProgress progress;
    // The third object ends the chain, so it pulls in nothing and the loading table holds one
    // entry.
    PM().LoadObjectsThreaded(&third, 1, progress);
    EXPECT_EQ(1u, PM().GetLoadingTableSize());
    // The loading thread finished the third: the dereference integrates it directly.
    PMObject* loadedThird = Get(third);
    ASSERT_NE(nullptr, loadedThird);
    EXPECT_EQ(0u, PM().GetLoadingTableSize());

    // Reading the first object resolves its reference and so produces the second. Both are
    // completed and integrated before Get returns, which is why the second can be found below.
    PMObject* loadedFirst = Get(first);
    ASSERT_NE(nullptr, loadedFirst);
    m_Loaded.push_back(second);
    EXPECT_NE(nullptr, FindObjectFromInstanceIDThreadSafe(second));
    EXPECT_EQ(1, WakesOf(first));
    EXPECT_EQ(1, WakesOf(second));
    EXPECT_EQ(1, WakesOf(third));
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
}

// The order a scene load relies on: shared assets read whole and queued, the scene read with a
// preallocated range into an awake queue, both files closed, then the main thread's share.
TEST_F(PersistentManagerTest, SceneLoadSequenceWiresSceneObjectsToSharedAssets)
{
    {
        SerializedFileWriter writer;
        writer.AddObject(1, *Make(7));
        writer.AddObject(2, *Make(8));
        Write(writer, "sharedassets0.assets");
    }
    {
        SerializedFileWriter writer;
        // Not stored in the scene file. It only provides the identifier that is mapped to object 2
        // of the shared file, whose value is 8.
        PMObject* asset = Make(0);
        PMObject* first = Make(1);
        PMObject* second = Make(2);
        first->m_Other = second;
        second->m_Other = asset;
        ExternalReference external;
        external.path = "sharedassets0.assets";
        writer.AddExternalReference(external);
        writer.MapReference(asset->GetInstanceID(), 1, 2);
        writer.AddObject(1, *first);
        writer.AddObject(2, *second);
        Write(writer, "level0");
    }
    IntegrationQueue queue;
    LoadAwakeQueue awake(MemoryLabel::TempAlloc);
    int64_t sceneLocals[] = {1, 2};
    int32_t sceneIDs[2] = {};
    float progressValue = 0.0f;
    std::thread loader([&] {
        LoadProgress progress(&progressValue, 0.9f, 2.0f);
        PM().Lock();
        PM().LoadFileCompletelyThreaded("sharedassets0.assets", nullptr, nullptr, -1, false, progress);
        PM().QueueObjectsForIntegration(queue);
        PM().LoadFileCompletelyThreaded("level0", sceneLocals, sceneIDs, 2, true, progress);
        // Must come before the next line. It takes the scene's objects out of the loading table,
        // which would otherwise be queued and woken with the shared assets.
        PM().MoveObjectsToAwakeQueue(sceneIDs, 2, awake);
        PM().QueueObjectsForIntegration(queue);
        // Both files can be closed before a single object is registered, because the data has been
        // read into the objects by then.
        PM().UnloadStream("level0", true);
        PM().UnloadStream("sharedassets0.assets", true);
        PM().Unlock();
    });
    loader.join();
    EXPECT_FLOAT_EQ(0.9f, progressValue);
    EXPECT_FALSE(PM().IsFileLoaded("level0"));
    EXPECT_FALSE(PM().IsFileLoaded("sharedassets0.assets"));
    // The shared assets are registered and woken before the scene's objects, so a scene object's
    // reference to an asset already leads to a finished object.
    while (!IntegrateQueuedObjects(PM(), queue, 10.0f))
    {
    }
    awake.RegisterObjects();
    awake.AwakeAll();

    const int32_t assetID = PM().InstanceIDForPathAndLocalID("sharedassets0.assets", 2);
    m_Loaded.push_back(assetID);
    m_Loaded.push_back(PM().InstanceIDForPathAndLocalID("sharedassets0.assets", 1));
    m_Loaded.insert(m_Loaded.end(), sceneIDs, sceneIDs + 2);
    PMObject* first = static_cast<PMObject*>(FindObjectFromInstanceIDThreadSafe(sceneIDs[0]));
    PMObject* second = static_cast<PMObject*>(FindObjectFromInstanceIDThreadSafe(sceneIDs[1]));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(sceneIDs[1], first->m_Other.GetInstanceID());
    EXPECT_EQ(assetID, second->m_Other.GetInstanceID());
    PMObject* asset = static_cast<PMObject*>(second->m_Other.Get());
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(8, asset->m_Value);
    // The asset was mapped individually and keeps its place in the file. The scene's objects used
    // the temporary range and have none.
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_FALSE(first->IsPersistent());
    // The scene's identifiers stopped naming places in its file with the range.
    int32_t file;
    int64_t local;
    EXPECT_FALSE(PM().InstanceIDToFileAndLocalID(sceneIDs[0], file, local));
    for (int32_t id : m_Loaded)
        EXPECT_EQ(1, WakesOf(id)) << id;
    EXPECT_EQ(0u, PM().GetLoadingTableSize());
}

TEST_F(PersistentManagerTest, LocalIdentifiersBeyond32BitsStayDistinct)
{
    // This is 8589934593. Its lower 32 bits are 1, so code that cut it to 32 bits would confuse it
    // with the other object, whose identifier is 1.
    const int64_t high = (int64_t(1) << 33) + 1;
    {
        SerializedFileWriter writer;
        PMObject* low = Make(1);
        PMObject* wide = Make(2);
        writer.AddObject(1, *low);
        writer.AddObject(high, *wide);
        Write(writer, "wide.assets");
    }
    // Whole-file load: a range cannot hold such identifiers, so they are mapped one by one.
    TestConsoleCapture console;
    LoadProgress progress;
    // A range is asked for but cannot be used. The load still succeeds, and the identifiers can be
    // looked up by path afterwards because they were mapped individually.
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded("wide.assets", nullptr, nullptr, -1, true, progress));
    const int32_t lowID = PM().InstanceIDForPathAndLocalID("wide.assets", 1);
    const int32_t wideID = PM().InstanceIDForPathAndLocalID("wide.assets", high);
    EXPECT_NE(lowID, wideID);
    IntegrationQueue queue;
    PM().QueueObjectsForIntegration(queue);
    while (!IntegrateQueuedObjects(PM(), queue, 100.0f))
    {
    }
    m_Loaded.push_back(lowID);
    m_Loaded.push_back(wideID);
    PMObject* low = static_cast<PMObject*>(FindObjectFromInstanceIDThreadSafe(lowID));
    PMObject* wide = static_cast<PMObject*>(FindObjectFromInstanceIDThreadSafe(wideID));
    ASSERT_TRUE(low && wide);
    EXPECT_EQ(1, low->m_Value);
    EXPECT_EQ(2, wide->m_Value);
    EXPECT_TRUE(wide->IsPersistent());
}

TEST_F(PersistentManagerTest, ASceneTakesARangeOnlyWhenItsLargestIdentifierFitsAndEachObjectItsOwnIdentifier)
{
    struct Case
    {
        int32_t highest;
        int64_t largest;
        bool range;
    };
    // A range from highest + 2 holds local identifiers up to (INT_MAX - highest - 2) / 2.
    const int64_t fitsExactly = (int64_t(INT_MAX) - 102) / 2;
    // With 100 as the highest identifier the limit is (2147483647 - 102) / 2 = 1073741772. That
    // object gets 102 + 2 * 1073741772 = 2147483646, which still fits, while one more would need
    // 2147483648.
    const Case cases[] = {
        {100, fitsExactly, true},
        {100, fitsExactly + 1, false},
        // Doubled, these leave the 64-bit range.
        {100, int64_t(1) << 62, false},
        {100, (int64_t(1) << 62) + 1, false},
        {100, INT64_MAX, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "highest " << test.highest << ", largest " << test.largest);
        {
            SerializedFileWriter writer;
            writer.AddObject(1, *Make(1));
            writer.AddObject(test.largest, *Make(2));
            Write(writer, "level0");
        }
        PM().GetRemapper().SetHighestID(test.highest);
        TestConsoleCapture console;
        int64_t localIDs[] = {1, test.largest};
        int32_t ids[2] = {};
        LoadProgress progress;
        EXPECT_FALSE(PM().LoadFileCompletelyThreaded("level0", localIDs, ids, 2, true, progress));
        EXPECT_EQ(!test.range, console.Contains("The local identifiers of 'level0' do not fit a preallocated "
                                                "identifier range; its objects are mapped one by one"))
            << console.Text();
        // Whichever way the identifiers are given out, they lie above the old highest one and
        // follow the order of the list.
        EXPECT_GT(ids[0], test.highest);
        EXPECT_GT(ids[1], ids[0]);
        // No individual mappings exist exactly when the range was used, since a range needs none.
        EXPECT_EQ(test.range, PM().GetRemapper().GetMappedCount() == 0);
        IntegrationQueue queue;
        PM().QueueObjectsForIntegration(queue);
        while (!IntegrateQueuedObjects(PM(), queue, 100.0f))
        {
        }
        for (int i = 0; i < 2; ++i)
        {
            PMObject* object = static_cast<PMObject*>(FindObjectFromInstanceIDThreadSafe(ids[i]));
            ASSERT_NE(nullptr, object);
            // The values 1 and 2 show that each identifier leads to its own object, even where the
            // large local identifier could have wrapped around.
            EXPECT_EQ(i + 1, object->m_Value);
            DeleteObject(object);
        }
        // Each round needs a manager without mappings or an open "level0", because the next round
        // writes a different file under that name.
        CleanupPersistentManager();
        CreateAsyncReadManager();
        ASSERT_NE(nullptr, CreatePersistentManager());
    }
}

TEST_F(PersistentManagerTest, ObjectsLeftWithoutAnIdentifierAreNamedWithTheirFileAndNotRead)
{
    WriteChain("level0", 3);
    // With one identifier left the first object takes it; with none (a range would start past
    // INT_MAX) no object is read.
    const int32_t highestIDs[] = {INT_MAX - 3, INT_MAX - 1};
    // From INT_MAX - 3 the next identifier is INT_MAX - 1, and the one after it would pass
    // INT_MAX, so one object is mapped. From INT_MAX - 1 not even the first step fits.
    for (int32_t highest : highestIDs)
    {
        SCOPED_TRACE(testing::Message() << "highest " << highest);
        PM().GetRemapper().SetHighestID(highest);
        TestConsoleCapture console;
        int64_t localIDs[] = {1, 2, 3};
        int32_t ids[3] = {};
        LoadProgress progress;
        // Returns false although objects are left out, because the result only tells whether the
        // file could be opened. What was skipped shows in the zero identifiers and the log.
        EXPECT_FALSE(PM().LoadFileCompletelyThreaded("level0", localIDs, ids, 3, true, progress));
        const int32_t mapped = highest == INT_MAX - 3 ? 1 : 0;
        EXPECT_EQ(mapped ? INT_MAX - 1 : 0, ids[0]);
        EXPECT_EQ(0, ids[1]);
        EXPECT_EQ(0, ids[2]);
        EXPECT_TRUE(console.Contains(FormatString("%d objects of 'level0' are not loaded: no instance identifier is "
                                                  "left for them",
                                                  3 - mapped)
                                         .c_str()))
            << console.Text();
        // Objects without an identifier were not produced either, so the table holds only the
        // mapped one, if there is one.
        EXPECT_EQ(size_t(mapped), PM().GetLoadingTableSize());
        IntegrationQueue queue;
        PM().QueueObjectsForIntegration(queue);
        while (!IntegrateQueuedObjects(PM(), queue, 100.0f))
        {
        }
        if (mapped)
        {
            Object* object = FindObjectFromInstanceIDThreadSafe(ids[0]);
            ASSERT_NE(nullptr, object);
            DeleteObject(object);
        }
        CleanupPersistentManager();
        CreateAsyncReadManager();
        ASSERT_NE(nullptr, CreatePersistentManager());
    }
}
} // namespace
