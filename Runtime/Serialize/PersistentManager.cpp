// PersistentManager: paths and file indices, identifier mapping, opening and closing files,
// reading single objects on demand, and the process-wide instance.
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <climits>

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/ResourceImage.h"

namespace
{
// Set by CreatePersistentManager and cleared again by the destructor and by
// CleanupPersistentManager. The forwarding methods of PersistenceServices test it for null, so the
// object registry may still call them when no manager exists.
PersistentManager* g_PersistentManager = nullptr;
// Optional hook, null until SetLoadedBehaviourScriptFunction is called. ProduceObject tests it
// before each use.
LoadedBehaviourScriptFunction g_LoadedBehaviourScript = nullptr;

const char* const kRecursiveReadError =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either eg. ZoradeZOZUvadode.TextContent should be moved to OnEnable. See "
    "stacktrace.)";

// Folds A-Z only, as the path keys are compared.
std::string FoldPathCase(const std::string& path)
{
    // Works on a copy, byte by byte: "Data/Level0" becomes "data/level0". Slashes, digits and
    // bytes outside A-Z stay as they are, so two paths that differ only in an accented capital get
    // different keys.
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// Compares the whole path without regard to case, so a longer path that merely ends in one of
// these names does not match. A match makes GetSerializedFile open the file with
// BuiltinResourcesOption.
bool IsBuiltinResourcePath(const std::string& path)
{
    return StrICmp(path.c_str(), "library/velto default resources") == 0 ||
           StrICmp(path.c_str(), "library/velto editor resources") == 0;
}

// Looks at whole components between slashes, not at substrings: "a/../b" matches at its second
// component, while "a..b/c" does not. Only '/' separates components here, so callers must turn
// backslashes into slashes first.
bool HasParentComponent(const std::string& path)
{
    size_t start = 0;
    // The bound includes path.size() so that an empty component after a trailing slash is still a
    // valid start for compare. Once the last component is done, start becomes size + 1 and the
    // loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The object registry's door to the one manager.
class PersistenceServices : public ObjectPersistenceServices
{
public:
    Object* ReadObject(int32_t instanceID) override
    {
        return g_PersistentManager ? g_PersistentManager->ReadObject(instanceID) : nullptr;
    }
    bool IsInstanceIDLoadable(int32_t instanceID) override
    {
        return g_PersistentManager && g_PersistentManager->IsInstanceIDLoadable(instanceID);
    }
    void UnpersistObject(int32_t instanceID, int mode) override
    {
        if (g_PersistentManager)
            g_PersistentManager->UnpersistObject(instanceID, mode);
    }
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t localIdentifier) override
    {
        if (g_PersistentManager == nullptr)
            return 0;
        // Packs the two plain values into the structure the manager takes. The file number is
        // relative to the file being read at that moment, so the result is 0 outside an active
        // read.
        LocalSerializedObjectIdentifier reference;
        reference.localSerializedFileIndex = fileID;
        reference.localIdentifierInFile = localIdentifier;
        return g_PersistentManager->LocalIdentifierToInstanceID(reference);
    }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& localIdentifier) override
    {
        // Without a manager the default-constructed reference is what gets copied out, so both
        // output parameters are written on every path.
        LocalSerializedObjectIdentifier reference;
        if (g_PersistentManager)
            reference = g_PersistentManager->InstanceIDToLocalIdentifier(instanceID);
        fileID = reference.localSerializedFileIndex;
        localIdentifier = reference.localIdentifierInFile;
    }
    Object* GetOrProduceObjectForLoading(int32_t instanceID) override
    {
        return g_PersistentManager ? g_PersistentManager->GetOrProduceObjectForLoading(instanceID) : nullptr;
    }
};

PersistenceServices g_PersistenceServices;
} // namespace

void SetLoadedBehaviourScriptFunction(LoadedBehaviourScriptFunction function)
{
    g_LoadedBehaviourScript = function;
}

// ---------------------------------------------------------------------------------------------
// Construction

PersistentManager::PersistentManager()
    : m_Files(MemoryLabel::DynamicArray), m_Remapper(nullptr), m_ActiveReadFile(-1), m_ActiveWriteFile(-1)
{
    // The table reserves these two keys as its markers for empty and deleted buckets, so neither
    // may ever be inserted. Instance identifiers of 0 or below are turned away before an insert,
    // which keeps both markers out of the data.
    m_LoadingTable.set_empty_key(-1);
    m_LoadingTable.set_deleted_key(-2);
    m_Remapper = VELTO_NEW(InstanceIDRemapper, MemoryLabel::Serialization)();
    RegisterBasicConversions();
}

PersistentManager::~PersistentManager()
{
    {
        // Teardown runs in steps: file slots first, then the remapper, then the objects still
        // waiting in the loading table. CloseFileSlot leaves the refused list alone, which is why
        // that list is deleted separately here.
        Mutex::AutoLock fileLock(m_FileLock);
        for (uint64_t i = 0; i < m_Files.size(); ++i)
        {
            CloseFileSlot(int32_t(i), true);
            VELTO_DELETE(m_Files[i].refusedLocalIDs, MemoryLabel::Serialization);
            m_Files[i].refusedLocalIDs = nullptr;
        }
        VELTO_DELETE(m_Remapper, MemoryLabel::Serialization);
        m_Remapper = nullptr;
        ClearConversionFunctions();
        // Objects that were never handed to the registry belong to nobody else.
        Mutex::AutoLock loadingLock(m_LoadingLock);
        for (LoadingTable::iterator it = m_LoadingTable.begin(); it != m_LoadingTable.end(); ++it)
            if (it->second.object)
                FreeObjectMemory(it->second.object);
        m_LoadingTable.clear();
    }
    // Clears the global only if it names this instance, and withdraws the registry's services only
    // if they are still the ones defined above. Services installed by someone else stay in place.
    if (g_PersistentManager == this)
    {
        g_PersistentManager = nullptr;
        if (GetObjectPersistenceServices() == &g_PersistenceServices)
            SetObjectPersistenceServices(nullptr);
    }
}

