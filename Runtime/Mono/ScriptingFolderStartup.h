// The managed runtime started over a new folder that holds the given images, and a scripting
// manager awake over them: the start-up of fuzz targets and benchmarks that run script code.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/MonoManager.h"

// folderTemplate ends in "XXXXXX" and outlives the run: the runtime keeps the folder's name.
inline MonoManager* StartScriptingInNewFolder(char* folderTemplate, std::initializer_list<const char*> images)
{
    if (!mkdtemp(folderTemplate))
        abort();
    const char* arguments[] = {""};
    InitializeScriptingRuntime(folderTemplate, folderTemplate, 1, arguments);
    for (const char* image : images)
        ManagedWriteImageFile(folderTemplate, image);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames().assign(images.begin(), images.end());
    manager->Awake(0);
    return manager;
}
