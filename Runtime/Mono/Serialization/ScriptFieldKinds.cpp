// Script field serialization: what each command does in each transfer kind: the field commands,
// the array element commands over their staging vectors, arrays of nested classes, nested
// classes and callbacks, for StreamWrite, StreamRead, StreamReadSwapped, ConvertingRead,
// GenerateTypeTree and RemapPPtr.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/PendingScriptReferences.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptFieldSerializeTraits.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// The engine form of each value kind.

template<int V> struct NativeOf;
// Turns a queued field descriptor into transfer calls, through templates instantiated for each
// pair of transfer kind and value kind. A single field is loaded from the script object into its
// engine form, streamed, and on reads stored back. Arrays do the same through a staging vector,
// with ArrayFieldCommand fetching and writing back the array around the element command. Nested
// classes and arrays of them replay the commands queued behind their own and then skip past those.
// GetKindTable collects the instantiations under their transfer key, and the getters at the end
// hand them out.
#define VELTO_NATIVE(V, Type) template<> struct NativeOf<V> { typedef Type type; };
VELTO_NATIVE(kValueUInt8, uint8_t)
VELTO_NATIVE(kValueSInt8, int8_t)
VELTO_NATIVE(kValueUInt16, uint16_t)
VELTO_NATIVE(kValueSInt16, int16_t)
VELTO_NATIVE(kValueSInt32, int32_t)
VELTO_NATIVE(kValueUInt32, uint32_t)
VELTO_NATIVE(kValueSInt64, int64_t)
VELTO_NATIVE(kValueUInt64, uint64_t)
VELTO_NATIVE(kValueFloat, float)
VELTO_NATIVE(kValueDouble, double)
VELTO_NATIVE(kValueString, ScriptTempString)
VELTO_NATIVE(kValueVector2, Vector2f)
VELTO_NATIVE(kValueVector3, Vector3f)
VELTO_NATIVE(kValueVector4, Vector4f)
VELTO_NATIVE(kValueRect, Rectf)
VELTO_NATIVE(kValueQuaternion, Quaternionf)
VELTO_NATIVE(kValueMatrix4x4, Matrix4x4f)
VELTO_NATIVE(kValueBounds, AABB)
VELTO_NATIVE(kValueColor, ColorRGBA)
VELTO_NATIVE(kValueColor32, ::Color32)
VELTO_NATIVE(kValueLayerMask, ScriptBitField)
VELTO_NATIVE(kValueReference, PPtr<Object>)
VELTO_NATIVE(kValueAnimationCurve, ::AnimationCurve)
VELTO_NATIVE(kValueGradient, ::Gradient)
VELTO_NATIVE(kValueRectOffset, StoredRectOffset)
VELTO_NATIVE(kValueGUIStyle, StoredGUIStyle)
#undef VELTO_NATIVE

template<int V> using Native = typename NativeOf<V>::type;
// Elements lie side by side in engine form, so kinds that are copied bit for bit move between
// script array and vector with one memcpy. Booleans use the uint8_t form, which keeps them
// addressable bytes.
template<int V> using Staging = std::vector<Native<V>, STLAllocator<Native<V>, MemoryLabel::TempAlloc, 16>>;

// This test and the next are ranges over the kind enumerators, so they depend on the enumerators'
// order. A new kind placed between kValueUInt8 and kValueDouble counts as a scalar, and one
// between the curve and the style as a built-in class.
constexpr bool IsScalar(int v) { return v >= kValueUInt8 && v <= kValueDouble; }
constexpr bool IsBuiltinClass(int v) { return v >= kValueAnimationCurve && v <= kValueGUIStyle; }
// The field or array element of such a kind is a slot with an object pointer, not the value
// itself. Load, Store and the element size all branch on this.
constexpr bool HeldByReference(int v) { return v == kValueString || v == kValueReference || IsBuiltinClass(v); }
// Values copied bit for bit between the script value and the engine form.
constexpr bool IsBitCopy(int v) { return !HeldByReference(v); }
// 1- and 2-byte values: the stream aligns after them.
template<int V> constexpr bool IsSmall() { return IsScalar(V) && sizeof(Native<V>) < 4; }

// The type-tree flags of the value-type rows beyond the field's own.
constexpr uint32_t ExtraFlags(int v)
{
    return v == kValueVector2 || v == kValueVector3 || v == kValueVector4 || v == kValueQuaternion || v == kValueColor
               ? 0x200000u
               : 0u;
}
constexpr bool IsVersion2(int v)
{
    // Asked only by the general branch of DescribeValue, which of these three kinds just the rect
    // reaches. The packed colour and the curve set their version in branches of their own.
    return v == kValueRect || v == kValueColor32 || v == kValueAnimationCurve;
}

// The step from one array element to the next: a uint16_t array steps by 2 bytes, a string array
// by the size of a pointer, whatever the engine form of a string measures.
int32_t ElementSize(int v, int32_t bitCopySize) { return HeldByReference(v) ? int32_t(sizeof(void*)) : bitCopySize; }

void* WrapperNative(ScriptingObjectPtr wrapper)
{
    // The engine record's pointer is taken to be the first field after the object header. The
    // wrapper must not be null.
    return *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(wrapper) + kManagedObjectHeaderSize);
}

ScriptingObjectPtr NewWrapper(ScriptingClassPtr klass)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper)
        ScriptingObjectConstructLogged(wrapper);
    // A wrapper whose constructor left it without an engine record counts as a failure too, so
    // callers need just one null check before they use the record.
    return wrapper && WrapperNative(wrapper) ? wrapper : nullptr;
}

