// Remote calls into scripts: the parameter bits decoded one parameter at a time by the method's
// parameter types, every count and length bounded by the bits left, and the method invoked
// through the scripting bridge by name.
#include "Runtime/Network/NetworkScriptCalls.h"

#include <cstring>
#include <vector>

#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStateStream.h"

// The bits of the unsigned id are kept in a signed field, so 4294967295 becomes -1 here and
// FromScriptViewID turns it back into 4294967295. The scene flag travels as 1 or 0.
ScriptNetworkViewID ToScriptViewID(const NetworkViewID& id)
{
    return ScriptNetworkViewID{int32_t(id.id), id.levelPrefix, id.isSceneID ? 1 : 0};
}

// Undoes ToScriptViewID; any nonzero c counts as a scene identifier, not just 1.
NetworkViewID FromScriptViewID(const ScriptNetworkViewID& id)
{
    NetworkViewID result;
    result.id = uint32_t(id.a);
    result.levelPrefix = id.b;
    result.isSceneID = id.c != 0;
    return result;
}

ScriptNetworkMessageInfo ToScriptMessageInfo(const NetworkMessageInfo& info)
{
    return ScriptNetworkMessageInfo{info.timestamp, ScriptNetworkPlayer{info.sender}, ToScriptViewID(info.viewID)};
}

