// SerializedFile: one opened serialized file: its header, metadata (types, object table, script
// types, external references) and the reading of single objects into existing objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/TransferFlags.h"

class CacheReaderBase;
class ConvertingReadPlan;
class Object;
class ResourceImage;
class StoredLayout;
class TypeTree;
template<bool Swap>
class SerializedMetadataReader;

// Local identifiers are 64-bit from format version 14 on; older files widen theirs with sign.
typedef int64_t LocalIdentifierInFileType;

// Four 32-bit words, as stored in the file's byte order.
struct VeltoGUID
{
    uint32_t data[4] = { 0, 0, 0, 0 };

    VeltoGUID() = default;
    VeltoGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data { a, b, c, d } {}
    bool operator==(const VeltoGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const VeltoGUID& other) const { return !(*this == other); }
};

struct SerializedFileHeader
{
    uint32_t m_MetadataSize = 0;
    uint32_t m_FileSize = 0;
    uint32_t m_Version = 0;
    uint32_t m_DataOffset = 0;
    uint8_t m_Endianess = 0;
    uint8_t m_Reserved[3] = { 0, 0, 0 };
};

// One entry of the type list. The stored tree is owned.
struct SerializedType
{
    Hash128 m_ScriptID;
    Hash128 m_OldTypeHash;
    TypeTree* m_OldType = nullptr;
    // -1 not yet compared, 0 the stored layout equals the running program's, 1 it differs.
    int32_t m_EqualState = -1;
    // The converting read's field lookups in m_OldType, made by the first object read through it.
    ConvertingReadPlan* m_Plan = nullptr;
    // m_OldType checked against itself (made by the first object read through it), and whether
    // it passed: objects of a tree that fails are not loaded.
    StoredLayout* m_Layout = nullptr;
    bool m_LayoutFits = false;
    std::string m_LayoutProblem;
};

struct ObjectInfo
{
    // Absolute within the serialized file (the data offset is added when read).
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t flags = 0;
    // Whether the object's bytes were found to fit its stored type tree (kLayout*).
    uint8_t layoutState = 0;
    // Its refusal was logged already (in an earlier opening of the file).
    uint8_t refusalLogged = 0;
};

enum { kLayoutUnchecked = 0, kLayoutFits = 1, kLayoutRefused = 2 };

struct ScriptTypeReference
{
    int32_t fileIndex = -1;
    LocalIdentifierInFileType pathIdentifier = 0;
};

struct ExternalReference
{
    std::string path;
    int32_t type = 0;
    VeltoGUID guid;
};

// The bulk-data files beside a serialized file: "resG" (0), "res" (1) and "resS" (2, streamed).
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = { nullptr, nullptr, nullptr };
};

enum
{
    kSerializedFileHeaderSize = 20,
    kMinimumSerializedFileVersion = 2,
    kCurrentSerializedFileVersion = 15,
    // Format versions that change the layout.
    kFirstVersionWithDataOffset = 9,
    kFirstVersionWithScriptTypeTable = 11,
    kFirstVersionWithTypeHashes = 13,
    kFirstVersion64BitIdentifiers = 14,
    kFirstVersionWithObjectFlags = 15,
    // The build target of this platform.
    kSerializedFileBuildTarget = 9,
    kMonoBehaviourClassID = 114,
};

// The only engine version accepted for files without type trees.
extern const char* const kSerializedFileEngineVersion;

class SerializedFile
{
public:
    enum OpenResult
    {
        kOpenFailed = -1,
        kOpenReady = 0,
        kOpenVersionTooNew = 1,
    };

