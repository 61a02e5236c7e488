// A small string handle for type and field names: it points into the common type strings (free
// to copy, never freed) or at a shared heap copy with an atomic reference count.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

class RefCountedString
{
public:
    RefCountedString() = default;
    RefCountedString(const RefCountedString& other) { Copy(other); }
    RefCountedString& operator=(const RefCountedString& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
    ~RefCountedString() { Release(); }

    // Points at the common empty string.
    void Init();
    void Assign(const char* text, MemoryLabel label);
    void Copy(const RefCountedString& other);
    void Release();

    const char* c_str() const { return m_Chars ? m_Chars : ""; }
    bool IsCommon() const;
    // The heap copy's reference count, 0 for a common or unset handle.
    int GetRefCount() const;

private:
    const char* m_Chars = nullptr;
};
