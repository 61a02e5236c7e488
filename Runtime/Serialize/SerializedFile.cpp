// SerializedFile: header and metadata parsing, script extraction for old files, class patches and
// the reading of single objects. Every count, offset and size taken from the file is checked
// against the bytes that are there before it is used.
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StoredLayout.h"
#include "Runtime/Serialize/TypeTree.h"

const char* const kSerializedFileEngineVersion = "5.1.1p4";

// A bounded cursor over the metadata block; alignment counts from the block's start.
template<bool Swap>
class SerializedMetadataReader
{
public:
    SerializedMetadataReader(const uint8_t* data, uint64_t size) : m_Begin(data), m_At(data), m_End(data + size) {}

    uint64_t Remaining() const { return uint64_t(m_End - m_At); }
    uint64_t Position() const { return uint64_t(m_At - m_Begin); }
    const uint8_t*& Cursor() { return m_At; }
    const uint8_t* End() const { return m_End; }

    // Unchecked, only where the caller has made sure the bytes are there.
    template<class T, bool Checked = true>
    bool Read(T& value)
    {
        if (Checked && Remaining() < sizeof(T))
            return false;
        memcpy(&value, m_At, sizeof(T));
        m_At += sizeof(T);
        if constexpr (Swap)
            SwapEndianBytes(value);
        return true;
    }
    // Four 32-bit words, each in the file's byte order.
    bool ReadWords(uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
        {
            if (!Read(words[i]))
                return false;
        }
        return true;
    }
    bool ReadHash(Hash128& hash)
    {
        uint32_t words[4];
        if (!ReadWords(words))
            return false;
        memcpy(hash.u64, words, 16);
        return true;
    }
    template<bool Checked = true>
    bool Skip(uint64_t count)
    {
        if (Checked && Remaining() < count)
            return false;
        m_At += count;
        return true;
    }
    template<bool Checked = true>
    bool Align4()
    {
        const uint64_t position = Position();
        return Skip<Checked>(((position + 3) & ~uint64_t(3)) - position);
    }
    // Up to and including a zero byte; a string without one takes the rest of the block.
    void ReadString(std::string& text)
    {
        const uint8_t* zero = static_cast<const uint8_t*>(memchr(m_At, 0, Remaining()));
        const uint8_t* stop = zero ? zero : m_End;
        text.assign(reinterpret_cast<const char*>(m_At), size_t(stop - m_At));
        m_At = zero ? zero + 1 : m_End;
    }
    // A count that cannot be negative and whose entries of at least entrySize bytes must fit.
    bool ReadCount(int32_t& count, uint64_t entrySize)
    {
        if (!Read(count) || count < 0)
            return false;
        return uint64_t(count) * entrySize <= Remaining();
    }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_At;
    const uint8_t* m_End;
};

namespace
{
const char* const kBuiltinDefaultResourcesPath = "library/velto default resources";
enum
{
    kBuiltinScriptPathIdentifier = 12000,
    kBuiltinScriptClassID = 218,
};

bool IsEngineVersionAccepted(const std::string& version)
{
    const size_t lineFeed = version.find('\n');
    if (lineFeed != std::string::npos)
        return version.compare(lineFeed + 1, std::string::npos, "2") == 0;
    return version == kSerializedFileEngineVersion;
}

uint32_t ReadBigEndianU32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

void DeleteTree(TypeTree*& tree)
{
    VELTO_DELETE(tree, MemoryLabel::TypeTree);
    tree = nullptr;
}

// A new stored tree takes the type's plan with it: the plan's steps name the old tree's nodes.
void SetStoredTree(SerializedType& type, TypeTree* tree)
{
    DeleteTree(type.m_OldType);
    VELTO_DELETE(type.m_Plan, MemoryLabel::Serialization);
    type.m_Plan = nullptr;
    VELTO_DELETE(type.m_Layout, MemoryLabel::Serialization);
    type.m_Layout = nullptr;
    type.m_LayoutFits = false;
    type.m_LayoutProblem.clear();
    type.m_OldType = tree;
}
} // namespace

SerializedFile::SerializedFile()
    : m_FileOffset(0)
    , m_FileEnd(0)
    , m_Objects(MemoryLabel::Serialization)
    , m_FileEndianess(0)
    , m_Options(0)
    , m_HasTypeTrees(0)
    , m_BuildTarget(-2)
    , m_Version(0)
    , m_ObjectMemoryLabel(MemoryLabel::BaseObject)
    , m_ScriptTypes(MemoryLabel::Serialization)
    , m_ReadFile(nullptr)
    , m_LastFoundIndex(~uint64_t(0))
    , m_LastType(nullptr)
    , m_LastTypeID(0)
    , m_ReadDepth(0)
    , m_RefusedObjectCount(0)
    , m_NeedsClassPatch(true)
    , m_RefCount(1)
{
}

SerializedFile::~SerializedFile()
{
    // The block provider goes first: its reads in flight use the file. The block kept locked
    // for the next read is unlocked before.
    m_HeldBlock.Release();
    VELTO_DELETE(m_ReadFile, MemoryLabel::File);
    m_ReadFile = nullptr;
    for (auto& type : m_Types)
        SetStoredTree(type.second, nullptr);
    m_Types.clear();
    m_Objects.clear();
    m_ScriptTypes.clear();
    m_Externals.clear();
    for (ResourceImage*& image : m_ResourceImages.resourceImages)
    {
        VELTO_DELETE(image, MemoryLabel::Resource);
        image = nullptr;
    }
}

void SerializedFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~SerializedFile();
    DeleteWithLabel(this, MemoryLabel::Serialization);
}

std::string SerializedFile::GetPathName() const
{
    return m_ReadFile ? m_ReadFile->GetPathName() : std::string();
}

SerializedFile::OpenResult SerializedFile::InitializeRead(const std::string& path,
                                                          const ResourceImageGroup& resourceImages, uint64_t cacheSize,
                                                          uint32_t options, uint64_t fileOffset, uint64_t fileEnd)
{
    if (cacheSize == 0)
        cacheSize = FileCacherRead::kDefaultCacheSize;
    m_ReadFile = VELTO_NEW(FileCacherRead, MemoryLabel::File)(path.c_str(), cacheSize);
    return FinishInitializeRead(resourceImages, options, fileOffset, fileEnd);
}

SerializedFile::OpenResult SerializedFile::InitializeRead(CacheReaderBase* cacher,
                                                          const ResourceImageGroup& resourceImages, uint32_t options,
                                                          uint64_t fileOffset, uint64_t fileEnd)
{
    m_ReadFile = cacher;
    return FinishInitializeRead(resourceImages, options, fileOffset, fileEnd);
}

SerializedFile::OpenResult SerializedFile::FinishInitializeRead(const ResourceImageGroup& resourceImages,
                                                                uint32_t options, uint64_t fileOffset,
                                                                uint64_t fileEnd)
{
    m_ResourceImages = resourceImages;
    m_FileOffset = fileOffset;
    m_OpenFailure.clear();
    if (m_ReadFile == nullptr)
        return FailOpen("it cannot be opened");
    m_FileEnd = fileEnd == ~uint64_t(0) ? m_ReadFile->GetFileLength() : fileEnd;
    // An end beyond the stream does not make bytes appear.
    if (m_FileEnd > m_ReadFile->GetFileLength())
        m_FileEnd = m_ReadFile->GetFileLength();
    m_Options = options | LoadingFromFile;
    m_FileEndianess = (m_Options & ByteSwapped) ? 1 : 0;

    const OpenResult result = ReadHeader();
    if (result != kOpenReady)
        return result;
    if (m_Version <= 10 && !ExtractScriptTypes())
        return FailOpen("its script types are damaged");
    // A table without any class that is patched keeps its entries as they are.
    if (m_NeedsClassPatch)
        PatchClassIDs();
    return kOpenReady;
}

SerializedFile::OpenResult SerializedFile::FailOpen(const std::string& reason, OpenResult result)
{
    if (m_OpenFailure.empty())
        m_OpenFailure = reason;
    return result;
}

SerializedFile::OpenResult SerializedFile::ReadHeader()
{
    if (m_FileEnd < kSerializedFileHeaderSize || m_FileOffset > m_FileEnd - kSerializedFileHeaderSize)
        return FailOpen(FormatString("it is too short to be a serialized file (%llu bytes)",
                                     (unsigned long long)(m_FileEnd > m_FileOffset ? m_FileEnd - m_FileOffset : 0)));
    uint8_t raw[kSerializedFileHeaderSize];
    if (!ReadFromCacheReader(*m_ReadFile, raw, m_FileOffset, kSerializedFileHeaderSize))
        return FailOpen("its header cannot be read");
    SerializedFileHeader header;
    header.m_MetadataSize = ReadBigEndianU32(raw + 0);
    header.m_FileSize = ReadBigEndianU32(raw + 4);
    header.m_Version = ReadBigEndianU32(raw + 8);
    header.m_DataOffset = ReadBigEndianU32(raw + 12);
    header.m_Endianess = raw[16];

    static const char* const kDamagedHeader = "its header is damaged";
    if (header.m_MetadataSize == 0xFFFFFFFFu)
        return FailOpen(kDamagedHeader);
    if (header.m_Version < uint32_t(kMinimumSerializedFileVersion))
        return FailOpen(FormatString("its header is damaged (format version %u)", header.m_Version));
    if (header.m_Version > uint32_t(kCurrentSerializedFileVersion))
        return FailOpen(FormatString("its format version %u is newer than this player reads (%d)", header.m_Version,
                                     int(kCurrentSerializedFileVersion)),
                        kOpenVersionTooNew);
    m_Version = header.m_Version;
    // A stored size beyond the bytes there: the file was cut short, or its size field damaged.
    const auto cutShort = [&](uint64_t stored, uint64_t there) {
        return FailOpen(FormatString("it is cut short or damaged: its header gives %llu bytes, %llu are there",
                                     (unsigned long long)stored, (unsigned long long)there));
    };

    // All positions relative to the serialized file's start, in 64 bits.
    uint64_t metadataStart = 0;
    uint64_t metadataSize = 0;
    uint64_t dataOffset = 0;
    uint64_t objectLimit = 0;
    uint8_t endianess = 0;
    const uint64_t available = m_FileEnd - m_FileOffset;
    if (m_Version >= uint32_t(kFirstVersionWithDataOffset))
    {
        if (header.m_FileSize > available)
            return cutShort(header.m_FileSize, available);
        if (header.m_DataOffset > header.m_FileSize)
            return FailOpen(kDamagedHeader);
        endianess = header.m_Endianess;
        metadataStart = kSerializedFileHeaderSize;
        metadataSize = header.m_MetadataSize;
        // The metadata must lie inside the file.
        if (metadataStart + metadataSize > header.m_FileSize)
            return FailOpen(kDamagedHeader);
        dataOffset = header.m_DataOffset;
        objectLimit = header.m_FileSize;
    }
    else
    {
        if (header.m_MetadataSize == 0)
            return FailOpen(kDamagedHeader);
        if (header.m_FileSize > available)
            return cutShort(header.m_FileSize, available);
        if (header.m_MetadataSize > header.m_FileSize)
            return FailOpen(kDamagedHeader);
        const uint64_t position = uint64_t(header.m_FileSize) - header.m_MetadataSize;
        if (!ReadFromCacheReader(*m_ReadFile, &endianess, m_FileOffset + position, 1))
            return FailOpen("its metadata cannot be read");
        metadataStart = position + 1;
        metadataSize = header.m_MetadataSize - 1;
        dataOffset = 0;
        objectLimit = position;
    }
    if (endianess > 1)
        return FailOpen(kDamagedHeader);
    m_FileEndianess = endianess;

    uint8_t* metadata = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Serialization, metadataSize ? metadataSize : 1));
    if (metadata == nullptr)
        return FailOpen("its metadata does not fit in memory");
    bool ok = ReadFromCacheReader(*m_ReadFile, metadata, m_FileOffset + metadataStart, metadataSize);
    if (ok)
    {
        ok = m_FileEndianess ? ReadMetadataSwapped(metadata, metadataSize, metadataStart, dataOffset, objectLimit)
                             : ReadMetadata(metadata, metadataSize, metadataStart, dataOffset, objectLimit);
    }
    VELTO_FREE(MemoryLabel::Serialization, metadata);
    // The sections name their own damage; what is left is a table that does not read.
    return ok ? kOpenReady : FailOpen("its metadata (type trees and object table) is damaged");
}

