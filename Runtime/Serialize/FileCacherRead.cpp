// FileCacherRead: two runs of blocks filled by the read thread, one consumed while the next loads.
#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

// Serves a file block by block from read-ahead buffers filled by asynchronous reads.
// LockCacheBlock finds or loads the run holding a block, queues the following blocks into another
// run, waits for the data and pins the run until UnlockCacheBlock. The lock counts and command
// statuses decide which buffer may be refilled. DirectRead bypasses the runs and reads straight
// into the caller's memory.
FileCacherRead::FileCacherRead(const char* path, uint64_t cacheSize)
    : m_CacheSize(cacheSize)
    , m_FileSize(0)
    , m_Path(PathToAbsolutePath(path))
    , m_BlocksPerRun(int32_t(std::max<uint64_t>(1, kReadAheadBytes / std::max<uint64_t>(cacheSize, 1))))
    , m_ReadRequestCount(0)
{
    FileSystemEntry entry(m_Path.c_str());
    m_FileSize = entry.Size();
    // A small file needs no more room than its own blocks.
    const uint64_t fileBlocks = (m_FileSize + m_CacheSize - 1) / std::max<uint64_t>(m_CacheSize, 1);
    // With a 10000-byte file and 4096-byte blocks, fileBlocks is 14095 / 4096 = 3, so a run never
    // exceeds 3 blocks. An empty file still gets one block.
    m_BlocksPerRun = int32_t(std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(m_BlocksPerRun), fileBlocks)));
    for (Run& run : m_Runs)
        run.buffer = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::File, m_CacheSize * uint64_t(m_BlocksPerRun)));
}

FileCacherRead::~FileCacherRead()
{
    // Pending reads write into the run buffers, so they have to finish before the memory is freed
    // and the file closed.
    for (Run& run : m_Runs)
        AsyncReadWaitForCompletion(run.command);
    for (Run& run : m_Runs)
        VELTO_FREE(MemoryLabel::File, run.buffer);
    AsyncReadCloseCachedFile(m_Path);
}

uint64_t FileCacherRead::BlockBytes(int32_t block) const
{
    // The last block may be short: block 2 of a 10000-byte file with 4096-byte blocks has 10000 -
    // 8192 = 1808 bytes. The block must lie inside the file, or the unsigned subtraction wraps.
    return std::min(m_CacheSize, m_FileSize - uint64_t(block) * m_CacheSize);
}

void FileCacherRead::StartRead(Run& run, int32_t first, int32_t count)
{
    if (IsPastEnd(first))
        return;
    const uint64_t start = uint64_t(first) * m_CacheSize;
    const uint64_t size = std::min(m_CacheSize * uint64_t(count), m_FileSize - start);
    // The command belongs to the run and is overwritten here, so callers must not pass a run whose
    // read is still queued.
    AsyncReadCommand& command = run.command;
    command.path = m_Path;
    command.buffer = run.buffer;
    command.size = size;
    command.offset = start;
    command.kind = AsyncReadKind::Read;
    run.first = first;
    // Rounds up so that a partial final block counts, and holds fewer than the requested blocks
    // near the end of the file.
    run.count = int32_t((size + m_CacheSize - 1) / m_CacheSize);
    ++m_ReadRequestCount;
    AsyncReadRequest(command);
}

FileCacherRead::Run* FileCacherRead::ChooseRun(int32_t block)
{
    for (Run& run : m_Runs)
    {
        if (!run.Holds(block))
            continue;
        // A run whose read failed is read again, this block alone, once nobody holds it: the
        // blocks before a cut in the file still read.
        if (run.command.status == AsyncReadStatus::Failed && run.locked == 0)
            StartRead(run, block, 1);
        return &run;
    }

    // A run that a reader holds is never refilled under it.
    Run* chosen = nullptr;
    for (Run& run : m_Runs)
    {
        if (run.command.status != AsyncReadStatus::Queued && run.locked == 0)
            chosen = &run;
    }
    if (chosen == nullptr)
    {
        for (Run& run : m_Runs)
        {
            if (run.locked == 0)
            {
                chosen = &run;
                break;
            }
        }
        if (chosen == nullptr)
        {
            ErrorString("Could not read '" + m_Path + "': every cache block is locked");
            return nullptr;
        }
        // The unlocked runs are all still loading, so the chosen one must finish before its buffer
        // and command are reused.
        AsyncReadWaitForCompletion(chosen->command);
    }
    StartRead(*chosen, block, m_BlocksPerRun);
    return chosen;
}

// Starts reading the blocks after the current run into the other one, unless it is busy or
// already holds them.
void FileCacherRead::ReadAhead(const Run& current)
{
    const int32_t next = current.first + current.count;
    if (IsPastEnd(next))
        return;
    for (Run& run : m_Runs)
    {
        if (&run == &current)
            continue;
        if (run.command.status != AsyncReadStatus::Queued && run.locked == 0 && !run.Holds(next))
            StartRead(run, next, m_BlocksPerRun);
    }
}

bool FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (block < 0 || IsPastEnd(block))
    {
        *begin = *end = m_Runs[0].buffer;
        return true;
    }
    Run* run = ChooseRun(block);
    if (run == nullptr)
    {
        *begin = *end = m_Runs[0].buffer;
        return false;
    }
    // Queued before the wait below, so the next blocks can load while the caller waits for this
    // one.
    ReadAhead(*run);

    AsyncReadWaitForCompletion(run->command);
    // One bad spot fails the whole run, so the wanted block is retried alone unless another reader
    // holds the buffer.
    if (run->command.status == AsyncReadStatus::Failed && run->count > 1 && run->locked == 0)
    {
        StartRead(*run, block, 1);
        AsyncReadWaitForCompletion(run->command);
    }
    // The lock is taken even when the read failed and false is returned, so that block needs
    // unlocking too.
    ++run->locked;
    *begin = run->buffer + uint64_t(block - run->first) * m_CacheSize;
    *end = *begin + BlockBytes(block);
    if (run->command.status != AsyncReadStatus::Done)
    {
        // A failed read must not pass for file content.
        memset(*begin, 0, size_t(*end - *begin));
        return false;
    }
    return true;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Run& run : m_Runs)
    {
        if (run.Holds(block) && run.locked > 0)
        {
            --run.locked;
            return;
        }
    }
}

bool FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    // Comparing by subtraction avoids the overflow that position + size could hit; the first test
    // keeps the subtraction from wrapping.
    if (position > m_FileSize || m_FileSize - position < size)
        FatalErrorString("m_FileSize - position < size");
    AsyncReadCommand& command = m_DirectReadCommand;
    command.path = m_Path;
    command.buffer = destination;
    command.size = size;
    command.offset = position;
    command.kind = AsyncReadKind::Read;
    AsyncReadRequest(command);
    AsyncReadWaitForCompletion(command);
    return command.status == AsyncReadStatus::Done;
}