// Passes the length explicitly and leaves the lookup to the std::string overload, so both string
// types share one index space.
int32_t PersistentManager::FileIndexForPath(const EngineString& path, bool create)
{
    return FileIndexForPath(std::string(path.c_str(), path.size()), create);
}

// Grows the three arrays in step: one file index selects a slot, its global-to-local map and its
// local-to-global map. Adding to only one of them would break the indexing. Growth may also move
// the slots, so a FileSlot pointer or reference must not be held across a call that can register a
// path.
void PersistentManager::AddFileSlot()
{
    m_Files.push_back(FileSlot());
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// ---------------------------------------------------------------------------------------------
// Identifier mapping

int32_t PersistentManager::InstanceIDForPathAndLocalID(const std::string& path, int64_t localID)
{
    // Registers an unknown path but does not open the file, so an identifier can be handed out for
    // an object whose file is not there yet.
    Mutex::AutoLock lock(m_FileLock);
    int32_t index = FileIndexForPath(path, true);
    return m_Remapper->GetOrCreateInstanceID(index, localID);
}

bool PersistentManager::InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& fileIndex, int64_t& localID)
{
    Mutex::AutoLock lock(m_FileLock);
    return m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID);
}

// Returns -1 if the identifier has no mapping, the file cannot be opened, or the object is absent
// or marked destroyed. The lookup opens the file if it is still closed, so this query can cause
// disk access.
int32_t PersistentManager::GetSerializedClassID(int32_t instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return -1;
    SerializedFile* file = FindFileContainingObject(fileIndex, localID);
    return file ? file->GetClassID(localID) : -1;
}

int32_t PersistentManager::GetSerializedClassIDAtPath(const std::string& path, int64_t localID)
{
    Mutex::AutoLock lock(m_FileLock);
    SerializedFile* file = FindFileContainingObject(FileIndexForPath(path, true), localID);
    return file ? file->GetClassID(localID) : -1;
}

bool PersistentManager::IsInstanceIDLoadable(int32_t instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return false;
    SerializedFile* file = FindFileContainingObject(fileIndex, localID);
    if (file == nullptr)
        return false;
    // Being present in the file is not enough: the stored class must be known to this build and
    // must not be abstract, since an abstract class has no instance to produce.
    const ClassInfo* info = Object::GetClassInfo(file->GetClassID(localID));
    return info && !info->isAbstract;
}

int32_t PersistentManager::LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& localRef)
{
    Mutex::AutoLock lock(m_FileLock);
    // Only meaningful while a read is active.
    if (m_ActiveReadFile == -1)
        return 0;
    // The callee takes m_FileLock again on the same thread. Nested locking of this kind runs
    // through the whole class, so the mutex has to be one its owner can take more than once.
    return LocalIdentifierInFileToInstanceID(m_ActiveReadFile, localRef);
}

// Turns a reference as stored in a file into a process-wide identifier. File number 0 means the
// file itself; other numbers go through the map made when the file was opened. If file 3 lists
// file 7 as its first external, the pair (1, 42) becomes the identifier of object 42 in file 7.
int32_t PersistentManager::LocalIdentifierInFileToInstanceID(int32_t fileIndex,
                                                              const LocalSerializedObjectIdentifier& localRef)
{
    // Local identifier 0 is the null reference. Returning early keeps the remapper from creating
    // an identifier for it.
    if (localRef.localIdentifierInFile == 0)
        return 0;
    Mutex::AutoLock lock(m_FileLock);
    if (fileIndex < 0 || uint64_t(fileIndex) >= m_Files.size())
        return 0;
    int32_t target = fileIndex;
    if (localRef.localSerializedFileIndex != 0)
    {
        const FileIDMap& map = m_LocalToGlobal[fileIndex];
        FileIDMap::const_iterator found = map.find(localRef.localSerializedFileIndex);
        // A number with no entry, such as an external that was ignored on opening, resolves to
        // null instead of to some other file.
        if (found == map.end())
            return 0;
        target = found->second;
    }
    return m_Remapper->GetOrCreateInstanceID(target, localRef.localIdentifierInFile);
}

// The reverse direction, for writing: expresses an identifier relative to the file being written.
// Without a mapping or an active write file the default-constructed result comes back. Unlike a
// plain lookup it can change the written file, because a target file it does not know yet is added
// to its external references.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID)
{
    LocalSerializedObjectIdentifier result;
    if (instanceID == 0)
        return result;
    Mutex::AutoLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return result;
    const int32_t writeFile = m_ActiveWriteFile;
    if (writeFile < 0 || uint64_t(writeFile) >= m_Files.size())
        return result;
    int32_t localFile;
    FileIDMap::const_iterator found = m_GlobalToLocal[writeFile].find(fileIndex);
    if (found != m_GlobalToLocal[writeFile].end())
        localFile = found->second;
    else
    {
        SerializedFile* file = m_Files[writeFile].file;
        if (file == nullptr)
            return result;
        ExternalReference reference;
        EngineString path = EnginePathForFileIndex(fileIndex);
        reference.path.assign(path.c_str(), path.size());
        file->AddExternalReference(reference);
        // The new reference is last in the list and numbers start at 1, so the list size after the
        // insert is its number: with two externals present the new one becomes 3. Both maps are
        // updated together, so the next reference to the same file reuses the number.
        localFile = int32_t(file->GetExternalReferences().size());
        m_GlobalToLocal[writeFile][fileIndex] = localFile;
        m_LocalToGlobal[writeFile][localFile] = fileIndex;
    }
    result.localSerializedFileIndex = localFile;
    result.localIdentifierInFile = localID;
    return result;
}

void PersistentManager::ReserveInstanceIDRanges()
{
    {
        Mutex::AutoLock lock(m_FileLock);
        // Only ever raises the counter. Lowering it could hand out an identifier that is already
        // in use.
        if (m_Remapper->GetHighestID() < kReservedPersistentIDs)
            m_Remapper->SetHighestID(kReservedPersistentIDs);
    }
    PushInstanceIDCounter();
}