bool SerializedFile::ReadMetadata(const uint8_t* data, uint64_t size, uint64_t, uint64_t dataOffset,
                                  uint64_t objectLimit)
{
    return ReadMetadataImpl<false>(data, size, dataOffset, objectLimit);
}

bool SerializedFile::ReadMetadataSwapped(const uint8_t* data, uint64_t size, uint64_t, uint64_t dataOffset,
                                         uint64_t objectLimit)
{
    return ReadMetadataImpl<true>(data, size, dataOffset, objectLimit);
}

template<bool Swap>
bool SerializedFile::ReadEngineVersionAndTarget(SerializedMetadataReader<Swap>& in)
{
    const int32_t version = int32_t(m_Version);
    if (version >= 7)
        in.ReadString(m_EngineVersion);

    if (version >= 8)
    {
        if (!in.Read(m_BuildTarget))
            return false;
        if (m_BuildTarget != kSerializedFileBuildTarget)
        {
            ErrorString(FormatString("The file can not be loaded because it was created for another build target "
                                     "that is not compatible with this platform.\nPlease make sure to build "
                                     "AssetBundles using the build target platform that it is used by.\nFile's "
                                     "Build target is: %d\n",
                                     m_BuildTarget));
            FailOpen(FormatString("it was made for another build target (%d)", int(m_BuildTarget)));
            return false;
        }
    }
    return true;
}

// A tree that cannot be read leaves every object after it unreadable: the whole file fails, and
// says which file and which type.
void SerializedFile::ReportMalformedTypeTree(int32_t classID) const
{
    ErrorString(FormatString("The serialized file '%s' could not be read: the stored type tree of class %d is malformed.",
                             GetPathName().c_str(), int(classID)));
}

// The type list: with hashes from the first version that has them, bare trees before.
template<bool Swap>
bool SerializedFile::ReadTypes(SerializedMetadataReader<Swap>& in)
{
    const int32_t version = int32_t(m_Version);
    if (version >= kFirstVersionWithTypeHashes)
    {
        if (!in.Read(m_HasTypeTrees))
            return false;
        int32_t typeCount = 0;
        if (!in.ReadCount(typeCount, 4 + 16))
            return false;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            int32_t classID = 0;
            if (!in.Read(classID))
                return false;
            SerializedType& type = GetOrCreateType(classID);
            if (classID < 0 && !in.ReadHash(type.m_ScriptID))
                return false;
            if (!in.ReadHash(type.m_OldTypeHash))
                return false;
            if (m_HasTypeTrees)
            {
                TypeTree* tree = VELTO_NEW(TypeTree, MemoryLabel::TypeTree)(MemoryLabel::TypeTree);
                if (!tree->ReadFromFile(in.Cursor(), in.End(), version, Swap))
                {
                    DeleteTree(tree);
                    ReportMalformedTypeTree(classID);
                    FailOpen(FormatString("the stored type tree of class %d is malformed", int(classID)));
                    return false;
                }
                SetStoredTree(type, tree);
            }
        }
    }
    else
    {
        int32_t typeCount = 0;
        if (!in.ReadCount(typeCount, 4))
            return false;
        m_HasTypeTrees = typeCount > 0;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            int32_t classID = 0;
            if (!in.Read(classID))
                return false;
            TypeTree* tree = VELTO_NEW(TypeTree, MemoryLabel::TypeTree)(MemoryLabel::TypeTree);
            if (!tree->ReadFromFile(in.Cursor(), in.End(), version, Swap))
            {
                DeleteTree(tree);
                ReportMalformedTypeTree(classID);
                FailOpen(FormatString("the stored type tree of class %d is malformed", int(classID)));
                return false;
            }
            SerializedType& type = GetOrCreateType(classID);
            SetStoredTree(type, tree);
        }
    }
    return true;
}

