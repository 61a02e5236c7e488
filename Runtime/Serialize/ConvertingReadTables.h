// The tables behind the converting read: conversions between stored and wanted scalar types, and old field names.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "Runtime/Foundation/Memory/STLAllocator.h"

class ConvertingRead;

// Reads the stored value at the converting read's position and writes it converted into destination.
typedef bool (*ConversionFunction)(void* destination, ConvertingRead& transfer);
// The same conversion for a stored scalar given as its bytes in the machine's byte order: what a
// converting read calls when the value needs no entry of its own.
typedef void (*ScalarConversionFunction)(const void* stored, void* destination);

struct SerializeStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

typedef std::pair<const char*, const char*> SerializeNamePair;

// The tables are asked once per stored field, so they hash both names rather than compare them
// down a tree.
struct SerializeNamePairHash
{
    size_t operator()(const SerializeNamePair& pair) const
    {
        // A shift and an addition per letter: the names are short and the table small.
        uint64_t hash = 5381;
        for (const char* c = pair.first; *c; ++c)
            hash = (hash << 5) + hash + uint8_t(*c);
        hash = (hash << 5) + hash + 0xFF;
        for (const char* c = pair.second; *c; ++c)
            hash = (hash << 5) + hash + uint8_t(*c);
        return size_t(hash ^ (hash >> 29));
    }
};

struct SerializeNamePairEqual
{
    bool operator()(const SerializeNamePair& a, const SerializeNamePair& b) const
    {
        return strcmp(a.first, b.first) == 0 && strcmp(a.second, b.second) == 0;
    }
};

// Changes whenever any conversion or renamed-field table is made, changed or destroyed, so what a
// converting read looked up in them can be kept until then.
uint32_t GetConvertingTablesGeneration();

class ConversionFunctionTable
{
public:
    ConversionFunctionTable();
    ~ConversionFunctionTable();
    ConversionFunctionTable(const ConversionFunctionTable&) = delete;
    ConversionFunctionTable& operator=(const ConversionFunctionTable&) = delete;

    struct Conversion
    {
        ConversionFunction function;
        // Null unless registered with the function: then storedSize is the stored scalar's size.
        ScalarConversionFunction scalar;
        uint32_t storedSize;
    };

    void Register(const char* storedType, const char* newType, ConversionFunction function);
    // A conversion of a stored scalar of storedSize bytes (1, 2, 4 or 8), with the same result as
    // function when given its bytes.
    void RegisterScalar(const char* storedType, const char* newType, ConversionFunction function,
                        ScalarConversionFunction scalar, uint32_t storedSize);
    ConversionFunction Find(const char* storedType, const char* newType) const;
    // The whole registration, or null.
    const Conversion* FindConversion(const char* storedType, const char* newType) const;
    void Clear();
    size_t size() const { return m_Functions.size(); }

private:
    typedef std::pair<const SerializeNamePair, Conversion> Entry;
    std::unordered_map<SerializeNamePair, Conversion, SerializeNamePairHash, SerializeNamePairEqual,
                       STLAllocator<Entry, MemoryLabel::Serialization>>
        m_Functions;
};

class RenamedFieldTable
{
public:
    typedef std::set<const char*, SerializeStringLess, STLAllocator<const char*, MemoryLabel::Serialization>> NameSet;

    // A table that copies stores its own copies of the names; the global one keeps the caller's constants.
    explicit RenamedFieldTable(bool copyNames = false);
    ~RenamedFieldTable();
    RenamedFieldTable(const RenamedFieldTable&) = delete;
    RenamedFieldTable& operator=(const RenamedFieldTable&) = delete;

    void Register(const char* className, const char* oldName, const char* newName);
    // Takes back one registration; the (class, field) entry goes when its last old name does.
    void Unregister(const char* className, const char* oldName, const char* newName);
    // The old names of (class, field), or null.
    const NameSet* Find(const char* className, const char* fieldName) const;
    void Clear();

private:
    typedef std::basic_string<char, std::char_traits<char>, STLAllocator<char, MemoryLabel::Serialization>> NameCopy;

    const char* Keep(const char* text);

    typedef std::pair<const SerializeNamePair, NameSet> Entry;
    std::unordered_map<SerializeNamePair, NameSet, SerializeNamePairHash, SerializeNamePairEqual,
                       STLAllocator<Entry, MemoryLabel::Serialization>>
        m_Names;
    std::list<NameCopy, STLAllocator<NameCopy, MemoryLabel::Serialization>> m_Copies;
    bool m_CopyNames;
};

// Both global tables are made by static set-ups under MemoryLabel::Serialization; one that is
// written to before the set-ups ran is made then.
ConversionFunctionTable& GetConversionFunctionTable();
void RegisterConversionFunction(const char* storedType, const char* newType, ConversionFunction function);
ConversionFunction FindConversionFunction(const char* storedType, const char* newType);
// The registration of (stored, new) in the global table, or null.
const ConversionFunctionTable::Conversion* FindConversion(const char* storedType, const char* newType);
// The 75 conversions between the scalar types; filled when the persistent manager is created.
void RegisterBasicConversions();
void ClearConversionFunctions();

RenamedFieldTable& GetRenamedFieldTable();
void RegisterRenamedField(const char* className, const char* oldName, const char* newName);
void UnregisterRenamedField(const char* className, const char* oldName, const char* newName);
// The old names of (class, field) in the global table, or null.
const RenamedFieldTable::NameSet* FindRenamedField(const char* className, const char* fieldName);
// The renames of the engine's own classes; start-up calls it beside RegisterLinkedClasses.
void RegisterEngineRenamedFields();
