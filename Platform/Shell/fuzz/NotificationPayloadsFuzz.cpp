// Builds a payload dictionary from bytes (any keys, nesting, number encodings, dates, data) and
// converts it as the engine does: into a remote notification record, then into script objects.
// Conversion may end only in its script exception; the record's fields come from "aps" alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Platform/Shell/RemoteNotificationRecord.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Bindings/ShellValueScripting.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"

// Defined in other units; LLVMFuzzerInitialize calls both before scripting starts.
void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
// Turns the fuzz input into values, front to back. m_Pos never passes m_Size, so reading beyond
// the end is harmless: bytes come back as 0 and texts come back shorter or empty.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Pos < m_Size ? m_Data[m_Pos++] : 0; }
    bool AtEnd() const { return m_Pos >= m_Size; }
    std::string Text(size_t length)
    {
        // Cut to what is left, so the length byte of an input may promise more than follows.
        length = std::min(length, m_Size - m_Pos);
        std::string text(reinterpret_cast<const char*>(m_Data + m_Pos), length);
        m_Pos += length;
        return text;
    }
    double Double()
    {
        uint8_t bytes[8] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        double value;
        // Copies the raw bits, so NaN, infinities and huge numbers turn up as dates and numbers
        // too.
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

// Ready-made keys, so that inputs reach the "aps" lookup and its fields without having to spell
// the words byte by byte.
const char* const kWords[] = {"aps", "alert", "body", "show-view", "badge", "sound", "id"};

// Declared ahead because containers and values read each other in turn.
ShellValue ReadValue(ByteReader& in, int depth);

ShellValue ReadContainer(ByteReader& in, int depth, bool dictionary)
{
    ShellValue value = dictionary ? ShellValue::Dictionary() : ShellValue::Array();
    // At most five entries, and fewer when the input runs out.
    const int count = in.Byte() % 6;
    for (int i = 0; i < count && !in.AtEnd(); ++i)
        if (dictionary)
        {
            // Read in a statement of its own: as two arguments of one call, key and value could
            // take their bytes in either order, and an input would not mean the same everywhere.
            // The key may be of any type, even a container.
            ShellValue key = ReadValue(in, depth + 1);
            value.Set(key, ReadValue(in, depth + 1));
        }
        else
            value.Append(ReadValue(in, depth + 1));
    return value;
}

ShellValue ReadValue(ByteReader& in, int depth)
{
    const uint8_t op = in.Byte();
    // Below depth 8 only cases 2 to 6 are left, none of them a container, which bounds the
    // recursion. An op of 8 opens a dictionary at depth 3 (8 % 8 = 0) but makes a number at depth
    // 9 (2 + 8 % 5 = 5).
    switch (depth > 8 ? 2 + op % 5 : op % 8)
    {
    case 0:
        return ReadContainer(in, depth, true);
    case 1:
        return ReadContainer(in, depth, false);
    case 2:
        return ShellValue::String(in.Text(in.Byte() % 24));
    case 3:
        return ShellValue::Data(in.Text(in.Byte() % 24));
    case 4:
        return ShellValue::Date(in.Double());
    case 5:
    {
        static const char kEncodings[] = "cdfiqsQ";
        std::string encoding;
        // Runs one to three times, so an encoding is never empty but may be longer than one
        // letter.
        for (int n = in.Byte() % 3; n >= 0; --n)
            encoding.push_back(kEncodings[in.Byte() % 7]);
        return ShellValue::Number(encoding, in.Double());
    }
    case 6:
        return ShellValue();
    default:
        return ShellValue::String(kWords[in.Byte() % (sizeof(kWords) / sizeof(kWords[0]))]);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-notificationpayloads-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    const ShellValue payload = ReadContainer(in, 0, true);
    RemoteNotificationRecord record;
    ParseRemoteNotification(record, payload);
    const ShellValue* aps = payload.Find("aps");
    // Without "aps" the record must keep an empty body, a badge of 0 and hasAction at 1.
    VELTO_FUZZ_CHECK(aps || (record.alertBody.empty() && record.badgeNumber == 0 && record.hasAction == 1),
                     "fields without an aps dictionary");
    VELTO_FUZZ_CHECK(record.userInfo.GetType() == ShellValue::kNull || record.userInfo.IsDictionary(),
                     "user info that is not a dictionary");
    try
    {
        // The result is dropped, as only the way the conversion ends matters: the script exception
        // is accepted, while another exception type would leave this function and stop the run.
        ShellDictionaryToScriptHashtable(payload);
    }
    catch (const ManagedThrownException&)
    {
    }
    return 0;
}
