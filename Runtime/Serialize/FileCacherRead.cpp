// FileCacherRead: two block slots filled by the read thread, one consumed while the next loads.
#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

FileCacherRead::FileCacherRead(const char* path, uint64_t cacheSize)
    : m_CacheSize(cacheSize)
    , m_FileSize(0)
    , m_Path(PathToAbsolutePath(path))
{
    FileSystemEntry entry(m_Path.c_str());
    m_FileSize = entry.Size();
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::File, m_CacheSize));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
        AsyncReadWaitForCompletion(slot.command);
    for (Slot& slot : m_Slots)
        VELTO_FREE(MemoryLabel::File, slot.buffer);
    AsyncReadCloseCachedFile(m_Path);
}

void FileCacherRead::StartRead(Slot& slot, int32_t block)
{
    if (IsPastEnd(block))
        return;
    const uint64_t start = uint64_t(block) * m_CacheSize;
    AsyncReadCommand& command = slot.command;
    command.path = m_Path;
    command.buffer = slot.buffer;
    command.size = std::min(m_CacheSize, m_FileSize - start);
    command.offset = start;
    command.kind = AsyncReadKind::Read;
    slot.block = block;
    AsyncReadRequest(command);
}

FileCacherRead::Slot* FileCacherRead::ChooseSlot(int32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block != block)
            continue;
        // A block whose read failed is read again once nobody holds it.
        if (slot.command.status == AsyncReadStatus::Failed && slot.locked == 0)
            StartRead(slot, block);
        return &slot;
    }

    // A slot that a reader holds is never refilled under it.
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
    {
        if (slot.command.status != AsyncReadStatus::Queued && slot.locked == 0)
            chosen = &slot;
    }
    if (chosen == nullptr)
    {
        for (Slot& slot : m_Slots)
        {
            if (slot.locked == 0)
            {
                chosen = &slot;
                break;
            }
        }
        if (chosen == nullptr)
        {
            ErrorString("Could not read '" + m_Path + "': every cache block is locked");
            return nullptr;
        }
        AsyncReadWaitForCompletion(chosen->command);
    }
    StartRead(*chosen, block);
    return chosen;
}

bool FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (block < 0 || IsPastEnd(block))
    {
        *begin = *end = m_Slots[0].buffer;
        return true;
    }
    Slot* slot = ChooseSlot(block);
    if (slot == nullptr)
    {
        *begin = *end = m_Slots[0].buffer;
        return false;
    }
    Slot& other = m_Slots[slot == &m_Slots[0] ? 1 : 0];
    if (other.command.status != AsyncReadStatus::Queued && other.locked == 0 && other.block != block + 1)
        StartRead(other, block + 1);

    AsyncReadWaitForCompletion(slot->command);
    ++slot->locked;
    *begin = slot->buffer;
    *end = slot->buffer + slot->command.size;
    if (slot->command.status != AsyncReadStatus::Done)
    {
        // A failed read must not pass for file content.
        memset(slot->buffer, 0, slot->command.size);
        return false;
    }
    return true;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == block && slot.locked > 0)
        {
            --slot.locked;
            return;
        }
    }
}

bool FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size)
{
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
