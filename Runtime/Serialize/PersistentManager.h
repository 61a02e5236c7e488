// PersistentManager: ties engine objects to serialized files. Paths get file indices, stored
// objects get instance identifiers (and back), files open on first use, objects are read on
// demand or on the loading thread and handed to the object registry when complete.
//
// Locks, always taken in this order: the file lock, the loading lock, the object-creation lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Serialize/InstanceIDRemapper.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/SerializedFile.h"

class IntegrationQueue;
class LoadAwakeQueue;
class Object;

// A stored reference as read from (or written to) a file: external file number (0 the file
// itself) and the local identifier in that file (0 null).
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

struct FileSlot
{
    // One reference held while open; null while closed.
    SerializedFile* file = nullptr;
    // Local identifiers of objects destroyed while the file was open; null until the first.
    dynamic_array<int64_t>* destroyedLocalIDs = nullptr;
    // Local identifiers of objects refused in this run, each logged once: kept while the file is
    // closed, so that an opening after it refuses them again without another error.
    dynamic_array<int64_t>* refusedLocalIDs = nullptr;
    // Result of the last opening: 0 success, 1 newer format than supported, -1 other failure.
    int32_t loadError = 0;
    // Registered through LoadExternalStream; kept by UnloadUnusedStreams.
    bool isStreamFile = false;
};

struct LoadEntry
{
    int32_t instanceID = 0;
    // Produced, not yet in the object registry.
    Object* object = nullptr;
    // Data read and the loading-thread wake step run.
    bool readComplete = false;
    // A read has been claimed.
    bool readStarted = false;
};

// The table's iteration order is the order objects are queued for integration in. Identifiers
// are even and a file's objects take consecutive ones, so halving them keeps that order the order
// the objects were produced in, and the main thread meets them in memory order instead of
// scattered by a mixing hash.
struct LoadingTableHash
{
    size_t operator()(int32_t instanceID) const { return size_t(uint32_t(instanceID) >> 1); }
};
typedef google::dense_hash_map<int32_t, LoadEntry, LoadingTableHash, std::equal_to<int32_t>,
                               InstanceIDMapAllocator<std::pair<const int32_t, LoadEntry>>>
    LoadingTable;

// Sets up a loaded script component from its script object (the scripting bridge installs it);
// script is null when the script is not loaded.
typedef void (*LoadedBehaviourScriptFunction)(Object& behaviour, int32_t scriptInstanceID, Object* script);
void SetLoadedBehaviourScriptFunction(LoadedBehaviourScriptFunction function);

class PersistentManager
{
public:
    enum
    {
        kCacheBlockSize = 7168,
        kReservedPersistentIDs = 10000,
        kUnloadStreamOptions = 256,
    };

    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Path naming; callers hold the file lock. -1 when absent and create is false.
    int32_t FileIndexForPath(const EngineString& path, bool create);
    virtual int32_t FileIndexForPath(const std::string& path, bool create) = 0;
    virtual std::string PathForFileIndex(int32_t index) = 0;
    virtual EngineString EnginePathForFileIndex(int32_t index) = 0;

    void Lock() { m_FileLock.Lock(); }
    void Unlock() { m_FileLock.Unlock(); }