// ---------------------------------------------------------------------------------------------
// Files

std::string PersistentManager::RealPathForPath(const std::string& path) const
{
    // An explicit remap wins over the normal path rules, and its target is returned exactly as
    // given. Only a path without a remap is made absolute.
    for (const std::pair<std::string, std::string>& remap : m_PathRemaps)
        if (StrICmp(remap.first.c_str(), path.c_str()) == 0)
            return remap.second;
    return PathToAbsolutePath(path.c_str());
}

// Decides whether a path stored in a file may be followed. The order of the tests matters: the
// parent check comes before the "mem:/" and "archive:/" roots are accepted, so it applies to those
// as well. Relative paths pass, and absolute ones must lie below the current directory.
bool PersistentManager::IsExternalPathAllowed(const std::string& stored)
{
    if (stored.empty())
        return false;
    std::string path = stored;
    // Normalised on a copy so that "..\\x" and "../x" are judged alike. The caller keeps the
    // stored spelling for registering the path and for its error message.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (HasParentComponent(path))
        return false;
    if (StartsWith(path, "mem:/") || StartsWith(path, "archive:/"))
        return true;
    // No other roots: a scheme could name a handler the engine did not mount for this.
    if (path.find(':') != std::string::npos)
        return false;
    if (path[0] != '/')
        return true;
    std::string dataFolder = GetCurrentDirectory();
    // Trailing slashes go first because the comparison below expects the separator right after the
    // folder's last character.
    while (dataFolder.size() > 1 && dataFolder.back() == '/')
        dataFolder.pop_back();
    if (dataFolder.empty() || dataFolder == "/")
        return false;
    // The separator test keeps sibling folders out. With "/data/game" as the folder,
    // "/data/game/a" passes, but "/data/game2/a" has '2' where the slash must be. The size test
    // also demands at least one character after that slash.
    return path.size() > dataFolder.size() + 1 && path.compare(0, dataFolder.size(), dataFolder) == 0 &&
           path[dataFolder.size()] == '/';
}

// Opens a file on first use. Null means the index is out of range; a slot whose file member is
// null means the file could not be opened. Failures are not final: each later call tries again, so
// a file that appears afterwards is picked up. The returned pointer holds only until another path
// is registered.
FileSlot* PersistentManager::GetSerializedFile(int32_t index)
{
    Mutex::AutoLock lock(m_FileLock);
    if (index < 0 || uint64_t(index) >= m_Files.size())
        return nullptr;
    if (m_Files[index].file)
        return &m_Files[index];
    std::string path = PathForFileIndex(index);
    if (path.empty())
        return &m_Files[index];
    std::string realPath = RealPathForPath(path);
    if (!IsFileCreated(realPath.c_str()))
        return &m_Files[index];

    const uint32_t options = IsBuiltinResourcePath(path) ? uint32_t(BuiltinResourcesOption) : 0u;
    SerializedFile* file = VELTO_NEW(SerializedFile, MemoryLabel::Serialization)();
    ResourceImageGroup images;
    // The position in this array is also the index in images.resourceImages, so the order has to
    // match the group. Missing companion files leave their entry untouched, and the last entry,
    // "resS", is the one created with the flag set.
    static const char* const kExtensions[kResourceImageCount] = {"resG", "res", "resS"};
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        std::string imagePath = realPath + "." + kExtensions[i];
        if (IsFileCreated(imagePath.c_str()))
            images.resourceImages[i] = VELTO_NEW(ResourceImage, MemoryLabel::Resource)(imagePath, i == 2);
    }
    SerializedFile::OpenResult result = file->InitializeRead(realPath, images, kCacheBlockSize, options, 0);
    // Recorded on success too, so an error from an earlier attempt does not linger.
    // GetLoadErrorMessage chooses its text from this value.
    m_Files[index].loadError = int32_t(result);
    if (result != SerializedFile::kOpenReady)
    {
        const std::string& reason = file->GetOpenFailure();
        m_OpenFailures[index] = reason.empty() ? std::string("it cannot be read") : reason;
        file->Release();
        return &m_Files[index];
    }
    // The slot receives the file only once it is ready, and an old failure reason is dropped at
    // the same time. Earlier refusals are passed on before any object is read, so their errors are
    // not logged again.
    m_OpenFailures.erase(index);
    m_Files[index].file = file;
    ApplyLoggedRefusals(index);
    BuildExternalFileIDMaps(index);
    // Registering the external paths may have moved the slots.
    return &m_Files[index];
}

void PersistentManager::BuildExternalFileIDMaps(int32_t index)
{
    SerializedFile* file = m_Files[index].file;
    if (file == nullptr)
        return;
    const SerializedFile::ExternalReferences& externals = file->GetExternalReferences();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // Numbers follow the position in the stored list, starting at 1. A skipped entry still
        // uses up its number: if the first external is ignored, the second is still 2, as the
        // references inside the file expect.
        const int32_t number = int32_t(i + 1);
        const std::string& path = externals[i].path;
        if (!IsExternalPathAllowed(path))
        {
            ErrorString(FormatString("The serialized file '%s' refers to '%s', which lies outside the data folder; "
                                     "the reference is ignored",
                                     PathForFileIndex(index).c_str(), path.c_str()));
            continue;
        }
        int32_t global = FileIndexForPath(path, true);
        if (global < 0)
            continue;
        m_GlobalToLocal[index][global] = number;
        m_LocalToGlobal[index][number] = global;
    }
    // Written after the loop so that a file which lists itself as an external still maps to 0 when
    // its own index is translated.
    m_GlobalToLocal[index][index] = 0;
    m_LocalToGlobal[index][0] = index;
}

SerializedFile* PersistentManager::GetSerializedFileForPath(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    FileSlot* slot = GetSerializedFile(FileIndexForPath(path, true));
    return slot ? slot->file : nullptr;
}