namespace
{
// One entry of the object table. Unchecked, the caller has made sure that the entry's bytes and
// the alignment before it are there.
template<bool Checked, bool Swap>
bool ReadObjectTableEntry(SerializedMetadataReader<Swap>& in, int32_t version, LocalIdentifierInFileType& localIdentifier,
                          uint32_t& byteStart, ObjectInfo& info)
{
    if (!Checked && version >= kFirstVersion64BitIdentifiers)
    {
        // The fields of the current layouts lie at fixed offsets from the aligned start.
        in.template Align4<false>();
        const uint8_t* at = in.Cursor();
        uint16_t classID = 0;
        memcpy(&localIdentifier, at, 8);
        memcpy(&byteStart, at + 8, 4);
        memcpy(&info.byteSize, at + 12, 4);
        memcpy(&info.typeID, at + 16, 4);
        memcpy(&classID, at + 20, 2);
        memcpy(&info.scriptTypeIndex, at + 22, 2);
        in.Cursor() = at + 24;
        if (version >= kFirstVersionWithObjectFlags)
            info.flags = *in.Cursor()++;
        if constexpr (Swap)
        {
            SwapEndianBytes(localIdentifier);
            SwapEndianBytes(byteStart);
            SwapEndianBytes(info.byteSize);
            SwapEndianBytes(info.typeID);
            SwapEndianBytes(classID);
            SwapEndianBytes(info.scriptTypeIndex);
        }
        info.classID = int16_t(classID);
        return true;
    }
    if (version >= kFirstVersion64BitIdentifiers)
    {
        if (!in.template Align4<Checked>() || !in.template Read<LocalIdentifierInFileType, Checked>(localIdentifier))
            return false;
    }
    else
    {
        int32_t narrow = 0;
        if (!in.template Read<int32_t, Checked>(narrow))
            return false;
        localIdentifier = narrow;
    }
    uint16_t classID = 0;
    if (!in.template Read<uint32_t, Checked>(byteStart) || !in.template Read<uint32_t, Checked>(info.byteSize) ||
        !in.template Read<int32_t, Checked>(info.typeID) || !in.template Read<uint16_t, Checked>(classID))
        return false;
    info.classID = int16_t(classID);
    if (version >= kFirstVersionWithScriptTypeTable)
    {
        if (!in.template Read<int16_t, Checked>(info.scriptTypeIndex))
            return false;
    }
    else
    {
        if (!in.template Skip<Checked>(2))
            return false;
        info.scriptTypeIndex = -1;
    }
    if (version >= kFirstVersionWithObjectFlags && !in.template Read<uint8_t, Checked>(info.flags))
        return false;
    return true;
}

// The class that stands for a retired one in the object table, -1 for a class kept as it is.
int16_t ReplacedClassID(int16_t classID)
{
    switch (uint16_t(classID))
    {
        case 241: return 240;
        case 243: return 273;
        case 245: return 272;
        case 1012: return 1011;
        default: return -1;
    }
}

// Whether PatchClassIDs may change entries of this class (a script behaviour when its script is
// a built-in class).
bool IsPatchedClassID(int16_t classID)
{
    return uint16_t(classID) == kMonoBehaviourClassID || ReplacedClassID(classID) >= 0;
}
} // namespace

// The object table; every object must end inside the area objects are read from.
template<bool Swap>
bool SerializedFile::ReadObjectTable(SerializedMetadataReader<Swap>& in, uint64_t dataOffset, uint64_t objectLimit)
{
    const int32_t version = int32_t(m_Version);
    const uint64_t entrySize = (version >= kFirstVersion64BitIdentifiers ? 8 : 4) + 4 + 4 + 4 + 2 + 2 +
                               (version >= kFirstVersionWithObjectFlags ? 1 : 0);
    int32_t objectCount = 0;
    if (!in.ReadCount(objectCount, entrySize))
        return false;
    // The entries are written in place; a table that ends early keeps those read before.
    const uint64_t first = m_Objects.size();
    m_Objects.resize_uninitialized(first + uint64_t(objectCount));
    ObjectEntry* entries = m_Objects.data() + first;
    // An entry with its alignment takes at most this many bytes: while they are left, the fields
    // are read without a check each.
    const uint64_t entryWithAlignment = entrySize + 3;
    bool ascending = true;
    m_NeedsClassPatch = false;
    for (int32_t i = 0; i < objectCount; ++i)
    {
        LocalIdentifierInFileType localIdentifier = 0;
        uint32_t byteStart = 0;
        // Filled where it stays: an entry made on the stack and copied in whole reads back its
        // fields' separate stores as one wide load, which stalls every entry.
        ObjectInfo& info = entries[i].second;
        info = ObjectInfo();
        bool ok = true;
        if (in.Remaining() >= entryWithAlignment)
            ReadObjectTableEntry<false>(in, version, localIdentifier, byteStart, info);
        else
            ok = ReadObjectTableEntry<true>(in, version, localIdentifier, byteStart, info);
        // 64-bit sums: the object must end inside the 32-bit range and inside its area.
        const uint64_t start = dataOffset + byteStart;
        const uint64_t end = start + info.byteSize;
        if (!ok || end > 0xFFFFFFFFull || end > objectLimit)
        {
            m_Objects.resize_uninitialized(first + uint64_t(i));
            return false;
        }
        info.byteStart = uint32_t(start);
        if (first + uint64_t(i) > 0 && !(m_Objects[first + uint64_t(i) - 1].first < localIdentifier))
            ascending = false;
        m_NeedsClassPatch |= IsPatchedClassID(info.classID);
        entries[i].first = localIdentifier;
    }
    if (!ascending)
        RepairObjectTableOrder();
    return true;
}