namespace
{
// The closed set of types a call can carry. kKindNone marks a type that is refused.
// kKindMessageInfo may be declared by a receiving method but is never read from or written to the
// bits: the receiver fills it in from its own message info.
enum ParameterKind
{
    kKindNone,
    kKindBool,
    kKindInt,
    kKindFloat,
    kKindString,
    kKindVector3,
    kKindQuaternion,
    kKindViewID,
    kKindPlayer,
    kKindMessageInfo,
};

ParameterKind EngineValueKind(ScriptingClassPtr klass)
{
    // Value types are recognised by namespace and class name together, so a script's own Vector3
    // in another namespace gets kKindNone and is refused instead of being read with the wrong
    // layout. A null class ends here too.
    if (!klass || std::strcmp(GetScriptingClassNamespace(klass), "VeltoEngine") != 0)
        return kKindNone;
    const char* name = GetScriptingClassName(klass);
    if (!std::strcmp(name, "Vector3"))
        return kKindVector3;
    if (!std::strcmp(name, "Quaternion"))
        return kKindQuaternion;
    if (!std::strcmp(name, "NetworkViewID"))
        return kKindViewID;
    if (!std::strcmp(name, "NetworkPlayer"))
        return kKindPlayer;
    if (!std::strcmp(name, "NetworkMessageInfo"))
        return kKindMessageInfo;
    return kKindNone;
}

// Both directions classify types through this function, so a kind added here needs matching cases
// in ValueSize, ReadValue and WriteValue. A single byte has no kind; bytes are accepted only as
// array elements, which the array branches test for themselves.
ParameterKind KindOf(ScriptingTypePtr type)
{
    switch (GetScriptingTypeCode(type))
    {
    case kManagedTypeBoolean: return kKindBool;
    case kManagedTypeI4: return kKindInt;
    case kManagedTypeR4: return kKindFloat;
    case kManagedTypeString: return kKindString;
    case kManagedTypeValueType: return EngineValueKind(GetScriptingClassFromType(type));
    default: return kKindNone;
    }
}

bool ReadFloat(BitStream& stream, float& value)
{
    // The float travels as its 32-bit pattern, so NaN and negative zero arrive unchanged. When the
    // bits run out, value is left as it was.
    uint32_t bits = 0;
    if (!stream.ReadU32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A failure midway leaves the earlier floats already written, so the output counts only when this
// returns true.
bool ReadFloats(BitStream& stream, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!ReadFloat(stream, values[i]))
            return false;
    return true;
}

// Bytes of one element in a raw array copy, which must equal the element size of the script array.
// This is not the size of a lone value in the stream: a single bool takes one bit there but one
// byte in an array. The default covers int, float and player; strings also fall into it, but the
// callers branch off for strings before using the result.
size_t ValueSize(ParameterKind kind)
{
    switch (kind)
    {
    case kKindBool: return 1;
    case kKindVector3: return 12;
    case kKindQuaternion: return 16;
    case kKindViewID: return sizeof(ScriptNetworkViewID);
    default: return 4;
    }
}

// One value into out (ValueSize bytes); strings are made and returned in string.
bool ReadValue(BitStream& stream, ParameterKind kind, void* out, ScriptingStringPtr* string)
{
    switch (kind)
    {
    case kKindBool:
    {
        // ReadBit returns the bit itself and so can't report an empty stream; the bits left have
        // to be tested first.
        if (stream.GetNumberOfUnreadBits() < 1)
            return false;
        *static_cast<uint8_t*>(out) = stream.ReadBit() ? 1 : 0;
        return true;
    }
    case kKindInt:
    case kKindPlayer: return stream.ReadI32(*static_cast<int32_t*>(out));
    case kKindFloat: return ReadFloat(stream, *static_cast<float*>(out));
    case kKindVector3: return ReadFloats(stream, static_cast<float*>(out), 3);
    case kKindQuaternion: return ReadFloats(stream, static_cast<float*>(out), 4);
    case kKindViewID:
    {
        // A lone identifier is read in NetworkViewID's own coding and then converted, unlike
        // identifiers in an array, which are copied in their script layout.
        NetworkViewID id;
        if (!id.Read(stream))
            return false;
        *static_cast<ScriptNetworkViewID*>(out) = ToScriptViewID(id);
        return true;
    }
    case kKindString:
    {
        // The text goes out through string, not out, so the caller's slot stays untouched for this
        // kind.
        std::string text;
        if (!StringCompressor::DecodeString(text, StringCompressor::kMaxDecodedCharacters, stream))
            return false;
        *string = ScriptingStringNewFromUTF8(text.data(), text.size());
        return true;
    }
    default: return false;
    }
}

// The decoded arguments; value storage stays put while the invocation points into it.
struct DecodedArguments
{
    // One slot has room for a whole ScriptNetworkMessageInfo, which itself contains a player and a
    // view identifier. A larger value kind added later would need a larger slot.
    struct Value
    {
        alignas(8) uint8_t bytes[sizeof(ScriptNetworkMessageInfo)];
    };
    // Indexed by parameter position, so two struct parameters never share the bytes their
    // arguments point to.
    Value values[ScriptingArgumentList::kMaxArguments];
};

// The bits carry no type tags: the declared parameter types alone decide how they are read, in
// order. For a method taking (int, string, NetworkMessageInfo), 32 bits are read, then a coded
// string, then nothing, as the last one comes from info. The caller owns storage and must keep it
// alive until the invocation has run. On false, error holds the reason and the invocation is only
// partly filled, so it must not be run.
bool DecodeArguments(ScriptingMethodPtr method, BitStream& stream, const NetworkMessageInfo& info, DecodedArguments& storage,
                     ScriptingInvocation& invocation, std::string& error)
{
    const int count = GetScriptingMethodParamCount(method);
    // storage has exactly kMaxArguments slots, so this test has to come before the loop indexes
    // them by parameter.
    if (count > ScriptingArgumentList::kMaxArguments)
    {
        error = FormatString("it takes %d parameters, more than %d", count, int(ScriptingArgumentList::kMaxArguments));
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        ScriptingTypePtr type = GetScriptingMethodParamType(method, i);
        void* slot = storage.values[i].bytes;
        // Arrays are handled first because KindOf knows no array type and would refuse them.
        if (GetScriptingTypeCode(type) == kManagedTypeSZArray)
        {
            ScriptingClassPtr elementClass = GetScriptingTypeClassOrElementClass(type);
            ScriptingTypePtr elementType = GetScriptingClassType(elementClass);
            const bool bytes = GetScriptingTypeCode(elementType) == kManagedTypeU1;
            // A byte array borrows the bool kind since both have elements of one byte; here the
            // kind serves only to pick the size and the copying path.
            const ParameterKind element = bytes ? kKindBool : KindOf(elementType);
            int32_t length = 0;
            // The element type is tested before the count is read. Message infos are refused as
            // elements because they have no coding in the stream, and a negative count is refused
            // before it can be turned into a huge unsigned one.
            if (element == kKindNone || element == kKindMessageInfo || !stream.ReadI32(length) || length < 0)
            {
                error = FormatString("parameter %d is an array of no network coding, or its count is missing", i);
                return false;
            }
            // Strings are decoded one by one; every other element is its raw bytes.
            const uint64_t elementBits = element == kKindString ? 16 : uint64_t(ValueSize(element)) * 8;
            // The count is the peer's: it must fit the bits that are left before anything is made.
            if (uint64_t(length) * elementBits > stream.GetNumberOfUnreadBits())
            {
                error = FormatString("parameter %d claims %d elements, more than the %llu bits left hold", i, length,
                                     (unsigned long long)stream.GetNumberOfUnreadBits());
                return false;
            }
            ScriptingArrayPtr array = ScriptingArrayNew(elementClass, int64_t(length));
            if (element == kKindString)
            {
                // The estimate above doesn't promise that each string is complete, so every
                // element is still checked as it is decoded. On failure the half-filled array is
                // never added to the invocation.
                for (int32_t e = 0; e < length; ++e)
                {
                    ScriptingStringPtr string = nullptr;
                    if (!ReadValue(stream, kKindString, slot, &string))
                    {
                        error = FormatString("element %d of parameter %d is cut short", e, i);
                        return false;
                    }
                    ScriptingArraySetRef(array, uint64_t(e), reinterpret_cast<ScriptingObjectPtr>(string));
                }
            }
            else if (length > 0)
                stream.Read(ScriptingArrayElementAddress(array, 0, int32_t(ValueSize(element))), uint32_t(length) * uint32_t(ValueSize(element)));
            // A count of zero still passes an array, of length 0, so the method doesn't receive
            // null.
            invocation.arguments.AddArray(array);
            continue;
        }
        const ParameterKind kind = KindOf(type);
        // Taken from the local info and not from the stream: no bits are consumed, wherever the
        // parameter stands in the list.
        if (kind == kKindMessageInfo)
        {
            ScriptNetworkMessageInfo value = ToScriptMessageInfo(info);
            std::memcpy(slot, &value, sizeof value);
            invocation.arguments.AddStruct(slot);
            continue;
        }
        ScriptingStringPtr string = nullptr;
        // kKindNone is tested first so that nothing is read for a type without coding; the message
        // below uses the same test to tell an unsupported type from missing data.
        if (kind == kKindNone || !ReadValue(stream, kind, slot, &string))
        {
            error = kind == kKindNone ? FormatString("parameter %d (%s) has no network coding", i, GetScriptingTypeName(type).c_str())
                                      : FormatString("parameter %d is cut short", i);
            return false;
        }
        // Scalars are handed over as values, while the default case passes the slot's address for
        // vectors, quaternions, view identifiers and players. A player is read just like an int
        // but must go in as a struct, because that is what the method declares.
        switch (kind)
        {
        case kKindBool: invocation.arguments.AddBoolean(*static_cast<uint8_t*>(slot) != 0); break;
        case kKindInt: invocation.arguments.AddInt(*static_cast<int32_t*>(slot)); break;
        case kKindFloat: invocation.arguments.AddFloat(*static_cast<float*>(slot)); break;
        case kKindString: invocation.arguments.AddString(string); break;
        default: invocation.arguments.AddStruct(slot); break;
        }
    }
    return true;
}

void WriteFloat(BitStream& stream, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    stream.WriteU32(bits);
}

// One value of a kind from its script bytes, as ReadValue reads it back.
bool WriteValue(BitStream& stream, ParameterKind kind, const void* value, ScriptingObjectPtr string, std::string& error)
{
    switch (kind)
    {
    // One bit, matching the single ReadBit on the other side. Only the string case below sets
    // error; an unsupported kind returns false with error unchanged, and the caller then supplies
    // a message.
    case kKindBool: stream.WriteBit(*static_cast<const uint8_t*>(value) != 0); return true;
    case kKindInt:
    case kKindPlayer: stream.WriteI32(*static_cast<const int32_t*>(value)); return true;
    case kKindFloat: WriteFloat(stream, *static_cast<const float*>(value)); return true;
    case kKindVector3:
    case kKindQuaternion:
        for (int i = 0; i < (kind == kKindVector3 ? 3 : 4); ++i)
            WriteFloat(stream, static_cast<const float*>(value)[i]);
        return true;
    // Goes through NetworkViewID::Write so that the receiver's NetworkViewID::Read can take it,
    // instead of copying the script struct's bytes.
    case kKindViewID: FromScriptViewID(*static_cast<const ScriptNetworkViewID*>(value)).Write(stream); return true;
    case kKindString:
    {
        // The coding has no form that tells null from an empty string, so null is refused rather
        // than delivered as something else.
        if (!string)
        {
            error = "a string is null";
            return false;
        }
        const std::string text = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(string));
        // A receiver refuses a longer text; cutting it here would deliver something else.
        if (text.size() > StringCompressor::kMaxDecodedCharacters)
        {
            error = FormatString("a string of %zu bytes is longer than %u", text.size(), StringCompressor::kMaxDecodedCharacters);
            return false;
        }
        StringCompressor::EncodeString(text, StringCompressor::kMaxDecodedCharacters, stream);
        return true;
    }
    default: return false;
    }
}
} // namespace