void CallInternalOnAfterDeserialize(ScriptingObjectPtr style)
{
    if (!style)
        return;
    // Searched from the object's own class upwards. A class without the method is simply left
    // alone.
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(GetScriptingObjectClass(style),
                                                               "InternalOnAfterDeserialize", kScriptingMethodInstanceOnly);
    if (!method)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = style;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// A wrapper's record read into or written from its stored form. Curves and gradients hold the
// stored form itself; offsets and styles hold the GUI's records, converted by its hooks.
void LogMissingStyleHooks()
{
    static bool s_Logged = false;
    if (s_Logged)
        return;
    // One message per process is enough; otherwise each style or offset field of every object
    // would repeat it.
    s_Logged = true;
    LogMessage("GUI style and offset fields are skipped: the GUI library is not linked", 0, "", 0, kLogModeError, 0, 0, 0);
}

template<int V>
void LoadRecord(ScriptingObjectPtr held, Native<V>& value)
{
    // Expects a wrapper that is not null. Without the GUI hooks the value keeps the default its
    // caller gave it, and a write still streams that default, so the fields after it stay at their
    // places in the data.
    const StoredGUIStyleHooks& hooks = GetStoredGUIStyleHooks();
    if constexpr (V == kValueRectOffset)
    {
        if (hooks.loadOffset)
            hooks.loadOffset(WrapperNative(held), value);
        else
            LogMissingStyleHooks();
    }
    else if constexpr (V == kValueGUIStyle)
    {
        if (hooks.loadStyle)
            hooks.loadStyle(WrapperNative(held), value);
        else
            LogMissingStyleHooks();
    }
    else
        value = *static_cast<Native<V>*>(WrapperNative(held));
}

template<int V>
void StoreRecord(ScriptingObjectPtr held, const Native<V>& value)
{
    // Writes into the record the wrapper already owns, so script code that holds on to the wrapper
    // sees the new values.
    const StoredGUIStyleHooks& hooks = GetStoredGUIStyleHooks();
    if constexpr (V == kValueRectOffset)
    {
        if (hooks.storeOffset)
            hooks.storeOffset(WrapperNative(held), value);
        else
            LogMissingStyleHooks();
    }
    else if constexpr (V == kValueGUIStyle)
    {
        if (hooks.storeStyle)
            hooks.storeStyle(WrapperNative(held), value);
        else
            LogMissingStyleHooks();
    }
    else
        *static_cast<Native<V>*>(WrapperNative(held)) = value;
}

// Script value at address to engine form (for references the slot holding the object).
template<int V>
void Load(const uint8_t* address, ScriptingClassPtr klass, Native<V>& value)
{
    // The value is copied as bytes, so nothing but its size and layout has to match between the
    // script field and the engine type.
    if constexpr (IsBitCopy(V))
        memcpy(static_cast<void*>(&value), address, sizeof(value));
    else
    {
        ScriptingObjectPtr held = *reinterpret_cast<ScriptingObjectPtr const*>(address);
        if constexpr (V == kValueString)
        {
            // A null string loads as an empty one, so both are written the same way.
            std::string text = held ? ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(held)) : std::string();
            value.assign(text.c_str());
        }
        else if constexpr (V == kValueReference)
            value.SetInstanceID(GetManagedInstanceID(held));
        else
        {
            // A null field gives the class default of a new wrapper, which is not stored.
            if (!held)
                held = NewWrapper(klass);
            // Still null when no wrapper could be made; the value then stays as the caller
            // initialised it.
            if (held)
                LoadRecord<V>(held, value);
        }
    }
}

// What a read reference field came to: kept (resolved, null as stored, or left for the holder to
// fill in once the load has been read), or null because it names nothing or an object of another
// class than the field's.
enum class StoredReference
{
    kKept,
    kMissing,
    kOtherClass,
};

// field: the field or array field read, for a reference the holder fills in later. namesObject:
// the stored reference was not the null one though it resolved to no instance.
template<int V>
StoredReference Store(uint8_t* address, ScriptingClassPtr klass, const Native<V>& value, uint32_t flags,
                      const ScriptFieldDescriptor* field = nullptr, bool namesObject = false)
{
    StoredReference result = StoredReference::kKept;
    if constexpr (IsBitCopy(V))
        memcpy(address, static_cast<const void*>(&value), sizeof(value));
    else
    {
        ScriptingObjectPtr& held = *reinterpret_cast<ScriptingObjectPtr*>(address);
        // Reading always makes a new string object, so a string that was null when written comes
        // back as an empty one.
        if constexpr (V == kValueString)
            held = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(value.c_str()));
        else if constexpr (V == kValueReference)
        {
            const int32_t instanceID = value.GetInstanceID();
            // May be null for three reasons: the reference was null, its object does not exist, or
            // the object exists but has no script object yet. The checks below tell these apart.
            ScriptingObjectPtr object = GetScriptingObjectForInstanceID(instanceID, flags);
            // A damaged or edited file can name an object of another class than the field's:
            // the field stays null rather than hold what its class's calls would misread.
            if (object && klass && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(object), klass))
            {
                object = nullptr;
                result = StoredReference::kOtherClass;
            }
            // A script component without its script object is no missing object: it reports itself.
            else if (!object && (instanceID || namesObject) && !FindObjectFromInstanceIDThreadSafe(instanceID))
                result = StoredReference::kMissing;
            // Assigned even when null, so a reference the field held before the read does not
            // survive it. Only then is the slot offered as pending, and a slot that is accepted
            // counts as kept, which leaves the warning to the later fill-in.
            held = object;
            // On the loading thread a script component later in the file has no script object
            // yet: its holder fills the field in once the load has been read, and reports it then.
            if (!object && (instanceID || namesObject) && (flags & LoadingRead) &&
                NotePendingScriptReference(PendingScriptReference{address, instanceID, klass,
                                                                  field ? field->field : nullptr,
                                                                  field ? field->fieldName : nullptr}))
                result = StoredReference::kKept;
        }
        else
        {
            // An existing wrapper is reused and only its record replaced; a new one is made just
            // for an empty slot.
            if (!held)
                held = NewWrapper(klass);
            if (held)
                StoreRecord<V>(held, value);
        }
    }
    return result;
}

// The read kinds warn once per field and read of a reference left null.
void ReportStoredReference(const ScriptTransferState& state, const ScriptFieldDescriptor& descriptor,
                           ScriptingClassPtr klass, StoredReference stored)
{
    // Passes without a report, and references that came out as stored, are silent.
    if (stored == StoredReference::kKept || !state.report)
        return;
    // The list belongs to the whole read and is shared with nested and element states. A field of
    // a nested class that dangles in 100 array elements therefore gives one warning, while another
    // field of the same object still gets its own.
    std::vector<ScriptingFieldPtr>& reported = state.report->reported;
    for (ScriptingFieldPtr field : reported)
        if (field == descriptor.field)
            return;
    reported.push_back(descriptor.field);
    LogUnresolvedScriptReference(state.report->owner, descriptor.fieldName, klass,
                                 stored == StoredReference::kOtherClass);
}

// ---------------------------------------------------------------------------------------------
// Values in the three stream kinds.