// The script types objects point at, from the version that stores them apart.
template<bool Swap>
bool SerializedFile::ReadScriptTypeTable(SerializedMetadataReader<Swap>& in)
{
    const int32_t version = int32_t(m_Version);
    if (version >= kFirstVersionWithScriptTypeTable)
    {
        int32_t scriptCount = 0;
        if (!in.ReadCount(scriptCount, version >= kFirstVersion64BitIdentifiers ? 12 : 8))
            return false;
        m_ScriptTypes.reserve(uint64_t(scriptCount));
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            ScriptTypeReference reference;
            if (!in.Read(reference.fileIndex))
                return false;
            if (version >= kFirstVersion64BitIdentifiers)
            {
                if (!in.Align4() || !in.Read(reference.pathIdentifier))
                    return false;
            }
            else
            {
                int32_t narrow = 0;
                if (!in.Read(narrow))
                    return false;
                reference.pathIdentifier = narrow;
            }
            m_ScriptTypes.push_back(reference);
        }
    }
    return true;
}

// Each reference holds at least its path's terminator.
template<bool Swap>
bool SerializedFile::ReadExternals(SerializedMetadataReader<Swap>& in)
{
    const int32_t version = int32_t(m_Version);
    int32_t externalCount = 0;
    if (!in.ReadCount(externalCount, 1))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference reference;
        std::string skipped;
        if (version >= 6)
            in.ReadString(skipped);
        if (version >= 5)
        {
            if (!in.ReadWords(reference.guid.data) || !in.Read(reference.type))
                return false;
        }
        if (in.Remaining() == 0)
            return false;
        in.ReadString(reference.path);
        m_Externals.push_back(reference);
    }
    return true;
}

template<bool Swap>
bool SerializedFile::ReadMetadataImpl(const uint8_t* data, uint64_t size, uint64_t dataOffset, uint64_t objectLimit)
{
    SerializedMetadataReader<Swap> in(data, size);
    const int32_t version = int32_t(m_Version);

    if (!ReadEngineVersionAndTarget(in))
        return false;
    if (!ReadTypes(in))
    {
        FailOpen("its type trees are damaged");
        return false;
    }
    if (version >= 7 && version <= 13 && !in.Skip(4))
        return false;
    if (!ReadObjectTable(in, dataOffset, objectLimit))
    {
        FailOpen("its object table is damaged");
        return false;
    }

    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & BuiltinResourcesOption) == 0 &&
        !IsEngineVersionAccepted(m_EngineVersion))
    {
        ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                                 "version: %s.",
                                 GetPathName().c_str(), kSerializedFileEngineVersion, m_EngineVersion.c_str()));
        FailOpen(FormatString("it was written by another engine version (%s)", m_EngineVersion.c_str()));
        return false;
    }

    if (!ReadScriptTypeTable(in) || !ReadExternals(in))
    {
        FailOpen("its list of script types or of the files it refers to is damaged");
        return false;
    }

    if (version >= 5)
    {
        std::string skipped;
        in.ReadString(skipped);
    }
    return true;
}

bool SerializedFile::ExtractScriptTypes()
{
    for (ObjectEntry& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kMonoBehaviourClassID)
            continue;
        TypeMap::const_iterator type = m_Types.find(info.typeID);
        if (type == m_Types.end() || type->second.m_OldType == nullptr)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        int64_t offset = 0;
        TypeTreeIterator child = type->second.m_OldType->Root().Children();
        for (; !child.IsNull(); child = child.Next())
        {
            if (strcmp(child.Name(), "m_Script") == 0)
                break;
            const int32_t byteSize = child.GetNode().m_ByteSize;
            if (byteSize < 0)
                break;
            offset += byteSize;
            if (child.GetNode().m_MetaFlag & AlignAfter)
                offset = (offset + 3) & ~int64_t(3);
        }
        // The reference must lie inside the object's own bytes.
        if (child.IsNull() || strcmp(child.Name(), "m_Script") != 0 || uint64_t(offset) + 8 > info.byteSize)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        uint32_t words[2] = { 0, 0 };
        if (!ReadFromCacheReader(*m_ReadFile, words, m_FileOffset + info.byteStart + uint64_t(offset), 8))
        {
            ErrorString("Script extraction failure");
            return false;
        }
        if (m_FileEndianess)
        {
            SwapEndianBytes(words[0]);
            SwapEndianBytes(words[1]);
        }
        ScriptTypeReference reference;
        reference.fileIndex = int32_t(words[0]);
        reference.pathIdentifier = int32_t(words[1]);
        uint64_t index = 0;
        for (; index < m_ScriptTypes.size(); ++index)
        {
            if (m_ScriptTypes[index].fileIndex == reference.fileIndex &&
                m_ScriptTypes[index].pathIdentifier == reference.pathIdentifier)
                break;
        }
        if (index == m_ScriptTypes.size())
        {
            if (index >= 0x7FFF)
            {
                ErrorString("Script extraction failure");
                return false;
            }
            m_ScriptTypes.push_back(reference);
        }
        info.scriptTypeIndex = int16_t(index);
    }
    return true;
}