// Each argument is coded by its runtime class, while the receiver decodes by the declared
// parameter types, with no tags between them to compare. The two lists must therefore agree in
// order and kind: an int sent to a float parameter would have its 32 bits taken as a float. error
// should be empty on entry, as the last check relies on that. On false, output may already hold
// earlier arguments and should be dropped.
bool EncodeNetworkScriptArguments(ScriptingArrayPtr arguments, BitStream& output, std::string& error)
{
    // A null argument array is a call without arguments and succeeds with nothing written.
    const uint64_t count = arguments ? GetScriptingArrayLength(arguments) : 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr argument = GetScriptingArrayElementRef(arguments, i);
        // The coding is chosen from the object's class, and a null reference has none to ask.
        if (!argument)
        {
            error = FormatString("argument %llu is null", (unsigned long long)i);
            return false;
        }
        ScriptingClassPtr klass = GetScriptingObjectClass(argument);
        ScriptingTypePtr type = GetScriptingClassType(klass);
        if (GetScriptingTypeCode(type) == kManagedTypeSZArray)
        {
            ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(argument);
            ScriptingTypePtr elementType = GetScriptingClassType(GetScriptingTypeClassOrElementClass(type));
            const bool bytes = GetScriptingTypeCode(elementType) == kManagedTypeU1;
            // Must choose the same kind for an element type as DecodeArguments does, or the
            // receiver would step through the raw bytes with another element size.
            const ParameterKind element = bytes ? kKindBool : KindOf(elementType);
            const uint64_t length = GetScriptingArrayLength(array);
            // The count is sent as a signed 32-bit number, so a longer array can't be described to
            // the receiver.
            if (element == kKindNone || element == kKindMessageInfo || length > uint64_t(INT32_MAX))
            {
                error = FormatString("argument %llu (%s) has no network coding", (unsigned long long)i, GetScriptingTypeName(type).c_str());
                return false;
            }
            output.WriteI32(int32_t(length));
            // Strings vary in length and are coded one after another. Other elements are copied as
            // one block from the array's memory, in script layout.
            if (element == kKindString)
            {
                for (uint64_t e = 0; e < length; ++e)
                    if (!WriteValue(output, kKindString, nullptr, GetScriptingArrayElementRef(array, e), error))
                    {
                        // Wraps the reason given by WriteValue, for example "element 2 of argument
                        // 0: a string is null". Elements written before the failing one stay in
                        // output.
                        error = FormatString("element %llu of argument %llu: %s", (unsigned long long)e, (unsigned long long)i, error.c_str());
                        return false;
                    }
            }
            else if (length > 0)
                output.Write(ScriptingArrayElementAddress(array, 0, int32_t(ValueSize(element))), uint32_t(length * ValueSize(element)));
            continue;
        }
        const ParameterKind kind = KindOf(type);
        // A string is itself the reference that WriteValue needs, while the other kinds arrive
        // boxed and must be unboxed to reach their bytes.
        const bool string = kind == kKindString;
        if (kind == kKindNone || kind == kKindMessageInfo ||
            !WriteValue(output, kind, string ? nullptr : ScriptingUnbox(argument), string ? argument : nullptr, error))
        {
            // Keeps the more precise reason that WriteValue gives for a string and fills in the
            // general one only when there is none.
            if (error.empty())
                error = FormatString("argument %llu (%s) has no network coding", (unsigned long long)i, GetScriptingTypeName(type).c_str());
            return false;
        }
    }
    return true;
}

