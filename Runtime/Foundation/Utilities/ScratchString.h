// Utilities: a string for short-lived text whose heap storage comes from the temporary allocator,
// and a raw temporary block that frees itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text of up to 22 characters stays inline; longer text lives in a TempAlloc block. Meant for text
// that lives during one operation on one thread: free it on the thread that made it.
class ScratchString
{
public:
    static constexpr size_t kInlineCapacity = 22;
    static constexpr size_t kMaxLength = 0x7fffffef;
    static constexpr size_t npos = std::string_view::npos;

    ScratchString();
    ScratchString(const char* text);
    ScratchString(const char* characters, size_t length);
    ScratchString(std::string_view text);
    ScratchString(const ScratchString& other);
    ScratchString(ScratchString&& other) noexcept;
    ~ScratchString();

    ScratchString& operator=(const ScratchString& other);
    ScratchString& operator=(ScratchString&& other) noexcept;
    ScratchString& operator=(std::string_view text) { return assign(text.data(), text.size()); }
    ScratchString& operator=(const char* text) { return assign(std::string_view(text)); }

    // Text operations answer *this; a length over kMaxLength is refused with an error and the
    // string is left as it was.
    ScratchString& assign(const char* characters, size_t length);
    ScratchString& assign(std::string_view text) { return assign(text.data(), text.size()); }
    ScratchString& Append(const char* characters, size_t length);
    ScratchString& append(const char* characters, size_t length) { return Append(characters, length); }
    ScratchString& append(std::string_view text) { return Append(text.data(), text.size()); }
    ScratchString& append(size_t count, char c);
    ScratchString& operator+=(std::string_view text) { return Append(text.data(), text.size()); }
    ScratchString& operator+=(const char* text) { return append(std::string_view(text)); }
    ScratchString& operator+=(char c) { return Append(&c, 1); }
    void push_back(char c) { Append(&c, 1); }

    void reserve(size_t capacity);
    void resize(size_t length, char fill = '\0');
    void clear();

    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    char* data() { return m_Data; }
    size_t size() const { return m_Size; }
    size_t length() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    bool IsInline() const { return m_Data == m_Inline; }

    char& operator[](size_t index) { return m_Data[index]; }
    const char& operator[](size_t index) const { return m_Data[index]; }
    char& back() { return m_Data[m_Size - 1]; }
    const char& back() const { return m_Data[m_Size - 1]; }
    char* begin() { return m_Data; }
    char* end() { return m_Data + m_Size; }
    const char* begin() const { return m_Data; }
    const char* end() const { return m_Data + m_Size; }

    operator std::string_view() const { return std::string_view(m_Data, m_Size); }
    std::string ToStdString() const { return std::string(m_Data, m_Size); }

    size_t find(char c, size_t position = 0) const { return std::string_view(*this).find(c, position); }
    size_t find(std::string_view text, size_t position = 0) const { return std::string_view(*this).find(text, position); }
    size_t rfind(char c, size_t position = npos) const { return std::string_view(*this).rfind(c, position); }
    ScratchString substr(size_t position, size_t count = npos) const { return ScratchString(std::string_view(*this).substr(position, count)); }
    int compare(std::string_view text) const { return std::string_view(*this).compare(text); }

private:
    // Capacity of a heap block that holds at least the given number of characters.
    static size_t RecommendCapacity(size_t length);
    bool Reallocate(size_t capacity);
    void ReleaseHeap();

    char* m_Data;
    size_t m_Size;
    size_t m_Capacity;
    char m_Inline[kInlineCapacity + 1];
};

inline bool operator==(const ScratchString& a, std::string_view b) { return std::string_view(a) == b; }
inline bool operator==(const ScratchString& a, const ScratchString& b) { return std::string_view(a) == std::string_view(b); }
inline bool operator==(const ScratchString& a, const char* b) { return std::string_view(a) == std::string_view(b); }

// One temporary heap block (TempAlloc), freed when the buffer goes away.
class ScratchBuffer
{
public:
    ScratchBuffer() : m_Data(nullptr) {}
    explicit ScratchBuffer(size_t size, int alignment = 16);
    ScratchBuffer(ScratchBuffer&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    ScratchBuffer& operator=(ScratchBuffer&& other) noexcept;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer();

    void* data() const { return m_Data; }
    template<typename T>
    T* As() const { return static_cast<T*>(m_Data); }

private:
    void* m_Data;
};