// Covers objects removed on purpose as well as refused ones, since MarkLocalIDRefused puts its
// identifiers on the same list. The search is linear.
bool PersistentManager::IsLocalIDDestroyed(const FileSlot& slot, int64_t localID) const
{
    if (slot.destroyedLocalIDs == nullptr)
        return false;
    return std::find(slot.destroyedLocalIDs->begin(), slot.destroyedLocalIDs->end(), localID) !=
           slot.destroyedLocalIDs->end();
}

// The common gate for reading: it opens the file if needed and returns null unless the object is
// both present and not marked destroyed. The returned file is not retained, so code that runs a
// read on it must call Retain first.
SerializedFile* PersistentManager::FindFileContainingObject(int32_t index, int64_t localID)
{
    if (index == -1)
        return nullptr;
    Mutex::AutoLock lock(m_FileLock);
    FileSlot* slot = GetSerializedFile(index);
    if (slot == nullptr || slot->file == nullptr || !slot->file->HasObject(localID))
        return nullptr;
    if (IsLocalIDDestroyed(*slot, localID))
        return nullptr;
    return slot->file;
}

bool PersistentManager::IsFileLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    // Asks without creating, so the query neither registers the path nor opens the file.
    int32_t index = FileIndexForPath(path, false);
    return index >= 0 && m_Files[index].file != nullptr;
}

// An empty string means the file is open or that the last result has no message of its own.
// Calling this makes another attempt to open a closed file, so the answer reflects the current
// state on disk.
std::string PersistentManager::GetLoadErrorMessage(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    FileSlot* slot = GetSerializedFile(FileIndexForPath(path, true));
    if (slot == nullptr || slot->file != nullptr)
        return std::string();
    if (slot->loadError == SerializedFile::kOpenVersionTooNew)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this "
                            "version of Velto supports.",
                            path.c_str());
    if (slot->loadError == SerializedFile::kOpenFailed)
        return FormatString("Unknown error occurred while loading '%s'.", path.c_str());
    return std::string();
}

std::string PersistentManager::GetLoadFailureReason(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, true);
    FileSlot* slot = GetSerializedFile(index);
    if (slot == nullptr)
        return "its path is not one the player reads";
    if (slot->file != nullptr)
        return std::string();
    // Tested before the stored reason, because a missing file returns early from GetSerializedFile
    // and can leave a reason from an earlier attempt behind.
    if (!IsFileCreated(RealPathForPath(path).c_str()))
        return "file not found";
    std::map<int32_t, std::string>::const_iterator found = m_OpenFailures.find(index);
    return found != m_OpenFailures.end() ? found->second : std::string("it cannot be read");
}

// Appends to the caller's arrays without clearing them. When classIDs is given, both arrays grow
// together, so entries added by one call line up. Objects marked destroyed or refused are left
// out.
void PersistentManager::FilterLocalIDsInFile(const std::string& path, dynamic_array<int64_t>& localIDs,
                                             dynamic_array<int32_t>* classIDs)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, true);
    FileSlot* slot = GetSerializedFile(index);
    if (slot == nullptr || slot->file == nullptr)
        return;
    SerializedFile* file = slot->file;
    dynamic_array<LocalIdentifierInFileType> all(MemoryLabel::TempAlloc);
    file->GetAllLocalIdentifiers(all);
    for (LocalIdentifierInFileType localID : all)
    {
        if (IsLocalIDDestroyed(m_Files[index], localID))
            continue;
        localIDs.push_back(localID);
        if (classIDs)
            classIDs->push_back(file->GetClassID(localID));
    }
}

void PersistentManager::GetObjectIDsInFile(const std::string& path, dynamic_array<int64_t>& localIDs,
                                           dynamic_array<int32_t>& classIDs)
{
    FilterLocalIDsInFile(path, localIDs, &classIDs);
}

void PersistentManager::GetLocalIDsInFile(const std::string& path, dynamic_array<int64_t>& localIDs)
{
    FilterLocalIDsInFile(path, localIDs, nullptr);
}

void PersistentManager::SetPathRemap(const std::string& from, const std::string& to)
{
    std::vector<std::pair<std::string, std::string>>::iterator it = m_PathRemaps.begin();
    // Finds the place that keeps the list in case-insensitive order. An empty target means
    // removal, and removing a path that has no remap does nothing.
    while (it != m_PathRemaps.end() && StrICmp(it->first.c_str(), from.c_str()) < 0)
        ++it;
    const bool exists = it != m_PathRemaps.end() && StrICmp(it->first.c_str(), from.c_str()) == 0;
    if (to.empty())
    {
        if (exists)
            m_PathRemaps.erase(it);
        return;
    }
    if (!exists)
        m_PathRemaps.insert(it, std::make_pair(from, to));
}

// Binds an already chosen real path to a logical path, bypassing the remaps. It fails if the path
// already has an open file, if the offsets are negative (apart from -1 for fileEnd) or if the file
// does not exist. Here the slot is marked as a stream, which exempts it from UnloadUnusedStreams.
bool PersistentManager::LoadExternalStream(const std::string& path, const std::string& realPath, int32_t options,
                                           int32_t fileOffset, int32_t fileEnd)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, true);
    if (index < 0)
        return false;
    if (m_Files[index].file)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (fileOffset < 0 || fileEnd < -1 || !IsFileCreated(realPath.c_str()))
        return false;
    SerializedFile* file = VELTO_NEW(SerializedFile, MemoryLabel::Serialization)();
    // An end of -1 means no limit and becomes the largest 64-bit value.
    const uint64_t length = fileEnd == -1 ? ~uint64_t(0) : uint64_t(fileEnd);
    SerializedFile::OpenResult result =
        file->InitializeRead(realPath, ResourceImageGroup(), kCacheBlockSize, uint32_t(options), uint64_t(fileOffset),
                             length);
    m_Files[index].loadError = int32_t(result);
    if (result != SerializedFile::kOpenReady)
    {
        file->Release();
        return false;
    }
    m_Files[index].file = file;
    m_Files[index].isStreamFile = true;
    ApplyLoggedRefusals(index);
    BuildExternalFileIDMaps(index);
    Mutex::AutoLock streamLock(m_StreamLock);
    m_StreamPaths.insert(path);
    return true;
}