    typedef std::map<int32_t, SerializedType> TypeMap;
    typedef std::pair<LocalIdentifierInFileType, ObjectInfo> ObjectEntry;
    typedef dynamic_array<ObjectEntry> ObjectMap;
    // Appends never move earlier entries.
    typedef std::deque<ExternalReference> ExternalReferences;

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens path through a file cacher. The serialized file starts at fileOffset of the stream;
    // fileEnd is where the stream ends for it (-1 as uint64: the cacher's length). The resource
    // images are owned from here on, also when the open fails.
    OpenResult InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, uint64_t cacheSize,
                              uint32_t options, uint64_t fileOffset = 0, uint64_t fileEnd = ~uint64_t(0));
    // The same over a block provider the file takes ownership of (memory streams, tests); it is
    // made with VELTO_NEW under MemoryLabel::File.
    OpenResult InitializeRead(CacheReaderBase* cacher, const ResourceImageGroup& resourceImages, uint32_t options,
                              uint64_t fileOffset = 0, uint64_t fileEnd = ~uint64_t(0));

    // Reference count, starting at 1; the last release destroys the file, which was made with
    // VELTO_NEW under MemoryLabel::Serialization.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    bool HasObject(LocalIdentifierInFileType localIdentifier) const;
    // The caller checks HasObject first; -1 for an absent identifier.
    int GetClassID(LocalIdentifierInFileType localIdentifier) const;
    // False when absent; the script type reference is {-1, 0} when the entry names none.
    bool GetObjectInfo(LocalIdentifierInFileType localIdentifier, int& classID, ScriptTypeReference& scriptType,
                       MemoryLabel& label) const;
    // Appends, in table order, the identifiers of the objects whose class can be produced.
    void GetAllLocalIdentifiers(dynamic_array<LocalIdentifierInFileType>& identifiers) const;
    // The last table entry's identifier, 0 for an empty table.
    LocalIdentifierInFileType GetHighestLocalIdentifier() const;
    const TypeTree* FindTypeTreeOfObject(LocalIdentifierInFileType localIdentifier);

    void AddExternalReference(const ExternalReference& reference);
    const ExternalReferences& GetExternalReferences() const { return m_Externals; }

    // Reads one object's data into object. readMode 1 sets LoadingRead (every caller does).
    // storedType receives the stored tree of the object's type (may be null), converted whether
    // the converting read was used. False, with an error logged, when the object is refused: its
    // stored tree does not fit itself or the object's bytes; nothing is read into it then.
    bool ReadObject(LocalIdentifierInFileType localIdentifier, int readMode, bool isPersistent,
                    const TypeTree** storedType, bool* converted, Object& object);

    SerializedType& GetOrCreateType(int32_t typeID);

    // Whether an object just produced for reading will be read: false, with an error logged the
    // first time, when its stored type tree does not fit itself or the object's bytes. ReadObject
    // checks the same when this was not asked before.
    bool CheckObjectBeforeRead(LocalIdentifierInFileType localIdentifier, Object& object);
    // Objects refused so far.
    uint32_t GetRefusedObjectCount() const { return m_RefusedObjectCount; }
    // The object was refused, with its error, in an earlier opening of this file: refused again,
    // it is counted without another error.
    void MarkRefusalLogged(LocalIdentifierInFileType localIdentifier);

    // Metadata as read.
    uint32_t GetFormatVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_FileEndianess != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees != 0; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    uint32_t GetOptions() const { return m_Options; }
    uint64_t GetFileOffset() const { return m_FileOffset; }
    uint64_t GetFileEnd() const { return m_FileEnd; }
    std::string GetPathName() const;
    const TypeMap& GetTypes() const { return m_Types; }
    const ObjectMap& GetObjects() const { return m_Objects; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    MemoryLabel GetObjectMemoryLabel() const { return m_ObjectMemoryLabel; }
    void SetObjectMemoryLabel(MemoryLabel label) { m_ObjectMemoryLabel = label; }
    CacheReaderBase* GetCacher() const { return m_ReadFile; }
    // Why the last open failed, in a few plain words ("its header is damaged"); empty after a
    // successful one.
    const std::string& GetOpenFailure() const { return m_OpenFailure; }
    ResourceImage* GetResourceImage(int index) const
    {
        return index >= 0 && index < kResourceImageCount ? m_ResourceImages.resourceImages[index] : nullptr;
    }

    // Parsing steps of the open, exposed for tests.
    OpenResult ReadHeader();
    bool ReadMetadata(const uint8_t* data, uint64_t size, uint64_t metadataStart, uint64_t dataOffset,
                      uint64_t objectLimit);
    bool ReadMetadataSwapped(const uint8_t* data, uint64_t size, uint64_t metadataStart, uint64_t dataOffset,
                             uint64_t objectLimit);
    bool ExtractScriptTypes();
    void PatchClassIDs();

private:
    template<bool Swap>
    bool ReadMetadataImpl(const uint8_t* data, uint64_t size, uint64_t dataOffset, uint64_t objectLimit);
    // The metadata's sections, in file order.
    template<bool Swap>
    bool ReadEngineVersionAndTarget(SerializedMetadataReader<Swap>& in);
    template<bool Swap>
    bool ReadTypes(SerializedMetadataReader<Swap>& in);
    template<bool Swap>
    bool ReadObjectTable(SerializedMetadataReader<Swap>& in, uint64_t dataOffset, uint64_t objectLimit);
    template<bool Swap>
    bool ReadScriptTypeTable(SerializedMetadataReader<Swap>& in);
    template<bool Swap>
    bool ReadExternals(SerializedMetadataReader<Swap>& in);
    OpenResult FinishInitializeRead(const ResourceImageGroup& resourceImages, uint32_t options, uint64_t fileOffset,
                                    uint64_t fileEnd);
    // Records why the open fails (the first reason found stands) and answers the failure.
    OpenResult FailOpen(const std::string& reason, OpenResult result = kOpenFailed);
    const ObjectInfo* FindObject(LocalIdentifierInFileType localIdentifier) const;
    ObjectInfo* FindObject(LocalIdentifierInFileType localIdentifier);
    void RepairObjectTableOrder();
    bool IsBuiltinScriptClass(const ScriptTypeReference& reference) const;
    void ReportSerializationMismatch(const Object& object, const ObjectInfo& info, int64_t consumed) const;
    void ReportMalformedTypeTree(int32_t classID) const;
    void ReportRefusedObject(int classID, LocalIdentifierInFileType localIdentifier, const std::string& problem) const;
    SerializedType& TypeOfEntry(const ObjectInfo& info);
    // Compares the type's stored tree with the running program's, once per type; every object
    // read passes the test.
    void CompareLayoutOnce(SerializedType& type, const ObjectInfo& info, Object& object)
    {
        if (type.m_EqualState == -1 && m_HasTypeTrees && type.m_OldType != nullptr)
            CompareLayout(type, info, object);
    }
    void CompareLayout(SerializedType& type, const ObjectInfo& info, Object& object);
    // Checks an object read through its stored tree against it; false, logged the first time,
    // when it is refused (which is remembered). noteFit remembers a fit too. reader covers the
    // object's bytes.
    bool CheckStoredLayout(SerializedType& type, ObjectInfo& info, LocalIdentifierInFileType localIdentifier,
                           CachedReader& reader, bool noteFit);
    void BuildStoredLayout(SerializedType& type);
    // Marks the object refused, counts it and logs it (once per run of the program).
    void RefuseObject(const SerializedType& type, ObjectInfo& info, LocalIdentifierInFileType localIdentifier,
                      CachedReader& reader);

    TypeMap m_Types;
    uint64_t m_FileOffset;
    uint64_t m_FileEnd;
    ObjectMap m_Objects;
    uint8_t m_FileEndianess;
    uint32_t m_Options;
    uint8_t m_HasTypeTrees;
    int32_t m_BuildTarget;
    uint32_t m_Version;
    std::string m_EngineVersion;
    std::string m_OpenFailure;
    MemoryLabel m_ObjectMemoryLabel;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    ExternalReferences m_Externals;
    CacheReaderBase* m_ReadFile;
    ResourceImageGroup m_ResourceImages;
    // Where the last lookup ended (all ones before the first), for in-order walks.
    mutable uint64_t m_LastFoundIndex;
    // The type of the last object read.
    SerializedType* m_LastType;
    int32_t m_LastTypeID;
    // Object reads in progress (one inside another when a read loads an object of this file).
    int32_t m_ReadDepth;
    uint32_t m_RefusedObjectCount;
    // The object table holds a class that PatchClassIDs changes.
    bool m_NeedsClassPatch;
    // The block the last outermost object read ended in, kept locked for the next one.
    CachedReaderHeldBlock m_HeldBlock;
    std::atomic<int32_t> m_RefCount;
};