template<int V, class Kind>
void StreamValue(Kind& transfer, Native<V>& value)
{
    // Every scalar is streamed raw. Small ones are followed by padding, so a lone boolean takes
    // its one byte plus the bytes up to the next boundary; array elements do not come through here
    // and stay packed.
    if constexpr (IsScalar(V))
    {
        transfer.TransferBasicData(value);
        if constexpr (IsSmall<V>())
            transfer.Align();
    }
    else if constexpr (V == kValueReference)
        transfer.TransferPPtr(value);
    else if constexpr (V == kValueColor32 && std::is_same_v<Kind, StreamReadSwapped>)
    {
        // The four bytes stay in their stored order.
        uint32_t packed = 0;
        // Reads straight from the cached reader and so goes around the byte swap that the transfer
        // would apply to a 32-bit word.
        transfer.GetCachedReader().Read(packed);
        value = ::Color32::FromUInt32(packed);
    }
    else
        SerializeTraits<Native<V>>::Transfer(value, transfer);
}

// A stored reference as the transfers' own reference reads resolve it, telling also whether it was
// the null one (path 0; instance 0 in data of instances): one naming a file the data does not list
// resolves to no instance either.
template<class Kind>
void ResolveStoredReference(const Kind& transfer, int32_t fileID, int64_t pathID, PPtr<Object>& value,
                            bool& namesObject)
{
    // In data that holds instances, the first number is the instance ID itself and the path has no
    // meaning.
    if (!transfer.UsesFileReferences())
    {
        value.SetInstanceID(fileID);
        namesObject = fileID != 0;
        return;
    }
    // The path decides whether something was named: file 5 with path 7 may resolve to instance 0
    // and still count as naming an object, while path 0 is the null reference whatever the file.
    value.SetInstanceID(FileReferenceToInstanceID(fileID, pathID));
    namesObject = pathID != 0;
}

// A reference field in the stream kinds.
template<class Kind>
void StreamReference(Kind& transfer, PPtr<Object>& value, bool& namesObject)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    // Both numbers are read in either form of data, even where the path is not used, so the stream
    // always advances by the same amount.
    transfer.TransferBasicData(fileID);
    transfer.TransferBasicData(pathID);
    ResolveStoredReference(transfer, fileID, pathID, value, namesObject);
}

// A colour's four bytes are r, g, b, a, which no byte order changes: data of the other byte order
// keeps them as stored, as the byte-swapped stream read does, though the tree names them one word.
inline void KeepStoredColorBytes(ConvertingRead& transfer, ::Color32* colors, size_t count)
{
    // Data in native order was never swapped and needs nothing undone.
    if (!transfer.IsByteSwapped())
        return;
    // A second swap cancels the first: stored bytes 1, 2, 3, 4 arrive as 4, 3, 2, 1 after the word
    // read and return to 1, 2, 3, 4 here.
    for (size_t i = 0; i < count; ++i)
        colors[i] = ::Color32::FromUInt32(SwappedEndianBytes(colors[i].GetUInt32()));
}

// A value in the converting read; true when the field was stored.
template<int V>
bool ConvertValue(ConvertingRead& transfer, const char* name, Native<V>& value, bool& namesObject)
{
    if constexpr (V == kValueString)
    {
        ConversionFunction convert = nullptr;
        const int result = transfer.BeginTransfer(name, "string", &convert, false);
        // No transfer was opened in this case, so none is ended, and false keeps the caller from
        // storing the unread value.
        if (result == ConvertingRead::kNotFound)
            return false;
        // Cleared only once the field is known to be stored, so a conversion that does nothing
        // leaves an empty text.
        value.clear();
        if (result == ConvertingRead::kConvert)
        {
            if (convert)
                convert(&value, transfer);
        }
        else
            SerializeTraits<Native<V>>::Transfer(value, transfer);
        // Closes the node for both the converted and the direct read.
        transfer.EndTransfer();
        return true;
    }
    else if constexpr (V == kValueReference)
    {
        // The caller has preloaded the reference the field holds now. Clearing it means that a
        // stored reference without a readable file ID comes out null instead of keeping the old
        // object.
        value.SetInstanceID(0);
        ConversionFunction convert = nullptr;
        const int result = transfer.BeginTransfer(name, "PPtr<$>", &convert, true);
        if (result == ConvertingRead::kNotFound)
            return transfer.DidReadLastField();
        if (result == ConvertingRead::kConvert)
        {
            if (convert)
                convert(&value, transfer);
        }
        else
        {
            // The converting read's own reference read, which also reads the path unused.
            int32_t fileID = 0;
            int64_t pathID = 0;
            transfer.Transfer(fileID, "m_FileID");
            // Must be taken before the path is read, because DidReadLastField only speaks of the
            // latest transfer.
            const bool haveFileID = transfer.DidReadLastField();
            transfer.Transfer(pathID, "m_PathID");
            if (haveFileID)
                ResolveStoredReference(transfer, fileID, pathID, value, namesObject);
        }
        transfer.EndTransfer();
        return transfer.DidReadLastField();
    }
    else
    {
        // The value enters with what the field held, or with the class default for built-in
        // classes. The answer tells the caller whether to store it back.
        transfer.Transfer(value, name);
        if constexpr (V == kValueColor32)
            KeepStoredColorBytes(transfer, &value, 1);
        return transfer.DidReadLastField();
    }
}

template<class T>
void DescribeLeaf(GenerateTypeTree& transfer, const char* name, const char* typeName, T& value, uint32_t flags)
{
    // A node without children. Callers pass a zeroed local, since only the type T matters here and
    // not the number in it.
    transfer.BeginTransfer(name, typeName, nullptr, flags);
    transfer.TransferBasicData(value);
    transfer.EndTransfer();
}