// Returns a slot to its closed state but keeps its index and path, so instance identifiers stay
// valid and the file can be reopened. The caller decides whether destroyed objects are forgotten.
// The refused list is kept on purpose: it has to outlive the file to stop repeated errors after
// reopening.
void PersistentManager::CloseFileSlot(int32_t index, bool freeDestroyedList)
{
    FileSlot& slot = m_Files[index];
    if (freeDestroyedList && slot.destroyedLocalIDs)
    {
        VELTO_DELETE(slot.destroyedLocalIDs, MemoryLabel::Serialization);
        slot.destroyedLocalIDs = nullptr;
    }
    if (slot.file)
    {
        // Gives up the slot's own reference only. A read in progress holds another one through
        // Retain, so the file stays alive until that read ends.
        slot.file->Release();
        slot.file = nullptr;
    }
    slot.isStreamFile = false;
    // The maps describe the file just closed. BuildExternalFileIDMaps fills them again on the next
    // open, when the external list may be different.
    m_GlobalToLocal[index].clear();
    m_LocalToGlobal[index].clear();
}

void PersistentManager::UnloadStream(const std::string& path, bool forgetDestroyed)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, false);
    if (index < 0 || m_Files[index].file == nullptr)
        return;
    CloseFileSlot(index, forgetDestroyed);
    Mutex::AutoLock streamLock(m_StreamLock);
    m_StreamPaths.erase(path);
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamLock);
    return m_StreamPaths.find(path) != m_StreamPaths.end();
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_FileLock);
    int closed = 0;
    int kept = 0;
    for (uint64_t i = 0; i < m_Files.size(); ++i)
    {
        const FileSlot& slot = m_Files[i];
        if (slot.file == nullptr)
            continue;
        // Closing here also frees the destroyed list, which would bring removed objects back on
        // the next open. Files with entries in that list therefore stay open, as do streams that
        // were loaded explicitly.
        if (slot.isStreamFile || (slot.destroyedLocalIDs && !slot.destroyedLocalIDs->empty()))
        {
            ++kept;
            continue;
        }
        CloseFileSlot(int32_t(i), true);
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

// ---------------------------------------------------------------------------------------------
// Objects

Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID,
                                         int32_t instanceID, int mode)
{
    int classID = 0;
    ScriptTypeReference script;
    MemoryLabel label = MemoryLabel::BaseObject;
    // Fills in the class, script reference and memory label from the file's object table. Nothing
    // has been allocated yet, so an unknown identifier needs no cleanup.
    if (!file.GetObjectInfo(localID, classID, script, label))
        return nullptr;
    Object* object = Object::Produce(classID, instanceID, label, ObjectCreationMode(mode));
    if (object == nullptr)
    {
        ErrorString(FormatString("Could not produce class with ID %d", classID));
        return nullptr;
    }
    // An object whose stored data does not fit its type tree is not loaded: checked before any
    // other object can take its address, so that references to it resolve to null.
    if (!file.CheckObjectBeforeRead(localID, *object))
    {
        // The object is not in the loading table or the registry at this point, so freeing its
        // memory is the only cleanup. Marking the identifier makes later lookups fail early
        // instead of producing and checking it again.
        FreeObjectMemory(object);
        MarkLocalIDRefused(fileIndex, localID);
        return nullptr;
    }
    if (script.pathIdentifier == 0 || !Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
        return object;

    LocalSerializedObjectIdentifier scriptRef;
    scriptRef.localSerializedFileIndex = script.fileIndex;
    scriptRef.localIdentifierInFile = script.pathIdentifier;
    // Resolved against fileIndex directly, because no read of this object is active yet and
    // LocalIdentifierToInstanceID would return 0.
    const int32_t scriptID = LocalIdentifierInFileToInstanceID(fileIndex, scriptRef);
    // The loading table is searched first, as a script loaded in the same batch may not be
    // registered yet. If neither place has it, the hook still receives the identifier together
    // with a null object.
    Object* scriptObject = FindLoadingObject(scriptID);
    if (scriptObject == nullptr)
        scriptObject = FindObjectFromInstanceIDThreadSafe(scriptID);
    if (g_LoadedBehaviourScript)
        g_LoadedBehaviourScript(*object, scriptID, scriptObject);
    return object;
}

bool PersistentManager::ReadEntryData(SerializedFile& file, int32_t fileIndex, int64_t localID, Object& object,
                                      bool persistent)
{
    // The active file and object are state shared with the callbacks made during the read:
    // LocalIdentifierToInstanceID resolves stored references with the first, and
    // IsStoredReferenceOfClass names the second in its error. The old values are restored, not
    // reset to -1, so that a nested read leaves the outer one intact.
    const int32_t previous = m_ActiveReadFile;
    const int64_t previousLocalID = m_ActiveReadLocalID;
    m_ActiveReadFile = fileIndex;
    m_ActiveReadLocalID = localID;
    const TypeTree* storedType = nullptr;
    bool converted = false;
    const bool read = file.ReadObject(localID, 1, persistent, &storedType, &converted, object);
    m_ActiveReadFile = previous;
    m_ActiveReadLocalID = previousLocalID;
    return read;
}

// Undoes a claimed entry after its read failed. The entry leaves the table before the memory is
// freed, so no lookup can return a dangling pointer.
void PersistentManager::DiscardRefusedObject(int32_t instanceID, int32_t fileIndex, int64_t localID)
{
    Mutex::AutoLock fileLock(m_FileLock);
    MarkLocalIDRefused(fileIndex, localID);
    Mutex::AutoLock loadingLock(m_LoadingLock);
    LoadingTable::iterator found = m_LoadingTable.find(instanceID);
    if (found == m_LoadingTable.end())
        return;
    Object* object = found->second.object;
    m_LoadingTable.erase(found);
    if (object)
        FreeObjectMemory(object);
}

void PersistentManager::MarkLocalIDRefused(int32_t fileIndex, int64_t localID)
{
    FileSlot* slot = GetSerializedFile(fileIndex);
    if (slot == nullptr || slot->file == nullptr)
        return;
    // Two lists are kept. This one survives closing the file and only silences repeated errors;
    // the destroyed list below hides the object from lookups while it lasts.
    NoteLoggedRefusal(*slot, localID);
    if (IsLocalIDDestroyed(*slot, localID))
        return;
    if (slot->destroyedLocalIDs == nullptr)
        slot->destroyedLocalIDs = VELTO_NEW(dynamic_array<int64_t>, MemoryLabel::Serialization)(MemoryLabel::DynamicArray);
    slot->destroyedLocalIDs->push_back(localID);
}

void PersistentManager::NoteLoggedRefusal(FileSlot& slot, int64_t localID)
{
    if (slot.refusedLocalIDs == nullptr)
        slot.refusedLocalIDs = VELTO_NEW(dynamic_array<int64_t>, MemoryLabel::Serialization)(MemoryLabel::DynamicArray);
    if (std::find(slot.refusedLocalIDs->begin(), slot.refusedLocalIDs->end(), localID) == slot.refusedLocalIDs->end())
        slot.refusedLocalIDs->push_back(localID);
}

// Only the error is spared: the object is checked again, so a file that changed on disk is read
// as it is now.
void PersistentManager::ApplyLoggedRefusals(int32_t index)
{
    FileSlot& slot = m_Files[index];
    if (slot.refusedLocalIDs == nullptr || slot.file == nullptr)
        return;
    for (int64_t localID : *slot.refusedLocalIDs)
        slot.file->MarkRefusalLogged(localID);
}

// Counts refusals remembered by the slot, so the number remains after the file is closed.
// GetRefusedObjectCount asks the open file instead and reports 0 once it is closed.
uint32_t PersistentManager::GetLoggedRefusalCount(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, false);
    if (index < 0 || uint64_t(index) >= m_Files.size() || m_Files[uint64_t(index)].refusedLocalIDs == nullptr)
        return 0;
    return uint32_t(m_Files[uint64_t(index)].refusedLocalIDs->size());
}

