/*
 * Keeps a string either as a pointer into the common type strings or as a counted heap block, and
 * tells the two apart by address alone. Init, Assign and Copy release the handle's old string
 * first. Only heap blocks have a header, so the count is touched solely after IsCommon says no.
 */
#include "Runtime/Camera/Cameras/RefCountedString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/CommonTypeStrings.h"

namespace
{
// The block: a 32-bit header (count in the low 16 bits, memory label in the high 16), the
// characters and a NUL; the handle points behind the header.
std::atomic<uint32_t>* HeaderOf(const char* chars)
{
    return reinterpret_cast<std::atomic<uint32_t>*>(const_cast<char*>(chars) - 4);
}
} // namespace

bool RefCountedString::IsCommon() const
{
    const char* buffer = CommonTypeStrings::GetBuffer();
    return m_Chars >= buffer && m_Chars < buffer + CommonTypeStrings::kBufferSize;
}

void RefCountedString::Init()
{
    Release();
    m_Chars = CommonTypeStrings::GetBuffer() + CommonTypeStrings::kEmptyNameOffset;
}

void RefCountedString::Assign(const char* text, MemoryLabel label)
{
    Release();
    if (text == nullptr)
        return;
    if (const char* common = CommonTypeStrings::Find(text))
    {
        m_Chars = common;
        return;
    }
    size_t length = strlen(text);
    // Four bytes of header plus the NUL make the 5: "abc" takes 8 bytes.
    char* block = static_cast<char*>(AllocateWithLabel(length + 5, 16, label, 0, "", __LINE__));
    if (block == nullptr)
        return;
    new (block) std::atomic<uint32_t>(1u | (uint32_t(label) << 16));
    memcpy(block + 4, text, length + 1);
    m_Chars = block + 4;
}

void RefCountedString::Copy(const RefCountedString& other)
{
    Release();
    m_Chars = other.m_Chars;
    if (m_Chars && !IsCommon())
        HeaderOf(m_Chars)->fetch_add(1, std::memory_order_seq_cst);
}

void RefCountedString::Release()
{
    if (m_Chars && !IsCommon())
    {
        // fetch_sub returns the old value, hence the extra - 1. Label 5 with one reference is
        // 0x00050001 and becomes 0x00050000: the count is 0 and the label is still there for
        // freeing.
        uint32_t header = HeaderOf(m_Chars)->fetch_sub(1, std::memory_order_seq_cst) - 1;
        if ((header & 0xFFFF) == 0)
            FreeWithLabel(const_cast<char*>(m_Chars) - 4, MemoryLabel(header >> 16));
    }
    m_Chars = nullptr;
}

int RefCountedString::GetRefCount() const
{
    if (!m_Chars || IsCommon())
        return 0;
    return int(HeaderOf(m_Chars)->load() & 0xFFFF);
}