    // Identifier mapping.
    int32_t InstanceIDForPathAndLocalID(const std::string& path, int64_t localID);
    bool InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& fileIndex, int64_t& localID);
    int32_t GetSerializedClassID(int32_t instanceID);
    int32_t GetSerializedClassIDAtPath(const std::string& path, int64_t localID);
    bool IsInstanceIDLoadable(int32_t instanceID);
    // References read while a read is active resolve in the active read file's name space.
    int32_t LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& localRef);
    int32_t LocalIdentifierInFileToInstanceID(int32_t fileIndex, const LocalSerializedObjectIdentifier& localRef);
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int32_t instanceID);
    // The file that references are made relative to while a writer writes it; -1 when none.
    void SetActiveWriteFile(int32_t fileIndex)
    {
        Mutex::AutoLock lock(m_FileLock);
        m_ActiveWriteFile = fileIndex;
    }
    void ReserveInstanceIDRanges();

    // Files. GetSerializedFile and FindFileContainingObject open on demand; callers hold the file lock.
    FileSlot* GetSerializedFile(int32_t index);
    SerializedFile* GetSerializedFileForPath(const std::string& path);
    SerializedFile* FindFileContainingObject(int32_t index, int64_t localID);
    bool IsFileLoaded(const std::string& path);
    std::string GetLoadErrorMessage(const std::string& path);
    // Why the file of path cannot be loaded, in a few plain words: "file not found", or what its
    // open found wrong ("it is cut short: ..."); empty when it opens. Opens it when not open yet.
    std::string GetLoadFailureReason(const std::string& path);
    // How many objects of the open file of path were refused so far, each logged as it was: their
    // stored data does not fit their type tree. 0 when the file is not open.
    uint32_t GetRefusedObjectCount(const std::string& path);
    // How many objects of path were refused in this run, open or closed, each logged once.
    uint32_t GetLoggedRefusalCount(const std::string& path);
    void GetObjectIDsInFile(const std::string& path, dynamic_array<int64_t>& localIDs,
                            dynamic_array<int32_t>& classIDs);
    void GetLocalIDsInFile(const std::string& path, dynamic_array<int64_t>& localIDs);
    void SetPathRemap(const std::string& from, const std::string& to);
    bool LoadExternalStream(const std::string& path, const std::string& realPath, int32_t options,
                            int32_t fileOffset = 0, int32_t fileEnd = -1);
    void UnloadStream(const std::string& path, bool forgetDestroyed);
    bool IsStreamLoaded(const std::string& path);
    void UnloadUnusedStreams();

    // Objects.
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID, int mode);
    Object* ReadObject(int32_t instanceID);
    Object* ReadObjectForLoading(int32_t instanceID);
    bool ReloadObjectFromDisk(Object* object);
    void UnpersistObject(int32_t instanceID, int mode);
    bool ForgetInstanceIDsOfFile(const std::string& path);
    void GetLoadedInstanceIDsOfFile(const std::string& path, std::set<int32_t>& ids);

    // Threaded loading (loading thread unless said otherwise).
    void LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress& progress);
    // True when the path gives no open file. count -1 reads every object of the file.
    bool LoadFileCompletelyThreaded(const std::string& path, int64_t* localIDs, int32_t* instanceIDs, int32_t count,
                                    bool preallocateIDs, LoadProgress& progress);
    void ClearAlreadyLoadedIDs(int32_t* instanceIDs, int32_t count);
    Object* GetOrProduceObjectForLoading(int32_t instanceID);
    void MoveObjectsToAwakeQueue(const int32_t* instanceIDs, int32_t count, LoadAwakeQueue& queue);
    void QueueObjectsForIntegration(IntegrationQueue& queue);
    // Main thread; entered holding the loading lock, always releases it.
    Object* IntegrateThreadedObject(int32_t instanceID);
    // The entry's object, for a caller that already holds the loading lock.
    Object* FindLoadingObjectLocked(int32_t instanceID) const;
    // The main thread's integration only ever tries the loading lock.
    bool TryLockLoading() { return m_LoadingLock.TryLock(); }
    void LockLoading() { m_LoadingLock.Lock(); }
    void UnlockLoading() { m_LoadingLock.Unlock(); }

    // Loading-table helpers; all under the loading lock.
    Object* FindLoadingObject(int32_t instanceID);
    // Whether a read of the identifier has been claimed; object, when given, gets its entry's object.
    bool IsReadStarted(int32_t instanceID, Object** object = nullptr);
    // The entry's object (entries move when the table grows, so no entry pointer is handed out).
    Object* FindOrProduceLoadingEntry(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID,
                                         bool claimRead);
    // Where a loading entry's object is stored.
    struct LoadingLocation
    {
        SerializedFile* file = nullptr;
        int32_t fileIndex = -1;
        int64_t localID = 0;
    };
    // Identifier, then the file holding it, then its loading entry: null when any step finds nothing.
    Object* FindOrProduceLoadingEntry(int32_t instanceID, bool claimRead, LoadingLocation& location);
    void CompleteReadEntry(int32_t instanceID);
    void ReadPendingObjects();
    void IntegrateAllLoadedObjects();
    void LoadRemainingAndIntegrate();

    // Inspection, mainly for tests.
    InstanceIDRemapper& GetRemapper() { return *m_Remapper; }
    int32_t GetActiveReadFile() const { return m_ActiveReadFile; }
    // While an object is read: whether a stored reference of one of its fields, (file index,
    // path identifier), may stand for a reference of the given class. One into the file being read
    // that names an object of another class may not: that is logged with the file, the object and
    // the field. References into other files are checked when they are dereferenced.
    bool IsStoredReferenceOfClass(int32_t fileID, int64_t pathID, int classID, const char* field);
    size_t GetLoadingTableSize();
    size_t GetFileSlotCount() const { return m_Files.size(); }
    const FileSlot* GetFileSlot(int32_t index) const
    {
        return index >= 0 && uint64_t(index) < m_Files.size() ? &m_Files[index] : nullptr;
    }
    const std::map<int32_t, int32_t>& GetGlobalToLocal(int32_t index) const { return m_GlobalToLocal[index]; }
    const std::map<int32_t, int32_t>& GetLocalToGlobal(int32_t index) const { return m_LocalToGlobal[index]; }

    // External-reference paths inside a file stay within the data folder (the current directory)
    // and the engine's own roots; anything else is refused.
    static bool IsExternalPathAllowed(const std::string& path);
    // Where a path's file is read from: its remap, else the absolute path.
    std::string RealPathForPath(const std::string& path) const;