uint32_t PersistentManager::GetRefusedObjectCount(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, false);
    if (index < 0 || uint64_t(index) >= m_Files.size() || m_Files[uint64_t(index)].file == nullptr)
        return 0;
    return m_Files[uint64_t(index)].file->GetRefusedObjectCount();
}

bool PersistentManager::IsStoredReferenceOfClass(int32_t fileID, int64_t pathID, int classID, const char* field)
{
    Mutex::AutoLock lock(m_FileLock);
    // Answers true whenever the class cannot be judged: a reference into another file, no active
    // read, or an object the file does not contain. Only a target in the same file with a wrong
    // class gives false.
    if (fileID != 0 || m_ActiveReadFile < 0 || uint64_t(m_ActiveReadFile) >= m_Files.size())
        return true;
    SerializedFile* file = m_Files[uint64_t(m_ActiveReadFile)].file;
    if (file == nullptr || !file->HasObject(pathID))
        return true;
    const int stored = file->GetClassID(pathID);
    if (Object::IsDerivedFromClassID(stored, classID))
        return true;
    ErrorString(FormatString("The field '%s' of the %s object %lld of the file '%s' names object %lld, a %s where a "
                             "%s belongs: the reference is read as null.",
                             field && field[0] ? field : "?",
                             Object::GetClassNameByID(file->GetClassID(m_ActiveReadLocalID)),
                             (long long)m_ActiveReadLocalID, file->GetPathName().c_str(), (long long)pathID,
                             Object::GetClassNameByID(stored), Object::GetClassNameByID(classID)));
    return false;
}

Object* PersistentManager::ReadObjectForLoading(int32_t instanceID)
{
    Mutex::AutoLock fileLock(m_FileLock);
    Object* started = nullptr;
    // A started entry is returned even if its read is unfinished. This is what ends cycles: if A
    // refers to B and B back to A, the second request for A gets the existing object instead of a
    // second read.
    if (IsReadStarted(instanceID, &started))
        return started;
    // Reading an object the registry already holds would make a second one with its identifier.
    if (Object* loaded = FindObjectFromInstanceIDThreadSafe(instanceID))
        return loaded;
    LoadingLocation location;
    // Claims the read while creating the entry, so ReadPendingObjects will not pick up the same
    // object again.
    Object* object = FindOrProduceLoadingEntry(instanceID, true, location);
    if (object == nullptr)
        return nullptr;
    // Objects of a preallocated range stay out of the remapper, so they are not persistent.
    const bool inRange = m_Remapper->HasPreallocatedRange() && location.fileIndex == m_Remapper->GetRangeFile() &&
                         instanceID >= m_Remapper->GetRangeFirst() && instanceID <= m_Remapper->GetRangeLast();
    // Code run during the read may close the slot. The extra reference keeps the file alive until
    // the read returns.
    location.file->Retain();
    const bool read = ReadEntryData(*location.file, location.fileIndex, location.localID, *object, !inRange);
    location.file->Release();
    if (!read)
    {
        DiscardRefusedObject(instanceID, location.fileIndex, location.localID);
        return nullptr;
    }
    CompleteReadEntry(instanceID);
    return object;
}

Object* PersistentManager::ReadObject(int32_t instanceID)
{
    m_LoadingLock.Lock();
    if (Object* integrated = IntegrateThreadedObject(instanceID))
        return integrated;

    Mutex::AutoLock fileLock(m_FileLock);
    // A non-negative active file means this call came from inside another object's read. Going on
    // would integrate and wake objects that are only partly read, so the request is refused.
    if (m_ActiveReadFile != -1)
    {
        ErrorString(kRecursiveReadError);
        return nullptr;
    }
    // Reading one object can add entries for the objects it refers to. Those are read and
    // integrated before returning, so the caller gets the object with its dependencies processed
    // as well.
    Object* object = ReadObjectForLoading(instanceID);
    if (object)
        LoadRemainingAndIntegrate();
    return object;
}