// Finds the method by name, decodes the bits by its signature and runs it. The three results keep
// "no such method", where no bits have been read and error is untouched, apart from "bad
// parameters", where error is set and the method has not run. InvokeNetworkScriptCallOnGameObject
// depends on this to decide whether to try the next component.
NetworkScriptCallResult InvokeNetworkScriptCall(ScriptingObjectPtr instance, int32_t logContextInstanceID, const char* name,
                                                BitStream& parameters, const NetworkMessageInfo& info, std::string& error,
                                                MonoBehaviour* behaviour)
{
    // The other lookups here ask for 0, 1 or 2 parameters; this one passes -1, since the call
    // names no count. Whether the parameters fit only shows in DecodeArguments. A null instance is
    // treated as having no method.
    ScriptingMethodPtr method = instance ? FindScriptingMethodWithFlags(GetScriptingObjectClass(instance), name, -1,
                                                                        kScriptingMethodInstanceOnly)
                                         : nullptr;
    if (!method)
        return kNetworkScriptCallNoMethod;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = logContextInstanceID;
    // Lives in this frame because the invocation holds addresses into it until Invoke returns.
    DecodedArguments storage;
    std::string reason;
    if (!DecodeArguments(method, parameters, info, storage, invocation, reason))
    {
        error = FormatString("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'. (%s)",
                             name, GetScriptingClassName(GetScriptingObjectClass(instance)), reason.c_str());
        return kNetworkScriptCallBadParameters;
    }
    // An exception thrown by the script does not change the outcome: the call counts as done and
    // error stays empty. It only keeps the result from being started as a coroutine.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // A method returning an enumerator goes on as a coroutine of its component.
    if (behaviour && result && !exception && MonoBehaviour::IsInstanceAlive(behaviour->GetInstance()))
        behaviour->TryStartCoroutineFromResult(invocation.method, result);
    return kNetworkScriptCallDone;
}

