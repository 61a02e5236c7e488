// Managed runtime: start and shutdown, the root domain, assemblies and attached threads.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

#define kManagedRootDomainName "TAMRIX Root Domain"

struct ManagedAssembly
{
    EngineString m_Path;
    ManagedImage* m_Image;
};

struct ManagedDomain
{
    EngineString m_Name;
    dynamic_array<ManagedAssembly*> m_Assemblies{MemoryLabel::Mono};
};

// A thread known to the runtime (and registered with the collector).
struct ManagedThread
{
    bool m_RegisteredWithCollector;
    bool m_IsMainThread;
};

// Starts the collector, builds the class library, runs every class registration, creates
// the root domain and attaches the calling thread as the main thread.
ManagedDomain* ManagedRuntimeInitialize(const char* rootDomainName);
void ManagedRuntimeShutdown();
bool ManagedRuntimeIsRunning();

void ManagedSetCommandLine(int argc, const char* const* argv);
int ManagedGetCommandLineCount();
// The folder of the "Managed" image files and the configuration folder.
void ManagedSetFolders(const char* dataFolder, const char* configFolder);
const char* ManagedGetDataFolder();
const char* ManagedGetConfigFolder();

ManagedDomain* ManagedGetDomain();
// Opens an assembly by file name: the image file must exist (a path relative to the data
// folder is looked up there) and name an image compiled into the program; else null, logged.
ManagedAssembly* ManagedDomainOpenAssembly(ManagedDomain* domain, const char* path);
ManagedImage* ManagedAssemblyGetImage(const ManagedAssembly* assembly);
// Writes the small file that stands for an image in a "Managed" folder.
bool ManagedWriteImageFile(const char* folder, const char* imageName);

// Null when the calling thread is not attached.
ManagedThread* ManagedThreadCurrent();
// Attaches the calling thread (registering it with the collector); the existing record
// when it is attached already.
ManagedThread* ManagedThreadAttach();
// Detaches the calling thread; the record must be the calling thread's own.
void ManagedThreadDetach(ManagedThread* thread);
