// Movarin blob value types: float4, xform and the relative pointer OffsetPtr that lets a blob
// lie anywhere in its allocator's blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace movarin
{
struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr float4() = default;
    constexpr float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr explicit float4(float all) : x(all), y(all), z(all), w(all) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    constexpr bool operator==(const float4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const float4& o) const { return !(*this == o); }
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "blobs store float4 as 16 aligned bytes");

// Translation (w carried, unused), rotation quaternion, scale; the default is the identity.
struct alignas(16) xform
{
    float4 t = float4(0, 0, 0, 0);
    float4 q = float4(0, 0, 0, 1);
    float4 s = float4(1, 1, 1, 1);

    constexpr xform() = default;
    constexpr xform(const float4& inT, const float4& inQ, const float4& inS) : t(inT), q(inQ), s(inS) {}
    constexpr bool operator==(const xform& o) const { return t == o.t && q == o.q && s == o.s; }
    constexpr bool operator!=(const xform& o) const { return !(*this == o); }
};
static_assert(sizeof(xform) == 48, "an xform is three float4");

// Offset from the pointer's own address to its target, then the address it was set to. Offset 0
// is null. Every use resolves through the offset; the second word is never read, since a stored or
// moved blob carries a stale one. Copying would break the offset, so an
// OffsetPtr stays where it was made.
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    // Writes nothing: the shared constants are resolved by many job workers at once.
    T* Get() const
    {
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target ? int64_t(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this)) : 0;
        m_Cached = target;
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset = 0;
    T* m_Cached = nullptr;
};
static_assert(sizeof(OffsetPtr<int>) == 16 && alignof(OffsetPtr<int>) == 8, "an OffsetPtr is two 64-bit words");
} // namespace movarin
