// Managed runtime: start and shutdown, the root domain, assemblies and attached threads.
#include "Platform/Managed/ManagedDomain.h"

#include <cstdio>
#include <mutex>

#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedGC.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Keeps the runtime's process-wide state, such as the root domain and the folders, in one record
// reached through State(), and a record for each attached thread in t_Thread. Start brings up the
// collector and the classes before it makes the domain and attaches the caller. Opening an
// assembly needs both a file on disk and an image found by the file's base name; the file's
// content is not read. Other threads attach themselves, and are detached by their own call or as
// they end.
struct RuntimeState
{
    std::mutex mutex;
    ManagedDomain* domain = nullptr;
    bool running = false;
    int commandLineCount = 0;
    EngineString dataFolder;
    EngineString configFolder;
};

RuntimeState& State()
{
    // Allocated on first use and not deleted here, so the record stays usable while static
    // destructors run at exit.
    static RuntimeState* s_State = VELTO_NEW(RuntimeState, MemoryLabel::Mono)();
    return *s_State;
}

thread_local ManagedThread* t_Thread = nullptr;

// A thread that ends while attached is detached on its way out: the collector would
// otherwise try to stop a thread that no longer exists.
struct DetachAtThreadExit
{
    bool armed = false;
    ~DetachAtThreadExit()
    {
        // An explicit detach clears t_Thread but leaves armed set, so both are tested to avoid
        // detaching twice.
        if (armed && t_Thread)
            ManagedThreadDetach(t_Thread);
    }
};
thread_local DetachAtThreadExit t_DetachAtExit;

// Tests by opening for reading, so a file that exists but cannot be read counts as missing.
bool FileExists(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

// "Managed/Game.dll" gives "Game.dll"; a path without a slash is returned whole. The result points
// into the argument and lives only as long as it does.
const char* BaseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}
}

ManagedDomain* ManagedRuntimeInitialize(const char* rootDomainName)
{
    RuntimeState& state = State();
    ManagedGCInitialize();
    ManagedRegisterAllClasses();
    // Called for its side effect: the first call makes the exception and its handle, so one exists
    // before an allocation can fail.
    ManagedGetOutOfMemoryException();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A repeated start keeps the existing domain and its name; the name passed then is ignored.
    if (!state.domain)
    {
        state.domain = VELTO_NEW(ManagedDomain, MemoryLabel::Mono)();
        state.domain->m_Name = rootDomainName ? rootDomainName : kManagedRootDomainName;
    }
    state.running = true;
    if (!t_Thread)
    {
        t_Thread = VELTO_NEW(ManagedThread, MemoryLabel::Mono)();
        t_Thread->m_RegisteredWithCollector = ManagedGCRegisterCurrentThread();
        t_Thread->m_IsMainThread = true;
    }
    return state.domain;
}

void ManagedRuntimeShutdown()
{
    RuntimeState& state = State();
    // Runs before the lock is taken, while the runtime still counts as running. The mutex is not
    // recursive, so a finalizer that called a locking function here, such as ManagedSetFolders,
    // would otherwise block on it.
    ManagedRunAllFinalizers();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.running = false;
}

bool ManagedRuntimeIsRunning() { return State().running; }

void ManagedSetCommandLine(int argc, const char* const*) { State().commandLineCount = argc; }

int ManagedGetCommandLineCount() { return State().commandLineCount; }

void ManagedSetFolders(const char* dataFolder, const char* configFolder)
{
    RuntimeState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dataFolder = dataFolder ? dataFolder : "";
    state.configFolder = configFolder ? configFolder : "";
}

const char* ManagedGetDataFolder() { return State().dataFolder.c_str(); }

const char* ManagedGetConfigFolder() { return State().configFolder.c_str(); }

ManagedDomain* ManagedGetDomain() { return State().domain; }

ManagedAssembly* ManagedDomainOpenAssembly(ManagedDomain* domain, const char* path)
{
    if (!domain || !path || !*path)
        return nullptr;
    RuntimeState& state = State();
    EngineString fullPath = path;
    // With the data folder "/app/Managed", "Game.dll" becomes "/app/Managed/Game.dll"; absolute
    // paths, and any path while no folder is set, stay as given.
    if (path[0] != '/' && !state.dataFolder.empty())
        fullPath = state.dataFolder + "/" + path;
    // Matching on the full path makes a second open return the first record.
    for (ManagedAssembly* assembly : domain->m_Assemblies)
        if (assembly->m_Path == fullPath)
            return assembly;
    if (!FileExists(fullPath.c_str()))
    {
        ErrorString((EngineString("Failed to load assembly '") + fullPath + "': the file does not exist").c_str());
        return nullptr;
    }
    ManagedImage* image = ManagedImageFind(BaseName(path));
    if (!image)
    {
        ErrorString((EngineString("Failed to load assembly '") + fullPath + "': no such image in this program").c_str());
        return nullptr;
    }
    ManagedAssembly* assembly = VELTO_NEW(ManagedAssembly, MemoryLabel::Mono)();
    assembly->m_Path = fullPath;
    assembly->m_Image = image;
    std::lock_guard<std::mutex> lock(state.mutex);
    domain->m_Assemblies.push_back(assembly);
    return assembly;
}

ManagedImage* ManagedAssemblyGetImage(const ManagedAssembly* assembly) { return assembly ? assembly->m_Image : nullptr; }

bool ManagedWriteImageFile(const char* folder, const char* imageName)
{
    EngineString path = EngineString(folder) + "/" + imageName;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
    {
        ErrorString((EngineString("Could not write the image file '") + path + "'").c_str());
        return false;
    }
    // fprintf answers the number of characters written, or a negative value on failure.
    bool written = fprintf(file, "managed image %s\n", imageName) > 0;
    // Buffered data may only reach the disk in fclose, so its result counts too. It stands first
    // in the condition so that the file is closed even when the write failed.
    return fclose(file) == 0 && written;
}

ManagedThread* ManagedThreadCurrent() { return t_Thread; }

ManagedThread* ManagedThreadAttach()
{
    if (t_Thread)
        return t_Thread;
    t_Thread = VELTO_NEW(ManagedThread, MemoryLabel::Mono)();
    t_Thread->m_RegisteredWithCollector = ManagedGCRegisterCurrentThread();
    t_Thread->m_IsMainThread = false;
    // Touching this thread-local also makes sure it is constructed for the thread, so its
    // destructor runs at thread exit.
    t_DetachAtExit.armed = true;
    return t_Thread;
}

void ManagedThreadDetach(ManagedThread* thread)
{
    if (!thread)
        return;
    if (thread != t_Thread)
    {
        ErrorString("A managed thread can only be detached by itself");
        return;
    }
    if (thread->m_RegisteredWithCollector)
        ManagedGCUnregisterCurrentThread();
    // Cleared before the record is deleted, so neither ManagedThreadCurrent nor the exit
    // destructor can see a dangling pointer.
    t_Thread = nullptr;
    VELTO_DELETE(thread, MemoryLabel::Mono);
}