bool SerializedFile::IsBuiltinScriptClass(const ScriptTypeReference& reference) const
{
    if (reference.pathIdentifier != kBuiltinScriptPathIdentifier)
        return false;
    if (reference.fileIndex <= 0 || uint64_t(reference.fileIndex - 1) >= m_Externals.size())
        return false;
    const ExternalReference& external = m_Externals[size_t(reference.fileIndex - 1)];
    return external.path == kBuiltinDefaultResourcesPath || external.guid == VeltoGUID(0, 0, 14, 0);
}

void SerializedFile::PatchClassIDs()
{
    for (ObjectEntry& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (uint16_t(info.classID) == kMonoBehaviourClassID)
        {
            if (info.scriptTypeIndex >= 0 && uint64_t(info.scriptTypeIndex) < m_ScriptTypes.size() &&
                IsBuiltinScriptClass(m_ScriptTypes[uint64_t(info.scriptTypeIndex)]))
            {
                info.classID = kBuiltinScriptClassID;
                info.scriptTypeIndex = -1;
            }
        }
        else if (const int16_t replaced = ReplacedClassID(info.classID); replaced >= 0)
            info.classID = replaced;
    }
}

// Lookups are binary searches over the table, which the writer stores in ascending order. A
// damaged table (an identifier changed into another's place or into a copy of another) would make
// an object findable or not depending on the lookup before it, so a producer could make an object
// that the read then cannot find: the table is put in order and a repeated identifier keeps its
// first entry.
void SerializedFile::RepairObjectTableOrder()
{
    bool ascending = true;
    for (uint64_t i = 1; i < m_Objects.size() && ascending; ++i)
        ascending = m_Objects[i - 1].first < m_Objects[i].first;
    if (ascending)
        return;
    std::stable_sort(m_Objects.begin(), m_Objects.end(),
                     [](const ObjectEntry& a, const ObjectEntry& b) { return a.first < b.first; });
    uint64_t kept = 0;
    uint64_t dropped = 0;
    for (uint64_t i = 0; i < m_Objects.size(); ++i)
    {
        if (kept > 0 && m_Objects[kept - 1].first == m_Objects[i].first)
        {
            ++dropped;
            continue;
        }
        m_Objects[kept++] = m_Objects[i];
    }
    m_Objects.resize_uninitialized(kept);
    ErrorString(FormatString("The object table of the file '%s' is out of order: it is sorted by local identifier%s.",
                             GetPathName().c_str(),
                             dropped ? FormatString(" and %llu repeated entries are dropped", (unsigned long long)dropped).c_str()
                                     : ""));
}

const ObjectInfo* SerializedFile::FindObject(LocalIdentifierInFileType localIdentifier) const
{
    // Readers mostly walk the table in order: try the entry after the last one found first.
    const uint64_t hint = m_LastFoundIndex + 1;
    if (hint < m_Objects.size() && m_Objects[hint].first == localIdentifier)
    {
        m_LastFoundIndex = hint;
        return &m_Objects[hint].second;
    }
    // Binary search over the table in file order, which a valid file keeps ascending.
    uint64_t low = 0;
    uint64_t high = m_Objects.size();
    while (low < high)
    {
        const uint64_t middle = low + (high - low) / 2;
        if (m_Objects[middle].first < localIdentifier)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_Objects.size() && m_Objects[low].first == localIdentifier)
    {
        m_LastFoundIndex = low;
        return &m_Objects[low].second;
    }
    return nullptr;
}

ObjectInfo* SerializedFile::FindObject(LocalIdentifierInFileType localIdentifier)
{
    return const_cast<ObjectInfo*>(static_cast<const SerializedFile*>(this)->FindObject(localIdentifier));
}

bool SerializedFile::HasObject(LocalIdentifierInFileType localIdentifier) const
{
    return FindObject(localIdentifier) != nullptr;
}

int SerializedFile::GetClassID(LocalIdentifierInFileType localIdentifier) const
{
    const ObjectInfo* info = FindObject(localIdentifier);
    return info ? int(uint16_t(info->classID)) : -1;
}

bool SerializedFile::GetObjectInfo(LocalIdentifierInFileType localIdentifier, int& classID,
                                   ScriptTypeReference& scriptType, MemoryLabel& label) const
{
    const ObjectInfo* info = FindObject(localIdentifier);
    if (info == nullptr)
        return false;
    classID = int(uint16_t(info->classID));
    scriptType = ScriptTypeReference();
    scriptType.fileIndex = -1;
    scriptType.pathIdentifier = 0;
    if (info->scriptTypeIndex >= 0 && uint64_t(info->scriptTypeIndex) < m_ScriptTypes.size())
        scriptType = m_ScriptTypes[uint64_t(info->scriptTypeIndex)];
    label = m_ObjectMemoryLabel;
    return true;
}

