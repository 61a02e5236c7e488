// Test support of the animation assets: objects through the stream kinds and the converting read,
// and a writer of hand-made stored bytes that follows the stored layouts field by field, so reader
// and writer are checked against an independent account of the format. Header only.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace animtest
{
// A test that deletes the objects it made when it ends.
class OwnedObjectsTest : public testing::Test
{
protected:
    ~OwnedObjectsTest() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    template <class T>
    T& Make()
    {
        T* object = Object::Produce<T>();
        m_Objects.push_back(object);
        return *object;
    }
    std::vector<Object*> m_Objects;
};

// What the user lists sent to game objects (the test program registers the handler).
struct HeardMessage
{
    Object* receiver;
    std::string message;
};
inline std::vector<HeardMessage>& HeardUserMessages()
{
    static std::vector<HeardMessage> heard;
    return heard;
}
// Runs for each user-list message a game object hears, after it is recorded (empty: nothing).
inline std::function<void(Object*)>& UserMessageHook()
{
    static std::function<void(Object*)> hook;
    return hook;
}

inline Bytes WriteObject(Object& object, uint32_t flags = 0)
{
    const std::vector<uint8_t> written = FuzzWriteObject(object, flags);
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.assign(written.data(), written.data() + written.size());
    return bytes;
}

template<class Kind>
void ReadObject(Object& object, const Bytes& bytes, uint32_t flags = 0)
{
    BlockedByteStream stream(bytes, 16);
    Kind transfer(flags);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    object.Transfer(transfer);
    transfer.GetCachedReader().End();
}

inline void TreeOf(Object& object, TypeTree& tree, uint32_t flags = 0)
{
    GenerateTypeTreeOfObject(object, tree, flags);
}

// Reads bytes laid out as stored describes them.
inline void ConvertObject(Object& object, const TypeTree& stored, const Bytes& bytes)
{
    BlockedByteStream stream(bytes, 16);
    ConvertingRead transfer(stored.Root(), 0, int32_t(bytes.size()), 0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    ConvertingReadObject(object, transfer);
    transfer.GetCachedReader().End();
}

// Little-endian stored values, written as the layout tables list them.
struct Fixture
{
    Bytes bytes{MemoryLabel::TempAlloc};

    Fixture& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Fixture& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Fixture& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Fixture& I32(int32_t v) { return U32(uint32_t(v)); }
    Fixture& I64(int64_t v) { return U32(uint32_t(uint64_t(v))).U32(uint32_t(uint64_t(v) >> 32)); }
    Fixture& F32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Fixture& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            F32(v);
        return *this;
    }
    Fixture& Align()
    {
        while (bytes.size() % 4)
            U8(0);
        return *this;
    }
    Fixture& String(const char* text)
    {
        I32(int32_t(strlen(text)));
        for (const char* c = text; *c; ++c)
            U8(uint8_t(*c));
        return Align();
    }
    // A reference as instance ID (the transfers of these tests do not use file references).
    Fixture& PPtr(int32_t instanceID) { return I32(instanceID).I64(0); }
    Fixture& Identity() { return Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}); }
};
} // namespace animtest
