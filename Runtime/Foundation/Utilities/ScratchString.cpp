// Utilities: the scratch string and scratch buffer over the temporary allocator.
#include "Runtime/Foundation/Utilities/ScratchString.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

static const int kScratchAlignment = 16;

static bool CheckScratchLength(size_t length)
{
    if (length <= ScratchString::kMaxLength)
        return true;
    ErrorString("ScratchString: text longer than the string length limit refused");
    return false;
}

ScratchString::ScratchString()
    : m_Data(m_Inline), m_Size(0), m_Capacity(kInlineCapacity)
{
    m_Inline[0] = '\0';
}

ScratchString::ScratchString(const char* text)
    : ScratchString()
{
    assign(text, std::strlen(text));
}

ScratchString::ScratchString(const char* characters, size_t length)
    : ScratchString()
{
    assign(characters, length);
}

ScratchString::ScratchString(std::string_view text)
    : ScratchString()
{
    assign(text.data(), text.size());
}

ScratchString::ScratchString(const ScratchString& other)
    : ScratchString()
{
    assign(other.m_Data, other.m_Size);
}

ScratchString::ScratchString(ScratchString&& other) noexcept
    : ScratchString()
{
    *this = static_cast<ScratchString&&>(other);
}

ScratchString::~ScratchString()
{
    ReleaseHeap();
}

ScratchString& ScratchString::operator=(const ScratchString& other)
{
    if (this != &other)
        assign(other.m_Data, other.m_Size);
    return *this;
}

ScratchString& ScratchString::operator=(ScratchString&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.IsInline())
    {
        assign(other.m_Data, other.m_Size);
    }
    else
    {
        ReleaseHeap();
        m_Data = other.m_Data;
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        other.m_Data = other.m_Inline;
        other.m_Capacity = kInlineCapacity;
    }
    other.m_Size = 0;
    other.m_Data[0] = '\0';
    return *this;
}

size_t ScratchString::RecommendCapacity(size_t length)
{
    if (length <= kInlineCapacity)
        return kInlineCapacity;
    // Blocks are (length + 16) rounded down to 16 bytes, one of them for the terminator.
    size_t block = (length + 16) & ~size_t(15);
    return block - 1;
}

bool ScratchString::Reallocate(size_t capacity)
{
    if (capacity <= kInlineCapacity)
    {
        if (IsInline())
            return true;
        char* heap = m_Data;
        std::memcpy(m_Inline, heap, m_Size + 1);
        FreeWithLabel(heap, MemoryLabel::TempAlloc);
        m_Data = m_Inline;
        m_Capacity = kInlineCapacity;
        return true;
    }
    char* block = static_cast<char*>(AllocateWithLabel(capacity + 1, kScratchAlignment, MemoryLabel::TempAlloc, 0, "", __LINE__));
    if (block == nullptr)
        return false;
    std::memcpy(block, m_Data, m_Size + 1);
    ReleaseHeap();
    m_Data = block;
    m_Capacity = capacity;
    return true;
}

void ScratchString::ReleaseHeap()
{
    if (!IsInline())
        FreeWithLabel(m_Data, MemoryLabel::TempAlloc);
    m_Data = m_Inline;
    m_Capacity = kInlineCapacity;
}

ScratchString& ScratchString::assign(const char* characters, size_t length)
{
    if (!CheckScratchLength(length))
        return *this;
    if (length <= m_Capacity)
    {
        std::memmove(m_Data, characters, length);
    }
    else
    {
        // A new block sized for the new text; the old one goes after the copy, since the
        // source may lie inside it.
        size_t capacity = RecommendCapacity(length);
        char* block = static_cast<char*>(AllocateWithLabel(capacity + 1, kScratchAlignment, MemoryLabel::TempAlloc, 0, "", __LINE__));
        if (block == nullptr)
            return *this;
        std::memcpy(block, characters, length);
        ReleaseHeap();
        m_Data = block;
        m_Capacity = capacity;
    }
    m_Size = length;
    m_Data[length] = '\0';
    return *this;
}

ScratchString& ScratchString::Append(const char* characters, size_t length)
{
    if (length > kMaxLength - m_Size)
    {
        CheckScratchLength(size_t(-1));
        return *this;
    }
    size_t needed = m_Size + length;
    if (needed > m_Capacity)
    {
        // The old block is freed only after the copy, so the source may be our own text.
        size_t grown = m_Capacity * 2;
        if (grown < needed)
            grown = needed;
        if (grown < kInlineCapacity + 1)
            grown = kInlineCapacity + 1;
        if (grown > kMaxLength)
            grown = kMaxLength;
        char* old = IsInline() ? nullptr : m_Data;
        char* block = static_cast<char*>(AllocateWithLabel(RecommendCapacity(grown) + 1, kScratchAlignment, MemoryLabel::TempAlloc, 0, "", __LINE__));
        if (block == nullptr)
            return *this;
        std::memcpy(block, m_Data, m_Size);
        std::memcpy(block + m_Size, characters, length);
        m_Data = block;
        m_Capacity = RecommendCapacity(grown);
        if (old != nullptr)
            FreeWithLabel(old, MemoryLabel::TempAlloc);
    }
    else
    {
        std::memmove(m_Data + m_Size, characters, length);
    }
    m_Size = needed;
    m_Data[m_Size] = '\0';
    return *this;
}

ScratchString& ScratchString::append(size_t count, char c)
{
    if (count > kMaxLength - m_Size)
    {
        CheckScratchLength(size_t(-1));
        return *this;
    }
    resize(m_Size + count, c);
    return *this;
}

void ScratchString::reserve(size_t capacity)
{
    if (!CheckScratchLength(capacity))
        return;
    if (capacity < m_Size)
        capacity = m_Size;
    size_t wanted = RecommendCapacity(capacity);
    if (wanted != m_Capacity)
        Reallocate(wanted);
}

void ScratchString::resize(size_t length, char fill)
{
    if (length <= m_Size)
    {
        m_Size = length;
        m_Data[length] = '\0';
        return;
    }
    if (!CheckScratchLength(length))
        return;
    size_t start = m_Size;
    if (length > m_Capacity)
    {
        size_t grown = m_Capacity * 2;
        if (grown < length)
            grown = length;
        if (grown > kMaxLength)
            grown = kMaxLength;
        if (!Reallocate(RecommendCapacity(grown)))
            return;
    }
    std::memset(m_Data + start, fill, length - start);
    m_Size = length;
    m_Data[length] = '\0';
}

void ScratchString::clear()
{
    m_Size = 0;
    m_Data[0] = '\0';
}

ScratchBuffer::ScratchBuffer(size_t size, int alignment)
    : m_Data(AllocateWithLabel(size, alignment, MemoryLabel::TempAlloc, 0, "", __LINE__))
{
}

ScratchBuffer& ScratchBuffer::operator=(ScratchBuffer&& other) noexcept
{
    if (this != &other)
    {
        if (m_Data != nullptr)
            FreeWithLabel(m_Data, MemoryLabel::TempAlloc);
        m_Data = other.m_Data;
        other.m_Data = nullptr;
    }
    return *this;
}

ScratchBuffer::~ScratchBuffer()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, MemoryLabel::TempAlloc);
}