void SerializedFile::GetAllLocalIdentifiers(dynamic_array<LocalIdentifierInFileType>& identifiers) const
{
    for (const ObjectEntry& entry : m_Objects)
    {
        const ClassInfo* info = Object::GetClassInfo(int(uint16_t(entry.second.classID)));
        if (info != nullptr && info->factory != nullptr)
            identifiers.push_back(entry.first);
    }
}

LocalIdentifierInFileType SerializedFile::GetHighestLocalIdentifier() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().first;
}

const TypeTree* SerializedFile::FindTypeTreeOfObject(LocalIdentifierInFileType localIdentifier)
{
    const ObjectInfo* info = FindObject(localIdentifier);
    if (info == nullptr)
        return nullptr;
    TypeMap::const_iterator type = m_Types.find(info->typeID);
    return type == m_Types.end() ? nullptr : type->second.m_OldType;
}

void SerializedFile::AddExternalReference(const ExternalReference& reference)
{
    m_Externals.push_back(reference);
}

SerializedType& SerializedFile::GetOrCreateType(int32_t typeID)
{
    // A new record starts empty with its comparison state -1.
    return m_Types[typeID];
}

void SerializedFile::ReportSerializationMismatch(const Object& object, const ObjectInfo& info, int64_t consumed) const
{
    if (uint16_t(info.classID) == kMonoBehaviourClassID)
    {
        ErrorString(FormatString("A script behaviour has a different serialization layout when loading. (Read %d "
                                 "bytes but expected %d bytes)\nDid you #ifdef VELTO_EDITOR a section of your "
                                 "serialized properties in any of your scripts?",
                                 int(consumed), int(info.byteSize)));
        return;
    }
    ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                             "bytes)",
                             Object::GetClassNameByID(object.GetClassIDVirtual()), int(consumed),
                             int(info.byteSize)));
}

void SerializedFile::ReportRefusedObject(int classID, LocalIdentifierInFileType localIdentifier,
                                         const std::string& problem) const
{
    ErrorString(FormatString("The %s object %lld of the file '%s' is not loaded: %s.", Object::GetClassNameByID(classID),
                             (long long)localIdentifier, GetPathName().c_str(), problem.c_str()));
}

SerializedType& SerializedFile::TypeOfEntry(const ObjectInfo& info)
{
    // Objects of one type mostly follow each other; map entries never move.
    if (m_LastType == nullptr || m_LastTypeID != info.typeID)
    {
        m_LastType = &GetOrCreateType(info.typeID);
        m_LastTypeID = info.typeID;
    }
    return *m_LastType;
}

__attribute__((noinline)) void SerializedFile::CompareLayout(SerializedType& type, const ObjectInfo& info,
                                                             Object& object)
{
    // Script types are never compared.
    if (object.GetClassIDVirtual() != info.typeID)
        return;
    TypeTree current(MemoryLabel::TypeTree);
    GenerateTypeTreeOfObject(object, current, m_Options | ForLayoutComparison);
    type.m_EqualState = TypeTree::IsEqual(current.Root(), type.m_OldType->Root()) ? 0 : 1;
}

// Once per type: the tree must describe data at all.
__attribute__((noinline)) void SerializedFile::BuildStoredLayout(SerializedType& type)
{
    type.m_Layout = VELTO_NEW(StoredLayout, MemoryLabel::Serialization)(MemoryLabel::Serialization);
    std::string problem;
    type.m_LayoutFits = type.m_Layout->Build(*type.m_OldType, problem);
    if (!type.m_LayoutFits)
        type.m_LayoutProblem = "its stored type tree is inconsistent: " + problem;
}

__attribute__((noinline, cold)) void SerializedFile::RefuseObject(const SerializedType& type, ObjectInfo& info,
                                                                  LocalIdentifierInFileType localIdentifier,
                                                                  CachedReader& reader)
{
    info.layoutState = kLayoutRefused;
    ++m_RefusedObjectCount;
    if (info.refusalLogged)
        return;
    info.refusalLogged = 1;
    const std::string problem =
        type.m_LayoutFits ? "its stored data does not fit its type tree: " +
                                type.m_Layout->Explain(reader, int64_t(m_FileOffset + info.byteStart),
                                                       int64_t(info.byteSize), m_FileEndianess != 0)
                          : type.m_LayoutProblem;
    ReportRefusedObject(int(uint16_t(info.classID)), localIdentifier, problem);
}

// Every object read through a stored tree passes here: the walk answers, the rest is out of line.
// A fit is noted only when asked (a check ahead of the read): an object is mostly read once, and
// a note per object would dirty the whole object table.
inline bool SerializedFile::CheckStoredLayout(SerializedType& type, ObjectInfo& info,
                                              LocalIdentifierInFileType localIdentifier, CachedReader& reader,
                                              bool noteFit)
{
    if (info.layoutState != kLayoutUnchecked)
        return info.layoutState == kLayoutFits;
    if (type.m_Layout == nullptr)
        BuildStoredLayout(type);
    if (type.m_LayoutFits && type.m_Layout->Fits(reader, int64_t(m_FileOffset + info.byteStart),
                                                 int64_t(info.byteSize), m_FileEndianess != 0))
    {
        if (noteFit)
            info.layoutState = kLayoutFits;
        return true;
    }
    RefuseObject(type, info, localIdentifier, reader);
    return false;
}

