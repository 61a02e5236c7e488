// The memory file system a fuzz target reads its input through: made once per process, mounted
// again for every input.
#pragma once

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

inline MemoryFileSystem* MountFuzzMemoryFileSystem()
{
    static MemoryFileSystem* memory = [] {
        GetMemoryManager().ThreadInitialize(0);
        CreateFileSystem();
        return static_cast<MemoryFileSystem*>(GetFileSystem().GetMemoryHandler());
    }();
    GetFileSystem().MountMemoryFileSystem();
    return memory;
}