void PersistentManager::LoadRemainingAndIntegrate()
{
    Mutex::AutoLock fileLock(m_FileLock);
    // Repeats because waking objects can request further ones, which land in the table again. The
    // loop ends only when a pass leaves the table empty.
    for (;;)
    {
        {
            Mutex::AutoLock loadingLock(m_LoadingLock);
            if (m_LoadingTable.empty())
                return;
        }
        ReadPendingObjects();
        IntegrateAllLoadedObjects();
    }
}

void PersistentManager::ReadPendingObjects()
{
    Mutex::AutoLock fileLock(m_FileLock);
    // Identifiers are collected first and read afterwards, because reading inserts into the table
    // and would invalidate an iterator over it. The outer loop then collects whatever those reads
    // added.
    dynamic_array<int32_t> pending(MemoryLabel::TempAlloc);
    pending.reserve(100);
    for (;;)
    {
        pending.resize_uninitialized(0);
        {
            Mutex::AutoLock loadingLock(m_LoadingLock);
            for (LoadingTable::const_iterator it = m_LoadingTable.begin(); it != m_LoadingTable.end(); ++it)
                if (!it->second.readStarted)
                    pending.push_back(it->first);
        }
        if (pending.empty())
            return;
        for (int32_t instanceID : pending)
        {
            if (ReadObjectForLoading(instanceID))
                continue;
            // An object that cannot be read any more would be collected again on every pass.
            Mutex::AutoLock loadingLock(m_LoadingLock);
            LoadingTable::iterator found = m_LoadingTable.find(instanceID);
            // Removes only an entry whose read never started. A read that started and failed has
            // already been cleaned up by DiscardRefusedObject.
            if (found != m_LoadingTable.end() && !found->second.readStarted)
            {
                Object* object = found->second.object;
                m_LoadingTable.erase(found);
                if (object)
                    FreeObjectMemory(object);
            }
        }
    }
}

void PersistentManager::IntegrateAllLoadedObjects()
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    {
        Mutex::AutoLock loadingLock(m_LoadingLock);
        queue.Reserve(m_LoadingTable.size());
        for (LoadingTable::const_iterator it = m_LoadingTable.begin(); it != m_LoadingTable.end(); ++it)
            if (it->second.object)
                queue.Add(it->second.object);
        // The objects now belong to the queue. Emptying the table and dropping the loading lock
        // before registration and waking lets wake code add new entries, which the next pass in
        // LoadRemainingAndIntegrate handles.
        m_LoadingTable.clear();
    }
    queue.RegisterObjects();
    queue.AwakeAll();
}

// Reads the stored data into an existing object, so pointers to it stay valid. The object itself
// bypasses the loading table; only objects newly referenced by its data go through it.
bool PersistentManager::ReloadObjectFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(m_FileLock);
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(object->GetInstanceID(), fileIndex, localID))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = FindFileContainingObject(fileIndex, localID);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    file->Retain();
    const bool read = ReadEntryData(*file, fileIndex, localID, *object, true);
    file->Release();
    // A refused read left the object as it was.
    if (!read)
    {
        // Remembers the refusal to avoid a repeated error but does not add the object to the
        // destroyed list, so a later reload can try again.
        if (FileSlot* slot = GetSerializedFile(fileIndex))
            NoteLoggedRefusal(*slot, localID);
        return false;
    }
    object->AwakeOnLoadingThread();
    AwakeLoadedObject(*object, kDidLoadFromDisk);
    // The data just read may refer to objects that are not loaded yet and now wait in the table.
    LoadRemainingAndIntegrate();
    return true;
}

void PersistentManager::MarkObjectDestroyedInFile(int32_t instanceID)
{
    int32_t fileIndex;
    int64_t localID;
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        return;
    FileSlot* slot = GetSerializedFile(fileIndex);
    if (slot == nullptr || slot->file == nullptr)
        return;
    if (slot->destroyedLocalIDs == nullptr)
        slot->destroyedLocalIDs =
            VELTO_NEW(dynamic_array<int64_t>, MemoryLabel::Serialization)(MemoryLabel::DynamicArray);
    slot->destroyedLocalIDs->push_back(localID);
}

void PersistentManager::UnpersistObject(int32_t instanceID, int mode)
{
    // An object that exists but is not persistent has nothing to undo. A missing object still
    // continues, because its mapping can exist without it.
    Object* object = FindObjectFromInstanceIDThreadSafe(instanceID);
    if (object && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_FileLock);
    // Must come before the mapping is removed, since marking needs it to find the file and local
    // identifier. In other modes the stored object stays available and can be given an identifier
    // again.
    if (mode == 1)
        MarkObjectDestroyedInFile(instanceID);
    m_Remapper->RemoveInstanceID(instanceID);
    if (object)
        object->SetIsPersistent(false);
}

bool PersistentManager::ForgetInstanceIDsOfFile(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, false);
    if (index < 0)
        return false;
    // Drops the identifiers but keeps the path, its index and any open file. True therefore means
    // the path was known, not that identifiers were removed.
    m_Remapper->RemoveFile(index, nullptr);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsOfFile(const std::string& path, std::set<int32_t>& ids)
{
    Mutex::AutoLock lock(m_FileLock);
    const int32_t index = FileIndexForPath(path, false);
    if (index >= 0)
        m_Remapper->CollectLoadedIDsOfFile(index, ids);
}

// ---------------------------------------------------------------------------------------------
// The loading table

Object* PersistentManager::FindLoadingObject(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    Mutex::AutoLock lock(m_LoadingLock);
    LoadingTable::const_iterator found = m_LoadingTable.find(instanceID);
    return found == m_LoadingTable.end() ? nullptr : found->second.object;
}

