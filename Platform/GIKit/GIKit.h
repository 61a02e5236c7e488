// GI kit: the interfaces the engine implements for the kit and the allocator the kit draws on.
// Object GUIDs are the engine's 16-byte Hash128.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Utilities/Hash128.h"

namespace GIKit
{
using GeoGuid = Hash128;

// Byte stream the kit reads its data blocks through. Counts are whole elements.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual size_t Write(const void* source, size_t elementSize, size_t elementCount) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t elementCount) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsAtEnd() const = 0;
    virtual bool IsOk() const = 0;
    // Bytes in the whole stream: stored lengths beyond what is left are refused before any
    // allocation.
    virtual uint64_t GetLength() const = 0;
};

// Where every kit allocation goes between install and uninstall.
class IAllocator
{
public:
    virtual ~IAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* pointer) = 0;
};

// Installing null or uninstalling returns the kit to the C heap.
void InstallAllocator(IAllocator* allocator);
void UninstallAllocator();
IAllocator* GetInstalledAllocator();
void* Allocate(size_t size, size_t alignment = 16);
void Free(void* pointer);

// Host texture storage the kit writes cube-map faces into.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    virtual void* GetFaceData(int face) = 0;
    virtual int GetRowBytes() const = 0;
    virtual int GetNativeIdentifier() const = 0;
    virtual int GetMipCount() const = 0;
    virtual void Upload() = 0;
    virtual void OnBeginWrite() = 0;
    virtual void OnEndWrite() = 0;
    virtual void OnLost() = 0;
    virtual bool IsFormatCompatible(int kitFormat) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() = default;
    virtual IGpuTexture* CreateTexture2D(int width, int height, int kitFormat) = 0;
    virtual IGpuTexture* CreateTexture3D(int width, int height, int depth, int kitFormat) = 0;
    virtual IGpuTexture* CreateCubeTexture(int edge, int kitFormat) = 0;
    virtual IGpuTexture* CreateTextureArray(int width, int height, int layers, int kitFormat) = 0;
};

// Kit texture formats.
enum TextureFormat
{
    kTextureFormatRGBA8 = 1,
    kTextureFormatRGBA16F = 2,
    kTextureFormatRGBA32F = 3,
};

// The kit's work of one solve stage: each call runs one task for the thread and answers 1
// while it found one.
class IStageWorker
{
public:
    virtual ~IStageWorker() = default;
    virtual int ExecuteNextTask(int threadIndex) = 0;
};

// Tells a worker thread that the stage may stop before the tasks run out.
class ICompletionProbe
{
public:
    virtual ~ICompletionProbe() = default;
    virtual bool IsComplete() const = 0;
};

// The per-thread work record of a stage.
struct TaskProcessor
{
    IStageWorker* worker = nullptr;
    ICompletionProbe* probe = nullptr;
    int threadIndex = 0;
};

// Runs each stage on the host's worker threads. The kit owns the group once created and
// releases it; start and stop run on the kit's update thread.
class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int GetNumThreads() const = 0;
    // Runs processors[i] on worker i; returns when every worker has finished its record.
    virtual void ExecuteStage(TaskProcessor* processors, const char* stageName) = 0;
};

// The kit object GUID as 32 lower-case hexadecimal digits.
void GuidToString(const GeoGuid& guid, char text[33]);
}  // namespace GIKit
