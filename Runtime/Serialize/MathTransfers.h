// Transfers of the math, colour, curve and gradient value types, beside the types themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class Derived, bool Swap>
class StreamReadTpl;

// The stream reads of either byte order: only they can have a resource image selected.
template<class TransferFunction>
constexpr bool IsStreamReadKind = std::is_base_of_v<StreamReadTpl<TransferFunction, false>, TransferFunction> ||
                                  std::is_base_of_v<StreamReadTpl<TransferFunction, true>, TransferFunction>;

// A compound value type: its type name and a transfer of its members.
template<class T>
struct ValueSerializeTraits
{
    typedef T value_type;
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
};

template<>
struct SerializeTraits<Vector2f> : ValueSerializeTraits<Vector2f>
{
    static const char* GetTypeString(const void*) { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f> : ValueSerializeTraits<Vector3f>
{
    static const char* GetTypeString(const void*) { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f> : ValueSerializeTraits<Vector4f>
{
    static const char* GetTypeString(const void*) { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Quaternionf> : ValueSerializeTraits<Quaternionf>
{
    static const char* GetTypeString(const void*) { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<ColorRGBA> : ValueSerializeTraits<ColorRGBA>
{
    static const char* GetTypeString(const void*) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA& data, TransferFunction& transfer)
    {
        // A colour node carries the value-type flag wherever it is stored, so no field has to pass it.
        transfer.AddMetaFlag(SmallValueType);
        transfer.Transfer(data.r, "r", 1);
        transfer.Transfer(data.g, "g", 1);
        transfer.Transfer(data.b, "b", 1);
        transfer.Transfer(data.a, "a", 1);
    }
};

// Stored as the packed word r + g·2^8 + b·2^16 + a·2^24, so a swapped read reverses it as one value.
// Version 2 tells it from the four-float colour of the same type name.
template<>
struct SerializeTraits<Color32> : ValueSerializeTraits<Color32>
{
    static const char* GetTypeString(const void*) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(Color32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t packed = data.GetUInt32();
        transfer.Transfer(packed, "rgba", 1);
        if (transfer.IsReading())
            data = Color32::FromUInt32(packed);
    }
};

template<>
struct SerializeTraits<Rectf> : ValueSerializeTraits<Rectf>
{
    static const char* GetTypeString(const void*) { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template<>
struct SerializeTraits<AABB> : ValueSerializeTraits<AABB>
{
    static const char* GetTypeString(const void*) { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.GetCenter(), "m_Center");
        transfer.Transfer(data.GetExtent(), "m_Extent");
    }
};

// Fields "e00" .. "e33" named (row, column), stored row by row.
template<>
struct SerializeTraits<Matrix4x4f> : ValueSerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString(const void*) { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {{"e00", "e01", "e02", "e03"},
                                                 {"e10", "e11", "e12", "e13"},
                                                 {"e20", "e21", "e22", "e23"},
                                                 {"e30", "e31", "e32", "e33"}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row][column]);
    }
};

template<class T>
struct SerializeTraits<KeyframeTpl<T>> : ValueSerializeTraits<KeyframeTpl<T>>
{
    static const char* GetTypeString(const void*) { return "Keyframe"; }
    template<class TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer)
    {
        // Vector and rotation values are marked as such (0x200000) in the description.
        const uint32_t valueFlags = std::is_same<T, float>::value ? 0u : 0x200000u;
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value", valueFlags);
        transfer.Transfer(data.inSlope, "inSlope", valueFlags);
        transfer.Transfer(data.outSlope, "outSlope", valueFlags);
    }
};

// "m_Curve", "m_PreInfinity", "m_PostInfinity"; the evaluation caches are never stored and start over after a read.
template<class T>
struct SerializeTraits<AnimationCurveTpl<T>> : ValueSerializeTraits<AnimationCurveTpl<T>>
{
    static const char* GetTypeString(const void*) { return "AnimationCurve"; }
    template<class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& data, TransferFunction& transfer)
    {
        int32_t preInfinity = data.GetPreInfinity();
        int32_t postInfinity = data.GetPostInfinity();
        transfer.SetVersion(2);
        bool keysRead = false;
        if constexpr (IsStreamReadKind<TransferFunction>)
        {
            if (transfer.GetCachedReader().GetActiveResourceImage() != nullptr)
            {
                ReadKeysFromResourceImage(data.GetKeys(), transfer);
                keysRead = true;
            }
        }
        if (!keysRead)
            transfer.Transfer(data.GetKeys(), "m_Curve", 1);
        transfer.Transfer(preInfinity, "m_PreInfinity", 1);
        transfer.Transfer(postInfinity, "m_PostInfinity", 1);
        if (transfer.IsReading())
        {
            data.SetPreInfinity(preInfinity);
            data.SetPostInfinity(postInfinity);
            data.InvalidateCaches();
        }
    }

    // {key count, byte offset} in place of the keys: the array refers to the keys in the image,
    // which outlives the curve, and copies them only when it grows. Keys the image cannot hold
    // leave the curve empty (the reader logs it); a swapped stream or an unaligned offset gets a
    // converted copy, as the keys cannot be used where they lie.
    template<class TransferFunction>
    static void ReadKeysFromResourceImage(dynamic_array<KeyframeTpl<T>>& keys, TransferFunction& transfer)
    {
        typedef KeyframeTpl<T> Key;
        static_assert(sizeof(Key) % 4 == 0, "keys are made of 32-bit words");
        CachedReader& reader = transfer.GetCachedReader();
        int32_t count = 0;
        uint32_t offset = 0;
        transfer.TransferBasicData(count);
        transfer.TransferBasicData(offset);
        const uint64_t byteCount = count < 0 ? ~uint64_t(0) : uint64_t(count) * sizeof(Key);
        uint8_t* source = reader.GetResourceImageData(offset, byteCount);
        reader.ClearActiveResourceImage();
        // No keys need no image memory (a borrowed empty array could not grow).
        if (source == nullptr || count == 0)
        {
            keys.clear();
            return;
        }
        Key* first = reinterpret_cast<Key*>(source);
        constexpr bool swapped = std::is_base_of_v<StreamReadTpl<TransferFunction, true>, TransferFunction>;
        if (!swapped && reinterpret_cast<uintptr_t>(source) % alignof(Key) == 0)
        {
            keys.assign_external(first, first + count);
            return;
        }
        keys.clear();
        keys.resize_uninitialized(uint64_t(count));
        if (count > 0)
            memcpy(static_cast<void*>(keys.data()), source, byteCount);
        if (swapped)
        {
            uint32_t* words = reinterpret_cast<uint32_t*>(keys.data());
            for (uint64_t i = 0; i < byteCount / 4; ++i)
                SwapEndianBytes(words[i]);
        }
    }
};

// "key0".."key7", "ctime0".."ctime7", "atime0".."atime7", the two counts, then alignment.
template<>
struct SerializeTraits<Gradient> : ValueSerializeTraits<Gradient>
{
    static const char* GetTypeString(const void*) { return "GradientNEW"; }
    template<class TransferFunction>
    static void Transfer(Gradient& data, TransferFunction& transfer)
    {
        static const char* const kKeys[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                  "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[] = {"atime0", "atime1", "atime2", "atime3",
                                                  "atime4", "atime5", "atime6", "atime7"};
        // Fields missing from a converted read keep the gradient's current values.
        Color32 keys[Gradient::kMaxKeys];
        uint16_t colorTimes[Gradient::kMaxKeys];
        uint16_t alphaTimes[Gradient::kMaxKeys];
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            keys[i] = data.GetKey(i);
            colorTimes[i] = data.GetColorTime(i);
            alphaTimes[i] = data.GetAlphaTime(i);
        }
        uint8_t colorCount = uint8_t(data.GetNumColorKeys());
        uint8_t alphaCount = uint8_t(data.GetNumAlphaKeys());

        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(keys[i], kKeys[i], 1);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(colorTimes[i], kColorTimes[i], 1);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimes[i], 1);
        transfer.Transfer(colorCount, "m_NumColorKeys", 1);
        transfer.Transfer(alphaCount, "m_NumAlphaKeys", 1);
        transfer.Align();

        if (!transfer.IsReading())
            return;
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            data.SetKey(i, keys[i]);
            data.SetColorTime(i, colorTimes[i]);
            data.SetAlphaTime(i, alphaTimes[i]);
        }
        data.SetNumColorKeys(colorCount);
        data.SetNumAlphaKeys(alphaCount);
        data.RepairKeyCounts();
    }
};
