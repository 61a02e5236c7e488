// Small engine classes for test data: objects with the common field kinds (scalars, a string, an
// array, a reference, a 64-bit value and an aligned byte), for files written by the Tools writer.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

class WriterTestObject : public Object
{
public:
    static constexpr int kClassID = 297;
    static int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "WriterTestObject"; }

    explicit WriterTestObject(MemoryLabel label = MemoryLabel::BaseObject) : Object(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void Reset() override;
    VELTO_DECLARE_OBJECT_TRANSFER()

    bool operator==(const WriterTestObject& other) const;

    int32_t m_Int = 0;
    float m_Float = 0.0f;
    uint8_t m_Flag = 0;
    EngineString m_Text;
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Reference;
    int64_t m_Wide = 0;
    uint16_t m_Short = 0;
};

// The same class name at a later version: m_Int is stored as "m_Count", a field was added and
// m_Float is a double. Reading a WriterTestObject file into it goes through the converting read.
class WriterTestObjectV2 : public Object
{
public:
    static constexpr int kClassID = 298;
    static int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "WriterTestObjectV2"; }

    explicit WriterTestObjectV2(MemoryLabel label = MemoryLabel::BaseObject) : Object(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void Reset() override;
    VELTO_DECLARE_OBJECT_TRANSFER()

    int32_t m_Int = 0;
    double m_Float = 0.0;
    uint8_t m_Flag = 0;
    EngineString m_Text;
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Reference;
    int64_t m_Wide = 0;
    uint16_t m_Short = 0;
    int32_t m_Added = 0;
};

// Registers both classes (and the object registry when there is none yet) and rebuilds the
// derived-from matrix. Safe to call more than once.
void RegisterWriterTestClasses();

// A WriterTestObject whose fields all derive from seed.
void FillWriterTestObject(WriterTestObject& object, int32_t seed);