// The nodes of a value; small scalars align after their node unless they are array elements.
template<int V>
void DescribeValue(GenerateTypeTree& transfer, const char* name, const void* address, uint32_t flags,
                   ScriptingClassPtr valueClass, bool alignSmall)
{
    // A default value stands in for the field's own: the tree records layout, not content. The
    // field itself is never read, which is why a null address does no harm.
    Native<V> value{};
    if constexpr (V == kValueReference)
    {
        const std::string typeName = MakePPtrTypeName(valueClass);
        transfer.TransferWithTypeString(value, name, typeName.c_str(), flags);
    }
    else if constexpr (V == kValueString)
    {
        transfer.BeginTransfer(name, "string", address, flags);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 1);
        char element = 0;
        DescribeLeaf(transfer, "data", "char", element, 0);
        transfer.EndArrayTransfer();
        // The characters take one byte each, so a text of five ends off the boundary. The padding
        // belongs to the string node, hence the call before EndTransfer.
        transfer.Align();
        transfer.EndTransfer();
    }
    else if constexpr (V == kValueColor)
    {
        transfer.BeginTransfer(name, "ColorRGBA", address, flags | ExtraFlags(V));
        // The same float serves as the sample for all four channels, as just its type counts.
        for (const char* channel : {"r", "g", "b", "a"})
            DescribeLeaf(transfer, channel, "float", value.r, 1);
        transfer.EndTransfer();
    }
    else if constexpr (V == kValueGradient)
    {
        static const char* const kKeys[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                  "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[] = {"atime0", "atime1", "atime2", "atime3",
                                                  "atime4", "atime5", "atime6", "atime7"};
        // The nodes are spelled out one by one: eight packed colours, eight colour times, eight
        // alpha times and two counts. Their order has to match the order in which the gradient is
        // streamed.
        transfer.BeginTransfer(name, "GradientNEW", address, flags);
        uint32_t packed = 0;
        uint16_t time = 0;
        uint8_t count = 0;
        for (const char* key : kKeys)
        {
            transfer.BeginTransfer(key, "ColorRGBA", nullptr, 1);
            transfer.SetVersion(2);
            DescribeLeaf(transfer, "rgba", "unsigned int", packed, 0);
            transfer.EndTransfer();
        }
        for (const char* colorTime : kColorTimes)
            DescribeLeaf(transfer, colorTime, "UInt16", time, 1);
        for (const char* alphaTime : kAlphaTimes)
            DescribeLeaf(transfer, alphaTime, "UInt16", time, 1);
        DescribeLeaf(transfer, "m_NumColorKeys", "UInt8", count, 1);
        DescribeLeaf(transfer, "m_NumAlphaKeys", "UInt8", count, 1);
        // The leaves add up to 8 * 4 + 16 * 2 + 2 = 66 bytes, which the padding brings up to the
        // next boundary.
        transfer.Align();
        transfer.EndTransfer();
    }
    else if constexpr (V == kValueAnimationCurve)
    {
        transfer.BeginTransfer(name, "AnimationCurve", address, flags);
        transfer.SetVersion(2);
        transfer.BeginTransfer("m_Curve", "vector", nullptr, 1);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        ::AnimationCurve::Keyframe key{};
        // One sample key describes the element type for curves of any length.
        transfer.Transfer(key, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        int32_t infinity = 0;
        DescribeLeaf(transfer, "m_PreInfinity", "int", infinity, 1);
        DescribeLeaf(transfer, "m_PostInfinity", "int", infinity, 1);
        transfer.EndTransfer();
    }
    else if constexpr (V == kValueColor32 || V == kValueLayerMask)
    {
        transfer.BeginTransfer(name, V == kValueColor32 ? "ColorRGBA" : "BitField", address, flags);
        transfer.SetVersion(2);
        uint32_t bits = 0;
        DescribeLeaf(transfer, V == kValueColor32 ? "rgba" : "m_Bits", "unsigned int", bits,
                     V == kValueColor32 ? 1u : 0x400001u);
        transfer.EndTransfer();
    }
    else
    {
        // The remaining kinds take their type name and child nodes from their own serialize
        // traits, so the tree follows the same code that streams them.
        transfer.BeginTransfer(name, SerializeTraits<Native<V>>::GetTypeString(&value), address, flags | ExtraFlags(V));
        if constexpr (IsVersion2(V))
            transfer.SetVersion(2);
        SerializeTraits<Native<V>>::Transfer(value, transfer);
        transfer.EndTransfer();
        // Array elements pass false: three booleans in an array are three adjacent bytes, and the
        // padding comes once after the array.
        if constexpr (IsSmall<V>())
            if (alignSmall)
                transfer.Align();
    }
}

// ---------------------------------------------------------------------------------------------
// Booleans are stored as bytes; a stored byte other than 0 or 1 must not become an invalid bool.

constexpr int32_t kBooleanMetaFlag = 0x100;

template<int V, class T>
void KeepBooleanValid(const ScriptFieldDescriptor& descriptor, T& value)
{
    // Bytes and booleans share the UInt8 kind, and the descriptor's flag tells them apart. A
    // stored 2 becomes 1 in a boolean field, while a byte field keeps its 2.
    if constexpr (V == kValueUInt8)
        if (descriptor.metaFlags & kBooleanMetaFlag)
            value = value != 0;
}

template<int V, class Values>
void KeepBooleansValid(const ScriptFieldDescriptor& descriptor, Values& values)
{
    // The same rule for a whole staging vector, applied before it is copied into the script array.
    if constexpr (V == kValueUInt8)
        if (descriptor.metaFlags & kBooleanMetaFlag)
            for (auto& value : values)
                value = value != 0;
}

// ---------------------------------------------------------------------------------------------
// Single fields.