protected:
    void AddFileSlot();

private:
    // Both per-file maps are small and searched by key; assigning overwrites.
    typedef std::map<int32_t, int32_t> FileIDMap;

    void BuildExternalFileIDMaps(int32_t index);
    void CloseFileSlot(int32_t index, bool freeDestroyedList);
    bool IsLocalIDDestroyed(const FileSlot& slot, int64_t localID) const;
    void MarkObjectDestroyedInFile(int32_t instanceID);
    void FilterLocalIDsInFile(const std::string& path, dynamic_array<int64_t>& localIDs,
                              dynamic_array<int32_t>* classIDs);
    // Reads one claimed entry's data with the given file as the active read file.
    // False when the file refused the object: the object is then freed and its loading entry gone.
    bool ReadEntryData(SerializedFile& file, int32_t fileIndex, int64_t localID, Object& object, bool persistent);
    // A refused object's entry leaves the loading table and its identifier counts as destroyed in
    // the open file, so references to it resolve to null instead of reading it again.
    void DiscardRefusedObject(int32_t instanceID, int32_t fileIndex, int64_t localID);
    void MarkLocalIDRefused(int32_t fileIndex, int64_t localID);
    void NoteLoggedRefusal(FileSlot& slot, int64_t localID);
    // A file just opened in the slot learns which of its objects were refused before.
    void ApplyLoggedRefusals(int32_t index);

    dynamic_array<FileSlot> m_Files;
    std::vector<FileIDMap> m_GlobalToLocal;
    std::vector<FileIDMap> m_LocalToGlobal;
    // Why the last opening of a file index failed; no entry once it opens.
    std::map<int32_t, std::string> m_OpenFailures;
    InstanceIDRemapper* m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    int32_t m_ActiveReadFile;
    int64_t m_ActiveReadLocalID = 0;
    int32_t m_ActiveWriteFile;
    std::set<std::string> m_StreamPaths;
    Mutex m_FileLock;
    Mutex m_LoadingLock;
    Mutex m_StreamLock;
    LoadingTable m_LoadingTable;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager();
    ~PathNamePersistentManager() override;

    using PersistentManager::FileIndexForPath;
    int32_t FileIndexForPath(const std::string& path, bool create) override;
    std::string PathForFileIndex(int32_t index) override;
    EngineString EnginePathForFileIndex(int32_t index) override;

private:
    // Keys are the paths with A-Z folded to lower case.
    std::map<std::string, int32_t> m_PathToIndex;
    std::vector<std::string> m_Paths;
};

// One frame's integration step of a loading operation (main thread): registers and wakes queued
// objects while the budget lasts. Never waits for the loading lock. True when the queue was
// empty at the start.
bool IntegrateQueuedObjects(PersistentManager& manager, IntegrationQueue& queue, float timeBudgetMs);

// The one manager of the process; null before it is created and after clean-up.
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
// Creates the path-name manager (label Manager), installs it for the object registry and makes it
// the global one.
PathNamePersistentManager* CreatePersistentManager();
// Destroys it, then stops the asynchronous read thread.
void CleanupPersistentManager();