// The first component whose script has the method settles the call; later components with a method
// of the same name are not called. A false return has two meanings: error is filled when the
// method was found but its parameters didn't fit, and empty when no component has the method.
bool InvokeNetworkScriptCallOnGameObject(GameObject& gameObject, const char* name, BitStream& parameters,
                                         const NetworkMessageInfo& info, std::string& error)
{
    // Kept so that each component's attempt starts from the first parameter, wherever the caller's
    // stream stood on entry.
    const uint64_t start = parameters.GetReadOffset();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        if (!behaviour.GetInstance())
            continue;
        parameters.SetReadOffset(start);
        switch (InvokeNetworkScriptCall(behaviour.GetInstance(), behaviour.GetInstanceID(), name, parameters, info, error, &behaviour))
        {
        case kNetworkScriptCallDone: return true;
        // Stops the search: another component with the same method name doesn't get a second try
        // at bits that didn't fit this one.
        case kNetworkScriptCallBadParameters: return false;
        case kNetworkScriptCallNoMethod: break;
        }
    }
    // Drops whatever the caller had in error, so that an empty text reliably means that no method
    // was found.
    error.clear();
    return false;
}

// Calls OnNetworkInstantiate on this object's scripts first and then walks down through the
// children, so a parent's scripts are called before those of its descendants. A script without the
// method is passed over silently.
void SendNetworkInstantiateMessage(GameObject& gameObject, const NetworkMessageInfo& info)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        // A component without an instance is reported, but the remaining scripts still get their
        // message.
        if (!instance)
        {
            ErrorString(FormatString("Network instantiated object, %s, has a missing script component attached", gameObject.GetName()));
            continue;
        }
        ScriptingClassPtr klass = GetScriptingObjectClass(instance);
        ScriptingMethodPtr method = FindScriptingMethodWithFlags(klass, "OnNetworkInstantiate", 1, kScriptingMethodInstanceOnly);
        // A one-parameter method counts only if it takes a NetworkMessageInfo; otherwise it would
        // be run with a struct of the wrong type. The version without parameters is then looked up
        // instead.
        if (method && KindOf(GetScriptingMethodParamType(method, 0)) != kKindMessageInfo)
            method = nullptr;
        if (!method)
            method = FindScriptingMethodWithFlags(klass, "OnNetworkInstantiate", 0, kScriptingMethodInstanceOnly);
        if (!method)
            continue;
        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.logContextInstanceID = behaviour.GetInstanceID();
        // Declared outside the condition below because the argument list is given its address,
        // which has to stay valid until Invoke returns.
        ScriptNetworkMessageInfo value = ToScriptMessageInfo(info);
        if (GetScriptingMethodParamCount(method) == 1)
            invocation.arguments.AddStruct(&value);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    // Children are reached through the transform, so an object without one ends the walk here.
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        SendNetworkInstantiateMessage(transform->GetChild(i).GetGameObject(), info);
}