template<class Kind, int V>
void FieldCommand(const ScriptFieldCommand& command, ScriptTransferState& state)
{
    const ScriptFieldDescriptor& descriptor = command.descriptor;
    Kind& transfer = state.Transfer<Kind>();
    // Without a base there is no object to read or write. Only the type tree can go on from there,
    // so its branch comes before the null check.
    uint8_t* address = state.base ? state.FieldAddress(descriptor.offset) : nullptr;
    if constexpr (std::is_same_v<Kind, GenerateTypeTree>)
    {
        DescribeValue<V>(transfer, descriptor.fieldName, address, uint32_t(descriptor.metaFlags),
                         descriptor.valueClass, true);
        return;
    }
    else
    {
        if (!address)
            return;
        Native<V> value{};
        if constexpr (std::is_same_v<Kind, StreamWrite>)
        {
            // The class is passed along because a null built-in field is written as the default of
            // a new wrapper of that class.
            Load<V>(address, descriptor.fieldClass, value);
            StreamValue<V>(transfer, value);
        }
        else if constexpr (std::is_same_v<Kind, StreamRead> || std::is_same_v<Kind, StreamReadSwapped>)
        {
            bool namesObject = false;
            // References take their own path so that the null reference can be told from one that
            // resolves to nothing.
            if constexpr (V == kValueReference)
                StreamReference(transfer, value, namesObject);
            else
                StreamValue<V>(transfer, value);
            // Has to come before Store, so that an invalid boolean never reaches the script
            // object.
            KeepBooleanValid<V>(descriptor, value);
            ReportStoredReference(state, descriptor, descriptor.fieldClass,
                                  Store<V>(address, descriptor.fieldClass, value, transfer.GetFlags(), &descriptor,
                                           namesObject));
            // Called after Store and on the slot's current content, because Store may just have
            // put a new wrapper there.
            if constexpr (V == kValueGUIStyle)
                CallInternalOnAfterDeserialize(*reinterpret_cast<ScriptingObjectPtr*>(address));
        }
        else if constexpr (std::is_same_v<Kind, ConvertingRead>)
        {
            // Built-in classes start from their default; the rest keep what the field held. A
            // string found stored is cleared before its read, and one not found is not stored
            // back, so its text is never used.
            if constexpr (!IsBuiltinClass(V) && V != kValueString)
                Load<V>(address, descriptor.fieldClass, value);
            bool namesObject = false;
            // A field missing from the stored data is not touched at all and keeps its present
            // value or wrapper.
            if (ConvertValue<V>(transfer, descriptor.fieldName, value, namesObject))
            {
                KeepBooleanValid<V>(descriptor, value);
                ReportStoredReference(state, descriptor, descriptor.fieldClass,
                                      Store<V>(address, descriptor.fieldClass, value, transfer.GetFlags(), &descriptor,
                                               namesObject));
                if constexpr (V == kValueGUIStyle)
                    CallInternalOnAfterDeserialize(*reinterpret_cast<ScriptingObjectPtr*>(address));
            }
        }
        else if constexpr (std::is_same_v<Kind, RemapPPtr>)
        {
            // Other kinds hold no references for this pass to visit, so their command does
            // nothing.
            if constexpr (V == kValueReference || V == kValueGUIStyle)
            {
                // The reference goes out as an instance ID, the transfer may replace that ID, and
                // Store resolves whatever comes back.
                Load<V>(address, descriptor.fieldClass, value);
                if (descriptor.metaFlags)
                    transfer.PushMetaFlag(uint32_t(descriptor.metaFlags));
                if constexpr (V == kValueReference)
                    transfer.TransferPPtr(value);
                else
                    SerializeTraits<Native<V>>::Transfer(value, transfer);
                // Pops under the same condition as the push above, which keeps the flag stack
                // balanced for the fields that follow.
                if (descriptor.metaFlags)
                    transfer.PopMetaFlag();
                // Resolved anew on every pass, also without read-back.
                Store<V>(address, descriptor.fieldClass, value, transfer.GetFlags());
                if constexpr (V == kValueGUIStyle)
                    CallInternalOnAfterDeserialize(*reinterpret_cast<ScriptingObjectPtr*>(address));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Arrays: staging vectors of the engine form.

template<int V>
uint8_t* ElementAddress(ScriptingArrayPtr array, int32_t index)
{
    // The step comes from the value kind, not from the array's class, so both must agree. The
    // index has to be inside the array; callers ask for element 0 only when the count is above
    // zero.
    return static_cast<uint8_t*>(
        ScriptingArrayElementAddress(array, uint64_t(index), ElementSize(V, int32_t(sizeof(Native<V>)))));
}

template<int V>
void CopyIn(Staging<V>& staging, const ScriptArrayRecord& record, ScriptingClassPtr elementClass)
{
    // A missing array, whose length is -1, and an empty one both give an empty staging vector.
    const int32_t count = record.array && record.length > 0 ? record.length : 0;
    staging.resize(size_t(count));
    if constexpr (IsBitCopy(V))
    {
        if (count)
            memcpy(static_cast<void*>(staging.data()), ElementAddress<V>(record.array, 0), size_t(count) * sizeof(Native<V>));
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Load would construct a new wrapper for every null element just to read its defaults;
            // the vector's own default values do instead.
            if constexpr (IsBuiltinClass(V))
            {
                // A null element leaves the default value.
                if (!*reinterpret_cast<ScriptingObjectPtr*>(ElementAddress<V>(record.array, i)))
                    continue;
            }
            Load<V>(ElementAddress<V>(record.array, i), elementClass, staging[size_t(i)]);
        }
    }
}

// Answers the first reference element that reads as null though it named an object.
template<int V>
StoredReference CopyOut(const Staging<V>& staging, ScriptArrayRecord& record, ScriptingClassPtr elementClass,
                        uint32_t flags, const ScriptFieldDescriptor& descriptor)
{
    StoredReference first = StoredReference::kKept;
    const int32_t count = int32_t(staging.size());
    // An array of the right length is filled in place, so script code holding it sees the new
    // elements. A length of -1 never equals a count, so an array stored with zero elements yields
    // an empty array and not null.
    if (record.length != count || !record.array)
    {
        ScriptingArrayPtr array = ScriptingArrayNew(elementClass, count);
        // Without a new array the record stays as it was and nothing is copied.
        if (!array)
            return first;
        record.array = array;
        record.length = count;
    }
    if constexpr (IsBitCopy(V))
    {
        if (count)
            memcpy(ElementAddress<V>(record.array, 0), static_cast<const void*>(staging.data()), size_t(count) * sizeof(Native<V>));
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const StoredReference stored =
                Store<V>(ElementAddress<V>(record.array, i), elementClass, staging[size_t(i)], flags, &descriptor);
            // Every element is stored, but only the first trouble is remembered: missing, null,
            // present, missing answers kMissing once.
            if (first == StoredReference::kKept)
                first = stored;
        }
    }
    // A pass of its own, so every style has its stored values before the first callback runs.
    if constexpr (V == kValueGUIStyle)
        for (int32_t i = 0; i < count; ++i)
            CallInternalOnAfterDeserialize(GetScriptingArrayElementRef(record.array, uint64_t(i)));
    return first;
}

// Used only for the type tree, where a byte array is aligned inside its vector node as well as
// after it. A uint16_t array is aligned just after the node. The streams need only the second
// rule.
template<int V>
constexpr bool AlignsAfterArrayNode() { return V == kValueUInt8; }
template<int V>
constexpr bool AlignsAfterArrayField() { return IsSmall<V>(); }

template<class Kind, int V>
void ArrayElementCommand(const ScriptFieldDescriptor& descriptor, ScriptTransferState& state)
{
    Kind& transfer = state.Transfer<Kind>();
    ScriptingClassPtr elementClass = descriptor.valueClass;
    Staging<V> staging;
    if constexpr (std::is_same_v<Kind, StreamWrite>)
    {
        // The staging vector holds the elements in engine form, so the array is written as a count
        // followed by the values.
        CopyIn<V>(staging, state.array, elementClass);
        transfer.TransferSTLStyleArray(staging);
        if constexpr (AlignsAfterArrayField<V>())
            transfer.Align();
    }
    else if constexpr (std::is_same_v<Kind, StreamRead> || std::is_same_v<Kind, StreamReadSwapped>)
    {
        transfer.TransferSTLStyleArray(staging);
        // The array transfer has already swapped each colour as a word, so it is swapped back
        // here. A single colour avoids this by reading its word unswapped.
        if constexpr (V == kValueColor32 && std::is_same_v<Kind, StreamReadSwapped>)
            for (::Color32& color : staging)
                color = ::Color32::FromUInt32(SwappedEndianBytes(color.GetUInt32()));
        // Consumes the padding the writer put after small elements; without it the next field
        // would be read from the wrong position.
        if constexpr (AlignsAfterArrayField<V>())
            transfer.Align();
        KeepBooleansValid<V>(descriptor, staging);
        ReportStoredReference(state, descriptor, elementClass,
                              CopyOut<V>(staging, state.array, elementClass, transfer.GetFlags(), descriptor));
    }
    else if constexpr (std::is_same_v<Kind, ConvertingRead>)
    {
        ConversionFunction convert = nullptr;
        const int result = transfer.BeginTransfer(descriptor.fieldName, "vector", &convert, true);
        // Leaves the array record untouched, so the field keeps the array it has.
        if (result == ConvertingRead::kNotFound)
            return;
        transfer.TransferSTLStyleArray(staging);
        transfer.EndTransfer();
        // Undoes the word swap for all colours at once, before they are copied out.
        if constexpr (V == kValueColor32)
            KeepStoredColorBytes(transfer, staging.data(), staging.size());
        KeepBooleansValid<V>(descriptor, staging);
        ReportStoredReference(state, descriptor, elementClass,
                              CopyOut<V>(staging, state.array, elementClass, transfer.GetFlags(), descriptor));
    }
    else if constexpr (std::is_same_v<Kind, GenerateTypeTree>)
    {
        transfer.BeginTransfer(descriptor.fieldName, "vector", nullptr, uint32_t(descriptor.metaFlags));
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        // One element describes them all. It carries no flags of the field and no padding of its
        // own, as elements are packed.
        DescribeValue<V>(transfer, "data", nullptr, 0, elementClass, false);
        transfer.EndArrayTransfer();
        if constexpr (AlignsAfterArrayNode<V>())
            transfer.Align();
        transfer.EndTransfer();
        if constexpr (AlignsAfterArrayField<V>())
            transfer.Align();
    }
    else if constexpr (std::is_same_v<Kind, RemapPPtr>)
    {
        if constexpr (V == kValueReference || V == kValueGUIStyle)
        {
            CopyIn<V>(staging, state.array, elementClass);
            if (descriptor.metaFlags)
                transfer.PushMetaFlag(uint32_t(descriptor.metaFlags));
            for (Native<V>& value : staging)
            {
                if constexpr (V == kValueReference)
                    transfer.TransferPPtr(value);
                else
                    SerializeTraits<Native<V>>::Transfer(value, transfer);
            }
            if (descriptor.metaFlags)
                transfer.PopMetaFlag();
            // The count has not changed, so an existing array is updated in place. The result is
            // dropped because this pass gives no warnings.
            CopyOut<V>(staging, state.array, elementClass, transfer.GetFlags(), descriptor);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The array wrapper, arrays of nested classes, nested classes and callbacks.

template<class Kind>
void ArrayFieldCommand(const ScriptFieldCommand& command, ScriptTransferState& state)
{
    const ScriptFieldDescriptor& descriptor = command.descriptor;
    // A copy, so that this field's array does not leak into the fields after it. The cursor and
    // the report are pointers and remain shared, which lets an array of classes move the outer
    // cursor past its nested commands.
    ScriptTransferState arrayState = state;
    arrayState.array = GetArrayFieldRecord(descriptor, state);
    constexpr bool kWritesEmpty = std::is_same_v<Kind, StreamWrite> || std::is_same_v<Kind, RemapPPtr>;
    if constexpr (kWritesEmpty)
    {
        if (!arrayState.array.array)
        {
            arrayState.array.array = ScriptingArrayNew(descriptor.valueClass, 0);
            arrayState.array.length = 0;
        }
    }
    // Either an ArrayElementCommand or an ArrayOfClassCommand. Both may replace the array in the
    // local record.
    descriptor.elementCommand(descriptor, arrayState);
    if constexpr (std::is_same_v<Kind, StreamRead> || std::is_same_v<Kind, StreamReadSwapped> ||
                  std::is_same_v<Kind, ConvertingRead>)
    {
        // Still -1 when the field was null and nothing was stored for it; the field then stays
        // null.
        if (arrayState.array.length != -1)
            SetArrayFieldRecord(descriptor, state, arrayState.array);
    }
    else if constexpr (std::is_same_v<Kind, RemapPPtr>)
    {
        // A pass that only looks at references must not change the object, so the array goes back
        // only when the transfer reads them in.
        if (state.Transfer<RemapPPtr>().IsReadingPPtr())
            SetArrayFieldRecord(descriptor, state, arrayState.array);
    }
}

// The element count a stream may hold: a count that cannot fit in the bytes left is corrupt.
template<class Kind>
int32_t CheckedStreamCount(Kind& transfer, int32_t count)
{
    if (count <= 0)
        return 0;
    CachedReader& reader = transfer.GetCachedReader();
    // Counts at least one byte per element: 1000 elements with 40 bytes left cannot be real and
    // become 0, before an array of that size is allocated. A negative count is already 0 above.
    reader.CheckBounds(reader.GetPosition(), uint64_t(count));
    return reader.IsOutOfBounds() ? 0 : count;
}

void ResizeClassArray(const ScriptFieldDescriptor& descriptor, ScriptTransferState& state, int32_t count)
{
    // Keeping an array of the same length also keeps its elements, so members that the data does
    // not hold retain their values.
    if (state.array.length == count && state.array.array)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(descriptor.valueClass, count);
    if (!array)
        return;
    state.array.array = array;
    state.array.length = count;
}

template<class Kind>
void ArrayOfClassCommand(const ScriptFieldDescriptor& descriptor, ScriptTransferState& state)
{
    Kind& transfer = state.Transfer<Kind>();
    if constexpr (std::is_same_v<Kind, StreamWrite>)
    {
        // A length of -1 is written as a count of 0.
        int32_t count = state.array.length < 0 ? 0 : state.array.length;
        transfer.TransferBasicData(count);
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptTransferState element = MakeElementState(descriptor, state, i);
            RunNestedCommands(descriptor, state, element);
        }
    }
    else if constexpr (std::is_same_v<Kind, StreamRead> || std::is_same_v<Kind, StreamReadSwapped>)
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        count = CheckedStreamCount(transfer, count);
        ResizeClassArray(descriptor, state, count);
        // Runs to the array's actual length, not the stored count, so it stays inside the array
        // when a new one could not be allocated. It also stops once the reader has run past its
        // data.
        for (int32_t i = 0; i < state.array.length && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
        {
            ScriptTransferState element = MakeElementState(descriptor, state, i);
            RunNestedCommands(descriptor, state, element);
        }
    }
    else if constexpr (std::is_same_v<Kind, ConvertingRead>)
    {
        ConversionFunction convert = nullptr;
        const int found = transfer.BeginTransfer(descriptor.fieldName, descriptor.elementClassName, &convert, false);
        if (found != ConvertingRead::kNotFound)
        {
            if (found == ConvertingRead::kConvert)
            {
                // A conversion works on the field's own slot and bypasses the array record.
                if (convert && state.base)
                    convert(state.FieldAddress(descriptor.offset), transfer);
            }
            else
            {
                int32_t count = state.array.length;
                if (transfer.BeginArrayTransfer("Array", "Array", count))
                {
                    // A count the stored data cannot hold is corrupt.
                    const int64_t left = transfer.GetRootEnd() - transfer.GetTop()->position;
                    // The same test as for streams, measured from the current position to the end
                    // of the data: 500 elements with 80 bytes left become 0.
                    if (count < 0 || int64_t(count) > left)
                        count = 0;
                    ResizeClassArray(descriptor, state, count);
                    const char* typeName = descriptor.elementClassName ? descriptor.elementClassName : "Generic Mono";
                    for (int32_t i = 0; i < count && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
                    {
                        ScriptTransferState element = MakeElementState(descriptor, state, i);
                        // An element whose node is not found opened no transfer, so the loop goes
                        // on without ending one.
                        if (transfer.BeginTransfer("data", typeName, nullptr, true) == ConvertingRead::kNotFound)
                            continue;
                        RunNestedCommands(descriptor, state, element);
                        transfer.EndTransfer();
                    }
                    transfer.EndArrayTransfer();
                }
            }
            transfer.EndTransfer();
        }
    }
    else if constexpr (std::is_same_v<Kind, GenerateTypeTree>)
    {
        transfer.BeginTransfer(descriptor.fieldName, descriptor.elementClassName, nullptr,
                               uint32_t(descriptor.metaFlags));
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        // A single sample element describes the layout for an array of any length.
        transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
        // An element that is not stored anywhere: an unconstructed instance or a zeroed value.
        ScriptTransferState element;
        element.transfer = state.transfer;
        element.klass = descriptor.valueClass;
        ScriptingObjectPtr scratch = ScriptingObjectNew(descriptor.valueClass);
        element.base = reinterpret_cast<uint8_t*>(scratch);
        // A boxed value is a header followed by the fields. Moving the base past the header and
        // clearing isObject go together: field offsets count the header, and FieldAddress has to
        // know that this base has none.
        if (scratch && descriptor.valueTypeCode == kManagedTypeValueType)
        {
            element.isObject = false;
            element.base += kManagedObjectHeaderSize;
        }
        RunNestedCommands(descriptor, state, element);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<Kind, RemapPPtr>)
    {
        if (descriptor.metaFlags)
            transfer.PushMetaFlag(uint32_t(descriptor.metaFlags));
        // A length of -1 gives no iterations, so a null array needs no check.
        for (int32_t i = 0; i < state.array.length; ++i)
        {
            ScriptTransferState element = MakeElementState(descriptor, state, i);
            RunNestedCommands(descriptor, state, element);
        }
        if (descriptor.metaFlags)
            transfer.PopMetaFlag();
    }
    // The nested commands are queued once, however many elements replayed them. Skipping is
    // therefore needed for zero elements and for a field that was not found too, or they would run
    // next as fields of the outer class.
    SkipNestedCommands(descriptor, state);
}

template<class Kind>
void NestedClassCommand(const ScriptFieldCommand& command, ScriptTransferState& state)
{
    const ScriptFieldDescriptor& descriptor = command.descriptor;
    Kind& transfer = state.Transfer<Kind>();
    ScriptTransferState nested = MakeNestedState(descriptor, state);
    if constexpr (std::is_same_v<Kind, ConvertingRead>)
    {
        ConversionFunction convert = nullptr;
        const int found = transfer.BeginTransfer(descriptor.fieldName, descriptor.typeName, &convert, false);
        // A stored value of another type is converted straight into the field, and the nested
        // commands are not run.
        if (found == ConvertingRead::kConvert)
        {
            if (convert && state.base)
                convert(state.FieldAddress(descriptor.offset), transfer);
        }
        else if (found != ConvertingRead::kNotFound && nested.base)
            RunNestedCommands(descriptor, state, nested);
        // Also closes a node that was found but had no object to read into, so the transfer stands
        // at the right level for the next field.
        if (found != ConvertingRead::kNotFound)
            transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<Kind, GenerateTypeTree>)
    {
        transfer.BeginTransfer(descriptor.fieldName, descriptor.typeName,
                               state.base ? state.FieldAddress(descriptor.offset) : nullptr,
                               uint32_t(descriptor.metaFlags));
        // Runs even without a nested object, because the layout has to be described either way.
        RunNestedCommands(descriptor, state, nested);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<Kind, RemapPPtr>)
    {
        if (descriptor.metaFlags)
            transfer.PushMetaFlag(uint32_t(descriptor.metaFlags));
        if (nested.base)
            RunNestedCommands(descriptor, state, nested);
        if (descriptor.metaFlags)
            transfer.PopMetaFlag();
    }
    else
    {
        // The streams hold no node or marker for a nested class; its fields simply follow those
        // before them.
        if (nested.base)
            RunNestedCommands(descriptor, state, nested);
    }
    // Done on every path, whether or not the nested commands ran, so the next command is again one
    // of the outer class.
    SkipNestedCommands(descriptor, state);
}

template<class Kind>
void CallbackCommand(const ScriptFieldCommand& command, ScriptTransferState& state)
{
    // Writing runs the callbacks marked before, reading those marked after. A remap runs the
    // before ones each time and the after ones only when it reads references back. Type trees run
    // none, as no object changes hands.
    bool run = false;
    if constexpr (std::is_same_v<Kind, StreamWrite>)
        run = command.isBefore;
    else if constexpr (std::is_same_v<Kind, StreamRead> || std::is_same_v<Kind, StreamReadSwapped> ||
                       std::is_same_v<Kind, ConvertingRead>)
        run = command.isAfter;
    else if constexpr (std::is_same_v<Kind, RemapPPtr>)
        run = command.isBefore || (command.isAfter && state.Transfer<RemapPPtr>().IsReadingPPtr());
    if (run)
        InvokeSerializationCallback(command, state);
}

// ---------------------------------------------------------------------------------------------
// Tables per kind.

template<class Kind, int... V>
constexpr std::array<ScriptFieldCommandFunction, kValueKindCount> MakeFieldTable(std::integer_sequence<int, V...>)
{
    // Entry 0 is empty because kind 0 has no command. The sequence counts from 0, so V + 1 puts
    // the command of kind 1 at index 1 and so on up to the last kind.
    return {{nullptr, &FieldCommand<Kind, V + 1>...}};
}
template<class Kind, int... V>
constexpr std::array<ScriptArrayElementFunction, kValueKindCount> MakeElementTable(std::integer_sequence<int, V...>)
{
    return {{nullptr, &ArrayElementCommand<Kind, V + 1>...}};
}

struct KindTable
{
    // The key only serves the lookup; the other members are what the getters below hand out for
    // it.
    TransferKey key;
    std::array<ScriptFieldCommandFunction, kValueKindCount> fields;
    std::array<ScriptArrayElementFunction, kValueKindCount> elements;
    ScriptFieldCommandFunction array;
    ScriptArrayElementFunction arrayOfClass;
    ScriptFieldCommandFunction nested;
    ScriptFieldCommandFunction callback;
};

template<class Kind>
KindTable MakeKindTable(TransferKey key)
{
    // One shorter than the kind count, since the tables add the empty entry 0 themselves.
    typedef std::make_integer_sequence<int, kValueKindCount - 1> Values;
    return KindTable{key, MakeFieldTable<Kind>(Values()), MakeElementTable<Kind>(Values()), &ArrayFieldCommand<Kind>,
                     &ArrayOfClassCommand<Kind>, &NestedClassCommand<Kind>, &CallbackCommand<Kind>};
}

const KindTable& GetKindTable(TransferKey key)
{
    // Built on the first call and constant from then on, so a reference to a table stays valid for
    // the rest of the run.
    static const KindTable kTables[] = {
        MakeKindTable<StreamRead>(kTransferKeyStreamRead),
        MakeKindTable<StreamReadSwapped>(kTransferKeyStreamReadSwapped),
        MakeKindTable<StreamWrite>(kTransferKeyStreamWrite),
        MakeKindTable<ConvertingRead>(kTransferKeyConvertingRead),
        MakeKindTable<GenerateTypeTree>(kTransferKeyGenerateTypeTree),
        MakeKindTable<RemapPPtr>(kTransferKeyRemapPPtr),
    };
    for (const KindTable& table : kTables)
        if (table.key == key)
            return table;
    // A key without a table gets the StreamRead commands, which is why that table has to stay
    // first.
    return kTables[0];
}

// Has to name the same keys as the tables above: commands of a key left out here would be
// described as kNone.
const TransferKey kAllKeys[] = {kTransferKeyStreamRead, kTransferKeyStreamReadSwapped, kTransferKeyStreamWrite,
                                kTransferKeyConvertingRead, kTransferKeyGenerateTypeTree, kTransferKeyRemapPPtr};

int ValueKindName(int v)
{
    using namespace ScriptFieldCommandNames;
    // Indexed by value kind, so the names must stand in the order of the kind enumerators.
    static const int kNames[kValueKindCount] = {
        kNone, kUInt8, kSInt8, kUInt16, kSInt16, kSInt32, kUInt32, kSInt64, kUInt64, kFloat, kDouble, kString,
        kVector2, kVector3, kVector4, kRect, kQuaternion, kMatrix4x4, kBounds, kColor, kColor32, kLayerMask,
        kReference, kAnimationCurve, kGradient, kRectOffset, kGUIStyle};
    return kNames[v];
}
} // namespace

ScriptFieldCommandFunction GetScriptFieldCommand(TransferKey key, ScriptValueKind kind)
{
    // The kind is used directly as the index; kind 0 answers null.
    return GetKindTable(key).fields[kind];
}
ScriptArrayElementFunction GetScriptArrayElementCommand(TransferKey key, ScriptValueKind kind)
{
    return GetKindTable(key).elements[kind];
}
ScriptFieldCommandFunction GetScriptArrayFieldCommand(TransferKey key) { return GetKindTable(key).array; }
ScriptArrayElementFunction GetScriptArrayOfClassCommand(TransferKey key) { return GetKindTable(key).arrayOfClass; }
ScriptFieldCommandFunction GetScriptNestedClassCommand(TransferKey key) { return GetKindTable(key).nested; }
ScriptFieldCommandFunction GetScriptCallbackCommand(TransferKey key) { return GetKindTable(key).callback; }

int DescribeScriptFieldCommand(ScriptFieldCommandFunction function)
{
    using namespace ScriptFieldCommandNames;
    // Goes from function back to name by comparing addresses in every table, as a command carries
    // no record of its own kind.
    for (TransferKey key : kAllKeys)
    {
        const KindTable& table = GetKindTable(key);
        if (function == table.array)
            return kArray;
        if (function == table.nested)
            return kNestedClass;
        if (function == table.callback)
            return kCallback;
        // Starts at 1 to pass over the empty entry, so a null function ends as kNone.
        for (int v = 1; v < kValueKindCount; ++v)
            if (function == table.fields[v])
                return ValueKindName(v);
    }
    return kNone;
}

int DescribeScriptArrayElementCommand(ScriptArrayElementFunction function)
{
    using namespace ScriptFieldCommandNames;
    for (TransferKey key : kAllKeys)
    {
        const KindTable& table = GetKindTable(key);
        // Checked apart from the value kinds, because arrays of nested classes have one element
        // command per transfer kind and not one per value kind.
        if (function == table.arrayOfClass)
            return kArrayOfClass;
        for (int v = 1; v < kValueKindCount; ++v)
            if (function == table.elements[v])
                return ValueKindName(v);
    }
    return kNone;
}
