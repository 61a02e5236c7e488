// CacheWriterBase: the default operations.
#include "Runtime/Serialize/CacheWriterBase.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

// Gives writers without a single memory address a default that logs an error and answers null.
void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