namespace
{
// A script's serialiser has the stream only while it runs: the engine clears m_Ptr after.
NetworkStateStream* Stream(void* stream)
{
    // The pointer was stored as a NetworkStateStream* by SerializeNetworkViewScript, so the cast
    // back from void* must name that same type.
    return static_cast<NetworkStateStream*>(stream);
}
// One entry serves both directions: the stream decides whether value is read from or filled in,
// which is why it is a reference. With a null stream, as when a script keeps its BitStream after
// the callback, value is left alone. The functions below follow the same pattern.
void SerializeBool(void* stream, bool& value)
{
    if (stream)
        Stream(stream)->SerializeBool(value);
}
void SerializeInt(void* stream, int32_t& value)
{
    if (stream)
        Stream(stream)->SerializeInt(value);
}
void SerializeFloat(void* stream, float& value, float maxDelta)
{
    if (stream)
        Stream(stream)->SerializeFloat(value, maxDelta);
}
void SerializeVector3(void* stream, Vector3f& value, float maxDelta)
{
    if (stream)
        Stream(stream)->SerializeVector3(value, maxDelta);
}
void SerializeQuaternion(void* stream, Quaternionf& value, float maxDelta)
{
    if (stream)
        Stream(stream)->SerializeQuaternion(value, maxDelta);
}
void SerializeViewID(void* stream, ScriptNetworkViewID& value)
{
    if (!stream)
        return;
    // The stream works on the native form, so the value is converted on the way in and always
    // written back; when writing, this returns the identifier the script passed.
    NetworkViewID id = FromScriptViewID(value);
    Stream(stream)->SerializeViewID(id);
    value = ToScriptViewID(id);
}

// Copies plain bytes to the field's offset from the start of the object. It checks neither the
// field's type nor its size, so size must match the declared field; it is used here just for a
// native pointer and a bool.
void SetField(ScriptingObjectPtr object, ScriptingFieldPtr field, const void* value, size_t size)
{
    std::memcpy(reinterpret_cast<uint8_t*>(object) + GetScriptingFieldOffset(field), value, size);
}

// NetworkView.RPC(name, mode or player, args): the arguments encoded and sent through the view's
// manager; toPlayer picks the form.
void SendScriptRPC(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t target, bool toPlayer, ScriptingArrayPtr arguments)
{
    // The script object can outlive its native view, so both a null pointer and an object of
    // another type are caught before the cast below.
    Object* native = static_cast<Object*>(GetCachedNativePointer(self));
    if (!native || !native->IsDerivedFrom<NetworkView>())
    {
        ErrorString("NetworkView.RPC was called on a network view that no longer exists");
        return;
    }
    NetworkView& view = *static_cast<NetworkView*>(native);
    // The manager the view is registered with comes first and the global one is only a fallback.
    // It is settled before the other checks because their errors are logged through it.
    NetworkManager* manager = view.GetRecord().manager;
    if (!manager)
        manager = GetNetworkManagerPtr();
    const std::string method = name ? ScriptingStringToCpp(name) : std::string();
    if (!manager)
    {
        ErrorString(FormatString("Can't send RPC function '%s' since there is no network manager", method.c_str()));
        return;
    }
    // Internal calls start with an underscore; a script may not forge them.
    if (method.empty() || method[0] == '_')
    {
        manager->ErrorLog(FormatString("Can't send RPC function '%s': a script call needs the name of a script method", method.c_str()));
        return;
    }
    // A mode must lie in the range and must not have both of its low two bits set: 3 is refused
    // because 3 & 3 is 3. The test is skipped when sending to a player, where target is a player
    // number and 3 is a valid value.
    if (!toPlayer && (target < 0 || target > kNetworkRPCAllBuffered || (target & 3) == 3))
    {
        manager->ErrorLog(FormatString("Can't send RPC function '%s': %d is no RPC mode", method.c_str(), target));
        return;
    }
    if (toPlayer && target < 0)
    {
        manager->ErrorLog(FormatString("Can't send RPC function '%s': %d is no player", method.c_str(), target));
        return;
    }
    BitStream parameters;
    std::string error;
    // Encoding is finished before anything is sent, so a call with one bad argument is dropped
    // whole and the partly filled stream goes no further.
    if (!EncodeNetworkScriptArguments(arguments, parameters, error))
    {
        manager->ErrorLog(FormatString("Can't send RPC function '%s' because its arguments have no network coding (%s)", method.c_str(),
                                       error.c_str()));
        return;
    }
    // The manager is given only the record, so the view's game object is filled in here if the
    // record has none yet.
    if (view.GetRecord().gameObject.GetInstanceID() == 0)
        view.GetRecord().gameObject = view.GetGameObjectPtr();
    if (toPlayer)
        manager->SendRPCToPlayer(view.GetRecord(), method.c_str(), parameters, target);
    else
        manager->SendRPC(view.GetRecord(), method.c_str(), parameters, target);
}

// Mode and player are both plain integers; these two entries exist to tell SendScriptRPC which
// meaning target has.
void NetworkView_RPC(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode, ScriptingArrayPtr arguments)
{
    SendScriptRPC(self, name, mode, false, arguments);
}

void NetworkView_RPCToPlayer(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t player, ScriptingArrayPtr arguments)
{
    SendScriptRPC(self, name, player, true, arguments);
}
} // namespace

