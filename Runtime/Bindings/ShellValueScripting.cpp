/*
 * Converts a platform value tree into script objects by recursion. ShellValueToScriptObject picks
 * the converter by type, and the dictionary and array converters call it again for each of their
 * elements. Two outcomes must be kept apart: a null result means the entry is dropped by its
 * container, while an exception abandons the whole conversion, however deep it arises.
 */
#include "Runtime/Bindings/ShellValueScripting.h"

#include <cmath>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
const char kInvalidKeyOrValue[] = "Invalid key/value type.";

template<typename T>
ScriptingObjectPtr Box(T value)
{
    return ManagedBox(ManagedClassOfValue<T>(), &value);
}

ScriptingObjectPtr NumberToScriptObject(const ShellValue& number)
{
    // The encoding must be exactly one character; an empty or longer one counts as unknown and
    // gives null.
    const std::string& encoding = number.GetEncoding();
    if (encoding.size() != 1)
        return nullptr;
    switch (encoding[0])
    {
    case 'c':
        return Box<bool>(number.GetBool());
    case 'd':
        return Box<double>(number.GetDouble());
    case 'f':
        return Box<float>(float(number.GetDouble()));
    case 'i':
        // The case fixes the boxed type, and a script can unbox only to that exact type: 'i' gives
        // a 32-bit box, 'q' a 64-bit one.
        return Box<int32_t>(int32_t(number.GetInteger()));
    case 'q':
        return Box<int64_t>(number.GetInteger());
    default:
        return nullptr;
    }
}

ScriptingObjectPtr ArrayToScriptList(const ShellValue& array)
{
    Ref<System::Collections::ArrayList> list = ManagedNew<System::Collections::ArrayList>();
    // Skipped elements leave no gap, so later ones move down: of three elements with an unknown
    // second, the third lands at index 1.
    for (size_t i = 0; i < array.GetCount(); ++i)
        if (ScriptingObjectPtr element = ShellValueToScriptObject(array.ValueAt(i)))
            list->Add(Ref<ManagedObject>(element));
    return list.Get();
}

ScriptingObjectPtr DataToScriptList(const std::string& bytes)
{
    Ref<System::Collections::ArrayList> list = ManagedNew<System::Collections::ArrayList>();
    // Each byte is boxed as unsigned, so 0xFF arrives as 255, not -1.
    for (char byte : bytes)
        list->Add(Ref<ManagedObject>(Box<uint8_t>(uint8_t(byte))));
    return list.Get();
}

ScriptingObjectPtr DateToScriptObject(double seconds)
{
    const System::DateTime date =
        System::DateTime::FromTicks(ReferenceDateSecondsToTicks(seconds), System::DateTimeKind::Unspecified);
    return Box<System::DateTime>(date);
}
} // namespace

int64_t ReferenceDateSecondsToTicks(double seconds)
{
    // A tick is 100 nanoseconds, hence 1e7 ticks per second.
    const double ticks = seconds * 1e7;
    // Far outside the script date range: the date-time's own range check reports it.
    if (!std::isfinite(ticks) || std::fabs(ticks) > 4e18)
        return -1;
    // The limit above leaves room for this sum: 4e18 + 0.63e18 stays below the 64-bit maximum of
    // about 9.22e18. Fractions of a tick are cut off towards zero.
    return int64_t(ticks) + kReferenceDateTicks;
}

ScriptingObjectPtr ShellDictionaryToScriptHashtable(const ShellValue& dictionary)
{
    Ref<System::Collections::Hashtable> table = ManagedNew<System::Collections::Hashtable>();
    for (size_t i = 0; i < dictionary.GetCount(); ++i)
    {
        const ShellValue& key = dictionary.KeyAt(i);
        // The key is checked before the value is converted, so a bad key raises even if its value
        // would have been left out.
        if (!key.IsString())
            RaiseEngineException("%s", kInvalidKeyOrValue);
        ScriptingObjectPtr value = ShellValueToScriptObject(dictionary.ValueAt(i));
        if (value)
            table->Add(Ref<ManagedObject>(ScriptingStringNewFromUTF8(key.GetText().data(), key.GetText().size())),
                       Ref<ManagedObject>(value));
    }
    return table.Get();
}

ScriptingObjectPtr ShellValueToScriptObject(const ShellValue& value)
{
    switch (value.GetType())
    {
    case ShellValue::kDictionary:
        return ShellDictionaryToScriptHashtable(value);
    case ShellValue::kArray:
        return ArrayToScriptList(value);
    case ShellValue::kString:
        return ScriptingStringNewFromUTF8(value.GetText().data(), value.GetText().size());
    case ShellValue::kData:
        return DataToScriptList(value.GetText());
    case ShellValue::kDate:
        return DateToScriptObject(value.GetDateSeconds());
    case ShellValue::kNumber:
        return NumberToScriptObject(value);
    case ShellValue::kNull:
        break;
    }
    RaiseEngineException("%s", kInvalidKeyOrValue);
}
