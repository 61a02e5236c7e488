// The kit objects the cooked-mesh fuzz target and its seed writer use: a foundation over aligned
// malloc with a quiet error callback, the physics object and the cooking, made once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace CookedMeshFuzz
{
class Allocator : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* pointer) override { std::free(pointer); }
};

class Errors : public PhysicsKit::ErrorCallback
{
public:
    void reportError(int, const char*, const char*, int) override { ++count; }
    int count = 0;
};

struct Kit
{
    Allocator allocator;
    Errors errors;
    PhysicsKit::Foundation* foundation = nullptr;
    PhysicsKit::Physics* physics = nullptr;
    PhysicsKit::Cooking* cooking = nullptr;
};

inline Kit& GetKit()
{
    static Kit* s_Kit = [] {
        Kit* kit = new Kit();
        kit->foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, kit->allocator, kit->errors);
        PhysicsKit::TolerancesScale scale;
        kit->physics = PhysicsKit::CreateBasePhysics(PhysicsKit::kVersion, *kit->foundation, scale, false, nullptr);
        kit->cooking = PhysicsKit::CreateCooking(PhysicsKit::kVersion, *kit->foundation, PhysicsKit::CookingParams());
        return kit;
    }();
    return *s_Kit;
}

// Bytes written by cooking, kept in a growing block.
class ByteSink : public PhysicsKit::OutputStream
{
public:
    uint32_t write(const void* source, uint32_t count) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + count);
        return count;
    }
    std::vector<uint8_t> data;
};

// Reads a byte range in place.
class ByteSource : public PhysicsKit::InputStream
{
public:
    ByteSource(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    uint32_t read(void* destination, uint32_t count) override
    {
        const size_t left = m_Size - m_Position;
        const size_t now = count < left ? count : left;
        if (now > 0)
            std::memcpy(destination, m_Bytes + m_Position, now);
        m_Position += now;
        return uint32_t(now);
    }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Position = 0;
};
} // namespace CookedMeshFuzz
