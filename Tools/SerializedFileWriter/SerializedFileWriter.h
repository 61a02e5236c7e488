// SerializedFileWriter: writes serialized files (format versions 9 to 15, either byte order, with or
// without type trees) from objects in the registry, for tests, fuzz seeds and benchmarks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"

class Object;

struct SerializedFileWriteOptions
{
    uint32_t formatVersion = kCurrentSerializedFileVersion;
    bool bigEndian = false;
    bool typeTrees = true;
    std::string engineVersion = kSerializedFileEngineVersion;
    int32_t buildTarget = kSerializedFileBuildTarget;
    // The data area starts at a multiple of this from the file's start, and each object at a
    // multiple of objectAlignment after it.
    uint32_t dataAlignment = 16;
    uint32_t objectAlignment = 8;
    // Transfer flags the objects are written with, besides FileReferences.
    uint32_t transferFlags = 0;
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriteOptions& options = SerializedFileWriteOptions());
    ~SerializedFileWriter();
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    const SerializedFileWriteOptions& GetOptions() const { return m_Options; }

    // Stores an object of the registry under localIdentifier: its data through its StreamWrite
    // transfer, its type through GenerateTypeTree. References to other added objects are written as
    // (0, their identifier); to objects named by MapReference as given; any other as (0, 0).
    // scriptTypeIndex indexes the script type table (-1 none).
    void AddObject(LocalIdentifierInFileType localIdentifier, Object& object, int16_t scriptTypeIndex = -1);
    // The same, stored as an object of classID (type identifier and class): its data and type tree
    // are object's, so a reader of classID meets another layout.
    void AddObjectAs(LocalIdentifierInFileType localIdentifier, Object& object, int classID,
                     int16_t scriptTypeIndex = -1);
    // Stores bytes as they are, with a type of its own (for damaged or foreign data). typeID is
    // the type list key; tree may be null. When the file has type trees, an object's type should
    // have one.
    void AddRawObject(LocalIdentifierInFileType localIdentifier, int32_t typeID, uint16_t classID,
                      const std::vector<uint8_t>& bytes, const TypeTree* tree, int16_t scriptTypeIndex = -1);
    // The script identifier stored with a (negative) script type.
    void SetScriptIdentifier(int32_t typeID, const Hash128& scriptID);
    // References to instanceID are written as (fileIndex, localIdentifier).
    void MapReference(int32_t instanceID, int32_t fileIndex, LocalIdentifierInFileType localIdentifier);

    // External file fileIndex is the n-th reference added (from 1).
    void AddExternalReference(const ExternalReference& reference);
    void AddScriptType(const ScriptTypeReference& reference);

    // The whole file. False (with an error) when a version outside 9 to 15 is asked for.
    bool WriteToBytes(std::vector<uint8_t>& out) const;
    bool WriteToFile(const std::string& path) const;

    // Where the objects landed in the last written file, absolute (data offset included).
    struct WrittenObject
    {
        LocalIdentifierInFileType localIdentifier;
        uint64_t byteStart;
        uint64_t byteSize;
    };
    const std::vector<WrittenObject>& GetWrittenObjects() const { return m_Written; }

private:
    struct StoredObject
    {
        LocalIdentifierInFileType localIdentifier;
        int32_t typeID;
        uint16_t classID;
        int16_t scriptTypeIndex;
        Object* object;                 // null for raw objects
        std::vector<uint8_t> bytes;     // raw objects only
    };
    struct StoredType
    {
        TypeTree* tree = nullptr;       // owned
        Hash128 typeHash;
        Hash128 scriptID;
    };

    bool WriteObjectData(const StoredObject& stored, std::vector<uint8_t>& out) const;
    // order: the objects in ascending identifier, with their data starts and sizes.
    void WriteMetadata(std::vector<uint8_t>& out, const std::vector<size_t>& order,
                       const std::vector<uint64_t>& starts, const std::vector<uint64_t>& sizes) const;

    SerializedFileWriteOptions m_Options;
    std::vector<StoredObject> m_Objects;
    std::map<int32_t, StoredType> m_Types;
    std::map<int32_t, std::pair<int32_t, LocalIdentifierInFileType>> m_References;
    std::vector<ExternalReference> m_Externals;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    mutable std::vector<WrittenObject> m_Written;
};

// Reverses the scalars of data written in this platform's order, field by field as tree describes
// it (array counts included), so the bytes read as a big-endian file's. False when the data does not
// fit the tree.
bool SwapObjectDataByTypeTree(const TypeTree& tree, std::vector<uint8_t>& data);