void SerializedFile::MarkRefusalLogged(LocalIdentifierInFileType localIdentifier)
{
    if (ObjectInfo* info = FindObject(localIdentifier))
        info->refusalLogged = 1;
}

bool SerializedFile::CheckObjectBeforeRead(LocalIdentifierInFileType localIdentifier, Object& object)
{
    ObjectInfo* info = FindObject(localIdentifier);
    if (info == nullptr || m_ReadFile == nullptr)
        return true;
    if (info->layoutState != kLayoutUnchecked)
        return info->layoutState == kLayoutFits;
    SerializedType& type = TypeOfEntry(*info);
    CompareLayoutOnce(type, *info, object);
    // Objects read by the stream transfers are checked by what they consume.
    if (type.m_OldType == nullptr || type.m_EqualState == 0)
        return true;
    // Outside any read, the block the last read ended in is most likely where this object lies.
    CachedReader reader;
    reader.InitRead(*m_ReadFile, m_FileOffset + info->byteStart, info->byteSize,
                    m_ReadDepth == 0 ? &m_HeldBlock : nullptr);
    const bool fits = CheckStoredLayout(type, *info, localIdentifier, reader, true);
    reader.End();
    return fits;
}

bool SerializedFile::ReadObject(LocalIdentifierInFileType localIdentifier, int readMode, bool isPersistent,
                                const TypeTree** storedType, bool* converted, Object& object)
{
    if (converted)
        *converted = false;
    if (storedType)
        *storedType = nullptr;
    ObjectInfo* found = FindObject(localIdentifier);
    if (found == nullptr || m_ReadFile == nullptr)
        return true;
    // Read in place: the table stays as it is while its file is open, and a copy's wide store
    // read back field by field stalls every object.
    const ObjectInfo& info = *found;
    SerializedType& type = TypeOfEntry(info);
    // A read nested in another one (an object loaded while one of the same file is read) locks
    // and unlocks its blocks itself, so that it never holds a block under the outer read.
    CachedReaderHeldBlock* held = m_ReadDepth == 0 ? &m_HeldBlock : nullptr;
    ++m_ReadDepth;

    CompareLayoutOnce(type, info, object);

    object.SetIsPersistent(isPersistent);

    uint32_t flags = m_Options | FileReferences;
    if (m_FileEndianess)
        flags |= ByteSwapped;
    if (readMode != 0)
        flags |= LoadingRead;
    const uint64_t start = m_FileOffset + info.byteStart;
    int64_t consumed = 0;
    bool mismatch = false;
    bool outOfBounds = false;

    if (type.m_OldType != nullptr && type.m_EqualState != 0)
    {
        // The stored tree is what the read goes by: it must describe exactly the object's bytes,
        // or the read would fill the object with what other fields hold.
        ConvertingRead transfer(type.m_OldType->Root(), int64_t(start), int32_t(info.byteSize), flags,
                                m_ObjectMemoryLabel);
        transfer.GetCachedReader().InitRead(*m_ReadFile, start, info.byteSize, held);
        if (!CheckStoredLayout(type, *found, localIdentifier, transfer.GetCachedReader(), false))
        {
            transfer.GetCachedReader().End();
            --m_ReadDepth;
            if (storedType)
                *storedType = type.m_OldType;
            return false;
        }
        object.Reset();
        if (type.m_Plan == nullptr)
            type.m_Plan = VELTO_NEW(ConvertingReadPlan, MemoryLabel::Serialization)(MemoryLabel::Serialization);
        transfer.SetPlan(type.m_Plan);
        ConvertingReadObject(object, transfer);
        consumed = int64_t(transfer.GetCachedReader().End() - start);
        mismatch = consumed > int64_t(info.byteSize);
        outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
        if (converted)
            *converted = true;
    }
    else if (m_FileEndianess)
    {
        StreamReadSwapped transfer(flags, m_ObjectMemoryLabel);
        transfer.GetCachedReader().InitRead(*m_ReadFile, start, info.byteSize, held);
        object.Transfer(transfer);
        consumed = int64_t(transfer.GetCachedReader().End() - start);
        mismatch = consumed != int64_t(info.byteSize);
        outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    }
    else
    {
        StreamRead transfer(flags, m_ObjectMemoryLabel);
        transfer.GetCachedReader().InitRead(*m_ReadFile, start, info.byteSize, held);
        transfer.GetCachedReader().SetResourceImages(m_ResourceImages.resourceImages);
        object.Transfer(transfer);
        consumed = int64_t(transfer.GetCachedReader().End() - start);
        mismatch = consumed != int64_t(info.byteSize);
        outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    }
    --m_ReadDepth;
    if (mismatch)
        ReportSerializationMismatch(object, info, consumed);
    if (outOfBounds)
    {
        // What was read before the data ended cannot be trusted as a whole (a damaged count can
        // leave thousands of entries): the object goes back to its defaults instead.
        ErrorString(FormatString("The %s object %lld of the file '%s' could not be read: its stored data ends early. "
                                 "It is reset to its defaults.",
                                 Object::GetClassNameByID(object.GetClassIDVirtual()), (long long)localIdentifier,
                                 GetPathName().c_str()));
        object.Reset();
    }

    if (storedType)
        *storedType = type.m_OldType;
    if (m_Options & BuiltinResourcesOption)
        object.SetHideFlags(63);
    return true;
}
