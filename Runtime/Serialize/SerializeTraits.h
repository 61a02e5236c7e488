// Serialize traits: the type name and the transfer of every kind of field, keyed by the member's C++ type.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Serialize/TransferFlags.h"

template<class T>
class PPtr;

// Structures that are transferred as fields declare their type name and a template Transfer.
#define VELTO_DECLARE_SERIALIZE(TypeName)                          \
public:                                                            \
    static const char* GetTypeString() { return #TypeName; }      \
    template<class TransferFunction>                               \
    void Transfer(TransferFunction& transfer);

// Compound fields: the type's own Transfer names its members.
template<class T, class Enable = void>
struct SerializeTraits
{
    typedef T value_type;
    static const char* GetTypeString(const T*) { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<class T>
struct BasicSerializeTraits
{
    typedef T value_type;
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define VELTO_BASIC_SERIALIZE_TRAITS(Type, Name)                              \
    template<>                                                                \
    struct SerializeTraits<Type> : BasicSerializeTraits<Type>                 \
    {                                                                         \
        static const char* GetTypeString(const Type*) { return Name; }        \
    };

VELTO_BASIC_SERIALIZE_TRAITS(float, "float")
VELTO_BASIC_SERIALIZE_TRAITS(double, "double")
VELTO_BASIC_SERIALIZE_TRAITS(int32_t, "int")
VELTO_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
VELTO_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
VELTO_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
VELTO_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
VELTO_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
VELTO_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
VELTO_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
VELTO_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
VELTO_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
VELTO_BASIC_SERIALIZE_TRAITS(char, "char")
VELTO_BASIC_SERIALIZE_TRAITS(bool, "bool")

// Enumerations are stored as their underlying integer.
template<class T>
struct SerializeTraits<T, typename std::enable_if<std::is_enum<T>::value>::type> : BasicSerializeTraits<T>
{
    typedef typename std::underlying_type<T>::type Underlying;
    static const char* GetTypeString(const T*) { return SerializeTraits<Underlying>::GetTypeString(nullptr); }
};

// Arrays: "Array" with "size" and the "data" elements, inside a node named after the container type.
template<class Container>
struct ContainerSerializeTraits
{
    typedef typename Container::value_type value_type;
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return true; }
    // Byte arrays end on a multiple of 4 like strings.
    static constexpr bool AlignsAfter() { return sizeof(value_type) == 1 && SerializeTraits<value_type>::IsBasicType(); }
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        if (AlignsAfter())
            transfer.Align();
    }
};

template<class T>
struct SerializeTraits<dynamic_array<T>> : ContainerSerializeTraits<dynamic_array<T>>
{
    static const char* GetTypeString(const dynamic_array<T>*) { return "vector"; }
};

template<class T, class A>
struct SerializeTraits<std::vector<T, A>> : ContainerSerializeTraits<std::vector<T, A>>
{
    static const char* GetTypeString(const std::vector<T, A>*) { return "vector"; }
};

template<class A>
struct SerializeTraits<std::basic_string<char, std::char_traits<char>, A>>
    : ContainerSerializeTraits<std::basic_string<char, std::char_traits<char>, A>>
{
    static const char* GetTypeString(const void*) { return "string"; }
};

template<class T>
struct SerializeTraits<PPtr<T>>
{
    typedef PPtr<T> value_type;
    static const char* GetTypeString(const PPtr<T>*) { return PPtr<T>::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// Container helpers shared by the kinds.
template<class Container>
inline void ResizeContainer(Container& data, uint64_t size)
{
    data.resize(size);
}

template<class T>
inline void ResizeContainer(dynamic_array<T>& data, uint64_t size)
{
    data.resize_initialized(size);
}

template<class Container>
inline typename Container::value_type* ContainerData(Container& data)
{
    return data.empty() ? nullptr : &data[0];
}

// Element types whose stored bytes are the in-memory bytes, read and written as one block.
template<class T>
constexpr bool IsStoredAsMemoryImage()
{
    return SerializeTraits<T>::IsBasicType() && !std::is_same<T, bool>::value;
}

// A string field in any kind: "string" holding "Array" of "char" "data", aligned after.
template<class String, class TransferFunction>
inline void TransferString(String& data, const char* name, TransferFunction& transfer, uint32_t metaFlags = 0)
{
    transfer.Transfer(data, name, metaFlags);
}