// The casts to const void* erase the signatures, so the compiler can't notice a mismatch: a change
// to a parameter of these functions must be made in the script declaration of the same name too.
void RegisterBindings_Network()
{
    RegisterInternalCall("VeltoEngine.BitStream::Serializeb", reinterpret_cast<const void*>(&SerializeBool));
    RegisterInternalCall("VeltoEngine.BitStream::Serializei", reinterpret_cast<const void*>(&SerializeInt));
    RegisterInternalCall("VeltoEngine.BitStream::Serializef", reinterpret_cast<const void*>(&SerializeFloat));
    RegisterInternalCall("VeltoEngine.BitStream::INTERNAL_CALL_Serializev", reinterpret_cast<const void*>(&SerializeVector3));
    RegisterInternalCall("VeltoEngine.BitStream::INTERNAL_CALL_Serializeq", reinterpret_cast<const void*>(&SerializeQuaternion));
    RegisterInternalCall("VeltoEngine.BitStream::INTERNAL_CALL_Serializen", reinterpret_cast<const void*>(&SerializeViewID));
    RegisterInternalCall("VeltoEngine.NetworkView::Internal_RPC", reinterpret_cast<const void*>(&NetworkView_RPC));
    RegisterInternalCall("VeltoEngine.NetworkView::Internal_RPCToPlayer", reinterpret_cast<const void*>(&NetworkView_RPCToPlayer));
}

