// The test-data classes: their transfers and registration.
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

#include <string>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Gives two test classes one field list each, which the transfer backends share: the order of the
// Transfer calls is the stored layout, and the strings are the stored field names. The second
// class repeats the first with a renamed field, a wider float and an extra one, so data of the
// first can be read into it by conversion. RegisterWriterTestClasses has to run before the
// registry can create either class; FillWriterTestObject and operator== then supply and check the
// contents of a round trip.
template<class TransferFunction>
void WriterTestObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_Float, "m_Float");
    // The padding keeps the next field on a four-byte boundary: the flag is at offset 8, three
    // bytes follow it, and the string's count starts at 12.
    transfer.Transfer(m_Flag, "m_Flag", AlignAfter);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Reference, "m_Reference");
    transfer.Transfer(m_Wide, "m_Wide");
    transfer.Transfer(m_Short, "m_Short", AlignAfter);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(WriterTestObject)

void WriterTestObject::Reset()
{
    Object::Reset();
    m_Int = 0;
    m_Float = 0.0f;
    m_Flag = 0;
    m_Text.clear();
    m_Values.clear();
    m_Reference = PPtr<Object>();
    m_Wide = 0;
    m_Short = 0;
}

// References are equal when their instance IDs are, without comparing the objects they point to.
// The floats compare exactly, so a NaN in m_Float makes an object unequal even to itself.
bool WriterTestObject::operator==(const WriterTestObject& other) const
{
    return m_Int == other.m_Int && m_Float == other.m_Float && m_Flag == other.m_Flag && m_Text == other.m_Text &&
           m_Values == other.m_Values && m_Reference.GetInstanceID() == other.m_Reference.GetInstanceID() &&
           m_Wide == other.m_Wide && m_Short == other.m_Short;
}

template<class TransferFunction>
void WriterTestObjectV2::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The stored name differs from the member's, so data holding "m_Int" matches only through the
    // rename set up in RegisterWriterTestClasses.
    transfer.Transfer(m_Int, "m_Count");
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Flag, "m_Flag", AlignAfter);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Reference, "m_Reference");
    transfer.Transfer(m_Wide, "m_Wide");
    transfer.Transfer(m_Short, "m_Short", AlignAfter);
    transfer.Transfer(m_Added, "m_Added");
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(WriterTestObjectV2)

void WriterTestObjectV2::Reset()
{
    Object::Reset();
    m_Int = 0;
    m_Float = 0.0;
    m_Flag = 0;
    m_Text.clear();
    m_Values.clear();
    m_Reference = PPtr<Object>();
    m_Wide = 0;
    m_Short = 0;
    // Differs from the member initializer's 0, so an object that was Reset can be told from one
    // only constructed.
    m_Added = -1;
}

namespace
{
template<class T>
Object* ProduceWriterTestClass(MemoryLabel label, ObjectCreationMode)
{
    // A failed allocation returns null before the constructor runs. The label is used for both the
    // memory and the object.
    void* memory = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
    return memory ? new (memory) T(label) : nullptr;
}
} // namespace

void RegisterWriterTestClasses()
{
    // Class 0 is Object itself, the base named in both registrations below, so it has to be
    // registered first.
    if (Object::GetClassInfo(0) == nullptr)
    {
        CreateObjectRegistry();
        Object::RegisterClass();
    }
    if (Object::GetClassInfo(WriterTestObject::kClassID) == nullptr ||
        Object::GetClassInfo(WriterTestObjectV2::kClassID) == nullptr)
    {
        Object::RegisterClass(WriterTestObject::kClassID, 0, "WriterTestObject", int(sizeof(WriterTestObject)),
                              &ProduceWriterTestClass<WriterTestObject>, false);
        Object::RegisterClass(WriterTestObjectV2::kClassID, 0, "WriterTestObjectV2", int(sizeof(WriterTestObjectV2)),
                              &ProduceWriterTestClass<WriterTestObjectV2>, false);
        // Runs after both registrations so that the rebuilt matrix covers the new classes.
        RegisterAllClasses();
        RegisterRenamedField("WriterTestObjectV2", "m_Int", "m_Count");
    }
}

// m_Reference keeps its old value. Seed 3 gives m_Int 22, m_Float 1.75 and the four values 300 to
// 303; seed -1 leaves m_Values empty.
void FillWriterTestObject(WriterTestObject& object, int32_t seed)
{
    object.m_Int = seed * 7 + 1;
    object.m_Float = float(seed) * 0.5f + 0.25f;
    object.m_Flag = uint8_t(seed & 0xFF);
    object.m_Text = ("object " + std::to_string(seed)).c_str();
    object.m_Values.clear();
    for (int32_t i = 0; i < (seed % 5) + 1; ++i)
        object.m_Values.push_back(seed * 100 + i);
    // Sets bits in both 32-bit halves, so losing or exchanging one shows: seed 1 gives
    // 0x10000001234.
    object.m_Wide = (int64_t(seed) << 40) | 0x1234;
    object.m_Short = uint16_t(0xA000 + seed);
}