// A true result can still come with a null object, so callers have to test both. The output is
// written only when the result is true.
bool PersistentManager::IsReadStarted(int32_t instanceID, Object** object)
{
    if (instanceID <= 0)
        return false;
    Mutex::AutoLock lock(m_LoadingLock);
    LoadingTable::const_iterator found = m_LoadingTable.find(instanceID);
    if (found == m_LoadingTable.end() || !found->second.readStarted)
        return false;
    if (object)
        *object = found->second.object;
    return true;
}

// Returns the existing entry or produces an object and adds it. With claimRead false the object
// has its identity but no data yet, and ReadPendingObjects reads it later. With claimRead true the
// caller takes on the read and must complete or discard the entry.
Object* PersistentManager::FindOrProduceLoadingEntry(SerializedFile& file, int32_t fileIndex, int64_t localID,
                                                     int32_t instanceID, bool claimRead)
{
    if (instanceID <= 0)
        return nullptr;
    // Producing may resolve a script reference, which needs the file lock: take it first.
    Mutex::AutoLock fileLock(m_FileLock);
    Mutex::AutoLock loadingLock(m_LoadingLock);
    LoadingTable::iterator found = m_LoadingTable.find(instanceID);
    if (found != m_LoadingTable.end())
    {
        // The flag is only ever set here. A later caller that does not claim the read must not
        // clear it, or the object would be read twice.
        if (claimRead)
            found->second.readStarted = true;
        return found->second.object;
    }
    Object* object = ProduceObject(file, fileIndex, localID, instanceID, kCreateObjectFromNonMainThread);
    if (object == nullptr)
        return nullptr;
    LoadEntry entry;
    entry.instanceID = instanceID;
    entry.object = object;
    entry.readComplete = false;
    entry.readStarted = claimRead;
    m_LoadingTable.insert(std::make_pair(instanceID, entry));
    return object;
}

// Finds the location first and reports it back, because the caller needs the file and local
// identifier for the read. The caller must hold m_FileLock, as the remapper is used here without
// taking it.
Object* PersistentManager::FindOrProduceLoadingEntry(int32_t instanceID, bool claimRead, LoadingLocation& location)
{
    if (!m_Remapper->InstanceIDToFileAndLocalID(instanceID, location.fileIndex, location.localID))
        return nullptr;
    location.file = FindFileContainingObject(location.fileIndex, location.localID);
    if (location.file == nullptr)
        return nullptr;
    return FindOrProduceLoadingEntry(*location.file, location.fileIndex, location.localID, instanceID, claimRead);
}

// Runs the loading-thread wake step and then marks the entry complete. An entry that is already
// gone is ignored.
void PersistentManager::CompleteReadEntry(int32_t instanceID)
{
    if (instanceID <= 0)
        return;
    Mutex::AutoLock lock(m_LoadingLock);
    LoadingTable::iterator found = m_LoadingTable.find(instanceID);
    if (found == m_LoadingTable.end())
        return;
    if (Object* object = found->second.object)
        object->AwakeOnLoadingThread();
    // The wake step may have added entries, which moves them.
    found = m_LoadingTable.find(instanceID);
    if (found != m_LoadingTable.end())
        found->second.readComplete = true;
}

size_t PersistentManager::GetLoadingTableSize()
{
    Mutex::AutoLock lock(m_LoadingLock);
    return m_LoadingTable.size();
}

// ---------------------------------------------------------------------------------------------
// PathNamePersistentManager

PathNamePersistentManager::PathNamePersistentManager() {}

PathNamePersistentManager::~PathNamePersistentManager() {}

// Paths that differ only in ASCII case share one index, and the first spelling seen is the one
// kept: after "Data/A", a request for "data/a" returns the same index. With create false, or once
// the index range is used up, an unknown path gives -1.
int32_t PathNamePersistentManager::FileIndexForPath(const std::string& path, bool create)
{
    std::string key = FoldPathCase(path);
    std::map<std::string, int32_t>::const_iterator found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create || m_Paths.size() >= size_t(INT_MAX))
        return -1;
    // The new index is the current path count and must equal the number of file slots. Adding the
    // path and the slot together keeps PathForFileIndex and m_Files in agreement.
    const int32_t index = int32_t(m_Paths.size());
    m_PathToIndex.insert(std::make_pair(key, index));
    m_Paths.push_back(path);
    AddFileSlot();
    return index;
}

std::string PathNamePersistentManager::PathForFileIndex(int32_t index)
{
    // An unknown index gives an empty path, which GetSerializedFile takes as having no file to
    // open.
    if (index < 0 || size_t(index) >= m_Paths.size())
        return std::string();
    return m_Paths[index];
}

EngineString PathNamePersistentManager::EnginePathForFileIndex(int32_t index)
{
    std::string path = PathForFileIndex(index);
    return EngineString(path.c_str(), path.size());
}

// ---------------------------------------------------------------------------------------------
// The process-wide manager

PersistentManager& GetPersistentManager()
{
    // Requires an existing manager. Code that may run before creation or after cleanup must use
    // GetPersistentManagerPtr and test for null.
    return *g_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

PathNamePersistentManager* CreatePersistentManager()
{
    // A second call fails and leaves the first manager in place, since the registry services and
    // the existing identifiers depend on it.
    if (g_PersistentManager)
    {
        ErrorString("The persistent manager exists already");
        return nullptr;
    }
    PathNamePersistentManager* manager = VELTO_NEW(PathNamePersistentManager, MemoryLabel::Manager)();
    g_PersistentManager = manager;
    // Installed after the global is set, so the registry's first call already finds the manager.
    SetObjectPersistenceServices(&g_PersistenceServices);
    return manager;
}

void CleanupPersistentManager()
{
    // The destructor clears the global, so free through a copy.
    PersistentManager* manager = g_PersistentManager;
    VELTO_DELETE(manager, MemoryLabel::Manager);
    g_PersistentManager = nullptr;
    // Comes last, after the manager's destructor has released its files.
    DestroyAsyncReadManager();
}
