// The thread-shared base lives with the other thread primitives.
#pragma once

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ThreadSharedObject.h"