// Lets a script's OnSerializeNetworkView read or write the view's state. The return value says
// whether the method was invoked; result is set only then and otherwise keeps the caller's value.
bool SerializeNetworkViewScript(MonoBehaviour& behaviour, NetworkStateStream& stream, const NetworkMessageInfo& info, bool& result)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (!instance)
        return false;
    ScriptingClassPtr klass = GetScriptingObjectClass(instance);
    ScriptingMethodPtr method = FindScriptingMethodWithFlags(klass, "OnSerializeNetworkView", 2, kScriptingMethodInstanceOnly);
    // The form with two parameters is used only if the second is a NetworkMessageInfo; otherwise
    // the form with the stream alone is tried.
    if (method && KindOf(GetScriptingMethodParamType(method, 1)) != kKindMessageInfo)
        method = nullptr;
    if (!method)
        method = FindScriptingMethodWithFlags(klass, "OnSerializeNetworkView", 1, kScriptingMethodInstanceOnly);
    ScriptingClassPtr bitStreamClass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "BitStream");
    if (!method || !bitStreamClass)
        return false;
    ScriptingFieldPtr pointerField = GetScriptingClassFieldByName(bitStreamClass, "m_Ptr");
    ScriptingFieldPtr readingField = GetScriptingClassFieldByName(bitStreamClass, "m_IsReading");
    ScriptingObjectPtr script = ScriptingObjectNew(bitStreamClass);
    // Without both fields the script object could not be tied to the stream, so the method is not
    // run at all.
    if (!pointerField || !readingField || !script)
        return false;
    // The script object gets the address of the caller's stream, not a copy, so what the script
    // reads or writes acts on it directly.
    void* pointer = &stream;
    const bool reading = stream.isReading;
    SetField(script, pointerField, &pointer, sizeof pointer);
    SetField(script, readingField, &reading, sizeof reading);
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = behaviour.GetInstanceID();
    invocation.arguments.AddObject(script);
    // Must outlive Invoke, since the argument list is given its address.
    ScriptNetworkMessageInfo value = ToScriptMessageInfo(info);
    if (GetScriptingMethodParamCount(method) == 2)
        invocation.arguments.AddStruct(&value);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // Clears m_Ptr once the method has returned, even after an exception. A script that stored the
    // BitStream then reaches the null tests in the Serialize functions instead of a stream that
    // may be gone.
    pointer = nullptr;
    SetField(script, pointerField, &pointer, sizeof pointer);
    // When reading, result says whether the data could be read without error; when writing,
    // whether the script wrote anything. An exception in the script is not reflected here by
    // itself.
    result = reading ? stream.noError : stream.dataWritten;
    return true;
}
