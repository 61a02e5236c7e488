// Script field serialization: which fields qualify, how a class compiles into commands per
// transfer kind, the array wrapper, nested classes, callbacks, the cache and the drivers.
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Platform/Managed/ManagedInvoke.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/GenerateTypeTree.h"

#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace
{
// While set, this replaces the manager's classes for every build and transfer. It is borrowed, so
// it must outlive its use here.
const CommonScriptingClasses* g_TestCommonClasses = nullptr;
}

// The test override wins over the manager. With neither there is no class set, and then the cache
// builds nothing and the drivers return without transferring a field.
const CommonScriptingClasses* GetScriptFieldCommonClasses()
{
    if (g_TestCommonClasses)
        return g_TestCommonClasses;
    MonoManager* manager = GetMonoManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

void SetScriptFieldCommonClassesForTests(const CommonScriptingClasses* classes) { g_TestCommonClasses = classes; }

// Field offsets count the object header, even for the fields of value types. An object's base
// points at its header, so the offset applies as it is; an inline value's base points at its first
// field, so the header is taken off. With a 16-byte header, a field at offset 20 is at base + 20
// in an object and at base + 4 in an inline value.
uint8_t* ScriptTransferState::FieldAddress(int32_t offset) const
{
    return base + offset - (isObject ? 0 : kManagedObjectHeaderSize);
}

// The returned reference holds only until the next append to the same queue, which may move the
// storage. Finish filling a command before adding another.
ScriptFieldCommand& AppendScriptFieldCommand(ScriptFieldCommandQueue& queue)
{
    queue.commands.push_back(ScriptFieldCommand());
    return queue.commands.back();
}

// The type name under which a reference field is stored: a class Enemy gives PPtr<$Enemy>. The
// namespace is not part of it.
std::string MakePPtrTypeName(ScriptingClassPtr klass)
{
    return std::string("PPtr<$") + GetScriptingClassName(klass) + ">";
}

bool IsArrayOrList(ScriptingClassPtr klass)
{
    if (!klass)
        return false;
    return GetScriptingTypeCode(GetScriptingClassType(klass)) == kManagedTypeSZArray || IsGenericListClass(klass);
}

// Tells whether a class is stored field by field inside its holder. It must be marked serializable
// and be concrete, since a null field or element gets an instance made from it.
bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (!klass || !(GetScriptingClassFlags(klass) & kManagedTypeAttributeSerializable) ||
        ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    // Generic instances are refused here. Lists do not suffer from this, because the callers send
    // them down the array path before asking.
    if (GetScriptingTypeCode(GetScriptingClassType(klass)) == kManagedTypeGenericInstance)
        return false;
    ScriptingImagePtr image = GetScriptingClassImage(klass);
    if (image == GetCorlibImage())
        return false;
    // Only classes from assemblies the manager lists are accepted; -1 means the image is not among
    // them. Without a manager no nested class qualifies, while plain values and references still
    // do.
    MonoManager* manager = GetMonoManager();
    return manager && manager->GetAssemblyIndex(image) != -1;
}

namespace
{
// Class Item in namespace Game reads Game::Item; without a namespace it is just Item.
std::string ClassDisplayName(ScriptingClassPtr klass)
{
    const char* nameSpace = GetScriptingClassNamespace(klass);
    if (nameSpace && *nameSpace)
        return std::string(nameSpace) + "::" + GetScriptingClassName(klass);
    return GetScriptingClassName(klass);
}

// Logs at most once per queue. The builders copy the flag into each nested queue and merge it
// back, so a cycle met along many paths still gives one message for the whole class.
void ReportDepthLimit(ScriptFieldCommandQueue& queue, ScriptingClassPtr klass)
{
    if (queue.depthErrorReported)
        return;
    // Stays 0, meaning no context object, on a loading thread or when the class has no script
    // asset.
    int32_t instanceID = 0;
    // The script asset is looked up only where the object registry may be read.
    if (Thread::CurrentThreadIsMainThread())
        if (MonoScript* script = FindScriptByClass(klass))
            instanceID = script->GetInstanceID();
    const std::string text = "Serialization depth limit exceeded at '" + ClassDisplayName(klass) +
                             "'. There may be an object composition cycle in one or more of your serialized classes.";
    LogMessage(text.c_str(), 0, "", 67, kLogModeError, instanceID, 0, 0);
    queue.depthErrorReported = true;
}
} // namespace

// Decides whether a field is stored at all, before its kind is picked. The exclusions run first
// and the permissions last, so being public or carrying an attribute cannot bring back a field
// that an earlier test refused. It also resets metaFlags, to which PickValueKind later adds.
bool IsSerializableScriptField(ScriptFieldCommandQueue& queue, ScriptingClassPtr klass, int32_t depth,
                               ScriptFieldInfo& info, const CommonScriptingClasses& common)
{
    info.metaFlags = 0x800;
    // Any single one of these attribute bits is enough to leave the field out.
    if (info.attributes & 0xb0)
        return false;
    if (info.typeCode == kManagedTypeClass && info.fieldClass)
    {
        // Delegates are classes too and would otherwise go on to the nested class test.
        if (common.systemMulticastDelegate && ScriptingClassIsSubclassOf(info.fieldClass, common.systemMulticastDelegate))
            return false;
        // A field of the very class that declares it would nest without end, so it is dropped
        // silently. Classes derived from the engine object are exempt because they are stored as
        // references and not expanded. Longer cycles, such as A holding B holding A, pass here and
        // are stopped by the depth limit.
        if (info.fieldClass == GetScriptingFieldParent(info.field) &&
            !(common.object && ScriptingClassIsSubclassOf(info.fieldClass, common.object)))
            return false;
    }
    // Only classes, arrays and lists are cut off at the limit, since these are what can form a
    // cycle. Numbers, strings and inline structs at the same depth still pass, and a class inside
    // such a struct is caught one level further down.
    if (depth >= kScriptSerializationDepthLimit && (info.typeCode == kManagedTypeClass || IsArrayOrList(info.fieldClass)))
    {
        ReportDepthLimit(queue, klass);
        return false;
    }
    if (strchr(info.name, '.'))
        return false;
    // A public field needs nothing more. A non-public one needs the attribute on its class or on
    // itself. Here klass is the level of the hierarchy being built, so for inherited fields it is
    // the base class that is asked, not the derived one.
    if (ScriptingFieldIsPublic(info.attributes))
        return true;
    if (common.serializePrivateVariables && ScriptingClassHasAttribute(klass, common.serializePrivateVariables))
        return true;
    return common.serializeField && ScriptingFieldHasAttribute(klass, info.field, common.serializeField);
}

// ---------------------------------------------------------------------------------------------
// Picking a field's value kind: the same order for every transfer kind.

namespace
{
// The value kind of a type, or kValueNone; adds meta flags and tells whether it may hold references.
ScriptValueKind PickValueKind(ScriptingClassPtr klass, int32_t typeCode, const CommonScriptingClasses& common,
                              const char* fieldName, ScriptingFieldPtr field, int32_t& metaFlags, bool& mayHoldReferences)
{
    // Set before the switch because the primitive cases return straight from it.
    mayHoldReferences = false;
    switch (typeCode)
    {
        // A bool shares the byte kind with U1, and a char shares the 16-bit kind with U2. Only the
        // meta flag added here tells them apart afterwards.
        case kManagedTypeBoolean: metaFlags |= 0x100; return kValueUInt8;
        case kManagedTypeChar: metaFlags |= 0x2000000; return kValueUInt16;
        case kManagedTypeI1: return kValueSInt8;
        case kManagedTypeU1: return kValueUInt8;
        case kManagedTypeI2: return kValueSInt16;
        case kManagedTypeU2: return kValueUInt16;
        case kManagedTypeI4: return kValueSInt32;
        case kManagedTypeU4: return kValueUInt32;
        case kManagedTypeI8: return kValueSInt64;
        case kManagedTypeU8: return kValueUInt64;
        case kManagedTypeR4: return kValueFloat;
        case kManagedTypeR8: return kValueDouble;
        case kManagedTypeString: return kValueString;
        default: break;
    }
    if (!klass)
        return kValueNone;
    // The two tables are parallel: entry i of one belongs to entry i of the other, so a type must
    // be added to both at the same position. Otherwise a field would be moved with another type's
    // layout.
    const ScriptingClassPtr valueTypes[] = {common.vector3, common.vector2, common.vector4, common.rect,
                                            common.quaternion, common.matrix4x4, common.bounds, common.color,
                                            common.color32, common.layerMask};
    const ScriptValueKind valueKinds[] = {kValueVector3, kValueVector2, kValueVector4, kValueRect, kValueQuaternion,
                                          kValueMatrix4x4, kValueBounds, kValueColor, kValueColor32, kValueLayerMask};
    for (size_t i = 0; i < sizeof(valueTypes) / sizeof(valueTypes[0]); ++i)
        if (valueTypes[i] && klass == valueTypes[i])
            return valueKinds[i];
    // An enum is stored as its underlying number, and only int and byte bases are supported. Any
    // other base, such as short or long, logs an error and yields kValueNone, so the field gets no
    // command from the value path.
    if (ScriptingClassIsEnum(klass))
    {
        const int32_t base = GetScriptingTypeCode(GetScriptingEnumBaseType(klass));
        if (base == kManagedTypeI4)
            return kValueSInt32;
        if (base == kManagedTypeU1)
            return kValueUInt8;
        char text[1024];
        snprintf(text, sizeof(text), "Unsupported enum type '%s' used for field '%s' in class '%s'",
                 GetScriptingTypeName(GetScriptingEnumBaseType(klass)).c_str(), fieldName,
                 field ? GetScriptingClassName(GetScriptingFieldParent(field)) : "");
        LogMessage(text, 0, "", 190, kLogModeError, 0, 0, 0);
        return kValueNone;
    }
    if (common.animationCurve && klass == common.animationCurve)
        return kValueAnimationCurve;
    if (common.gradient && klass == common.gradient)
        return kValueGradient;
    if (common.rectOffset && klass == common.rectOffset)
        return kValueRectOffset;
    if (common.gUIStyle && klass == common.gUIStyle)
    {
        // A style holds a font and background textures, so it must survive into the
        // references-only queues although it is not itself a reference.
        mayHoldReferences = true;
        return kValueGUIStyle;
    }
    // This follows the special classes, so that those keep their own kinds. Any other class
    // derived from the engine object is stored as a reference and never expanded field by field.
    if (typeCode == kManagedTypeClass && common.object && ScriptingClassIsSubclassOf(klass, common.object))
    {
        mayHoldReferences = true;
        return kValueReference;
    }
    // No value kind is not yet a refusal: the callers go on to try the type as a nested
    // serializable class.
    return kValueNone;
}

// The accessor of an array field or a list field.
struct ArrayOrListAccessor
{
    ScriptingClassPtr listClass = nullptr;   // null for a plain array
    // Null for a plain array, and also for a list class whose items field is not found. In the
    // second case elementClass stays null too, and AddArrayFieldCommands adds no command.
    ScriptingFieldPtr itemsField = nullptr;
    ScriptingClassPtr elementClass = nullptr;

    explicit ArrayOrListAccessor(ScriptingClassPtr fieldClass)
    {
        if (GetScriptingTypeCode(GetScriptingClassType(fieldClass)) == kManagedTypeSZArray)
        {
            elementClass = fieldClass->m_ElementClass;
            return;
        }
        listClass = fieldClass;
        itemsField = GetGenericListItemsField(fieldClass);
        // The items field is itself an array, so the element class is taken from that array's type
        // and not from the list.
        if (itemsField)
            elementClass = GetScriptingTypeClassOrElementClass(GetScriptingFieldType(itemsField));
    }

    // Reads the array and its used length without creating anything. For a list the length is its
    // count, not the capacity of its array: three items in an array of eight give 3. A null field
    // gives a default record.
    ScriptArrayRecord Get(uint8_t* fieldAddress) const
    {
        ScriptArrayRecord record;
        ScriptingObjectPtr held = *reinterpret_cast<ScriptingObjectPtr*>(fieldAddress);
        if (!listClass)
        {
            if (held)
            {
                record.array = reinterpret_cast<ScriptingArrayPtr>(held);
                record.length = int32_t(GetScriptingArrayLength(record.array));
            }
            return record;
        }
        if (!held || !itemsField)
            return record;
        uint8_t* list = reinterpret_cast<uint8_t*>(held);
        record.array = *reinterpret_cast<ScriptingArrayPtr*>(list + GetScriptingFieldOffset(itemsField));
        // The count is read from the four bytes that start 8 bytes past the items pointer, so this
        // depends on the list keeping its count directly after an 8-byte pointer. A list without
        // an array reports -1.
        record.length = record.array ? *reinterpret_cast<int32_t*>(list + GetScriptingFieldOffset(itemsField) + 8) : -1;
        return record;
    }

    // Stores an array back into the field. A plain array field just takes the new array, which
    // carries its own length. A list object already in the field is kept and only its contents are
    // replaced, so other script references to that list see the new items.
    void Set(uint8_t* fieldAddress, const ScriptArrayRecord& record) const
    {
        ScriptingObjectPtr& held = *reinterpret_cast<ScriptingObjectPtr*>(fieldAddress);
        if (!listClass)
        {
            held = reinterpret_cast<ScriptingObjectPtr>(record.array);
            return;
        }
        if (!itemsField)
            return;
        ScriptingObjectPtr list = held;
        if (!list)
        {
            list = ScriptingObjectNew(listClass);
            if (!list)
                return;
            // The constructor runs before the items and count are written, since it would
            // otherwise overwrite them with its own initial values.
            ScriptingObjectConstructLogged(list);
        }
        // Writes the same two slots that Get reads. A length of -1, as Get returns for a list
        // without an array, becomes a count of 0, because a list's count must not be negative.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(list);
        *reinterpret_cast<ScriptingArrayPtr*>(bytes + GetScriptingFieldOffset(itemsField)) = record.array;
        *reinterpret_cast<int32_t*>(bytes + GetScriptingFieldOffset(itemsField) + 8) = record.length < 0 ? 0 : record.length;
        held = list;
    }
};

// Runs commands from begin up to end with a cursor of its own. The outer cursor is put back at the
// end, which lets a nested class or array command call this again for its part of the same flat
// queue.
void RunCommandRange(const ScriptFieldCommand* begin, const ScriptFieldCommand* end, ScriptTransferState& state)
{
    CommandCursor cursor;
    cursor.begin = begin;
    cursor.current = begin;
    cursor.end = end;
    CommandCursor* outer = state.cursor;
    state.cursor = &cursor;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the call, so a command that heads a nested block finds
        // current at the first command of that block. With the head at index 3 and two nested
        // commands, current is 4 during the call, and the head must leave it at 6. If it did not,
        // the nested commands would run again against the parent's state.
        const ScriptFieldCommand& command = *cursor.current++;
        cursor.remaining = int32_t(cursor.end - cursor.current);
        command.function(command, state);
    }
    state.cursor = outer;
}
} // namespace

// The caller sets up base, klass, isObject and report first. The cursors point into the queue's
// storage, so the queue must stay alive and unchanged until this returns.
void ExecuteScriptCommands(const dynamic_array<ScriptFieldCommand>& queue, void* transfer, ScriptTransferState& state)
{
    state.transfer = transfer;
    RunCommandRange(queue.begin(), queue.end(), state);
}

// ---------------------------------------------------------------------------------------------
// Nested states, shared by every kind.

ScriptingObjectPtr GetOrCreateFieldObject(uint8_t* fieldAddress, ScriptingClassPtr klass, bool store)
{
    // With store false a missing object is still made and returned, but the field stays null, so
    // the caller works on a temporary. The result is null only when the allocation fails.
    ScriptingObjectPtr& held = *reinterpret_cast<ScriptingObjectPtr*>(fieldAddress);
    if (held)
        return held;
    ScriptingObjectPtr created = ScriptingObjectNew(klass);
    if (!created)
        return nullptr;
    ScriptingObjectConstructLogged(created);
    if (store)
        held = created;
    return created;
}

// Derives the state in which a nested class's commands run. A class field is followed to its
// object, made and stored if missing, and offsets then count from the object's header. A struct
// field lies inside the parent, so its base is the field's own address and isObject is false.
ScriptTransferState MakeNestedState(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state)
{
    ScriptTransferState nested;
    nested.transfer = state.transfer;
    nested.report = state.report;
    nested.klass = descriptor.fieldClass;
    if (state.base)
    {
        uint8_t* address = state.FieldAddress(descriptor.offset);
        if (descriptor.typeCode == kManagedTypeClass)
        {
            nested.isObject = true;
            nested.base = reinterpret_cast<uint8_t*>(GetOrCreateFieldObject(address, descriptor.fieldClass, true));
        }
        else
        {
            nested.isObject = false;
            nested.base = address;
        }
    }
    else if (descriptor.typeCode == kManagedTypeClass)
    {
        // The parent has no instance here, so the new object has no field to go into. It is left
        // unconstructed and serves only as a base for the nested commands.
        nested.isObject = true;
        nested.base = reinterpret_cast<uint8_t*>(ScriptingObjectNew(descriptor.fieldClass));
    }
    return nested;
}

// The state of element index of an array of nested classes; a null reference element is made
// and stored first.
ScriptTransferState MakeElementState(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state,
                                     int32_t index)
{
    ScriptTransferState element;
    element.transfer = state.transfer;
    element.report = state.report;
    element.klass = descriptor.valueClass;
    ScriptingArrayPtr array = state.array.array;
    // The element then keeps its default base, with no array to point into.
    if (!array)
        return element;
    // Struct elements lie side by side in the array, so the state points at the element in place.
    // The stride is the value size, without an object header.
    if (descriptor.valueTypeCode == kManagedTypeValueType)
    {
        element.isObject = false;
        element.base = static_cast<uint8_t*>(
            ScriptingArrayElementAddress(array, uint64_t(index), GetScriptingClassValueSize(descriptor.valueClass)));
        return element;
    }
    ScriptingObjectPtr object = GetScriptingArrayElementRef(array, uint64_t(index));
    if (!object)
    {
        object = ScriptingObjectNew(descriptor.valueClass);
        if (object)
        {
            // Without the store, whatever the nested commands read into the object would be lost
            // when this element is done. If the allocation failed, the element's base is null.
            ScriptingObjectConstructLogged(object);
            ScriptingArraySetRef(array, uint64_t(index), object);
        }
    }
    element.isObject = true;
    element.base = reinterpret_cast<uint8_t*>(object);
    return element;
}

// Runs the block that follows the head without moving the parent's cursor, so an array can run the
// same commands for each element. SkipNestedCommands must follow once at the end: for three
// elements that is three runs and one skip, and for an empty array just the skip.
void RunNestedCommands(const ScriptFieldDescriptor& descriptor, ScriptTransferState& parent,
                       ScriptTransferState& nested)
{
    const ScriptFieldCommand* first = parent.cursor->current;
    RunCommandRange(first, first + descriptor.nestedCount, nested);
}

void SkipNestedCommands(const ScriptFieldDescriptor& descriptor, ScriptTransferState& parent)
{
    parent.cursor->current += descriptor.nestedCount;
    // The count left is worked out again from the cursor, to stay in step with the position as it
    // does in RunCommandRange.
    parent.cursor->remaining = int32_t(parent.cursor->end - parent.cursor->current);
}

ScriptArrayRecord GetArrayFieldRecord(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state)
{
    if (!state.base)
        return ScriptArrayRecord();
    return ArrayOrListAccessor(descriptor.fieldClass).Get(state.FieldAddress(descriptor.offset));
}

// Does nothing without an instance. With one, the accessor decides whether the record replaces the
// array itself or the contents of a list.
void SetArrayFieldRecord(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state,
                         const ScriptArrayRecord& record)
{
    if (state.base)
        ArrayOrListAccessor(descriptor.fieldClass).Set(state.FieldAddress(descriptor.offset), record);
}

// Calls a class's own before or after callback. The command holds the override already resolved at
// build time, so no lookup happens here, and a state without an instance is skipped.
void InvokeSerializationCallback(const ScriptFieldCommand& command, ScriptTransferState& state)
{
    if (!state.base || !command.method)
        return;
    if (state.isObject)
    {
        ScriptingInvocationNoArgs invocation(command.method);
        invocation.object = reinterpret_cast<ScriptingObjectPtr>(state.base);
        invocation.logContextInstanceID = 0;
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        return;
    }
    // An inline struct has no object header to tell its class, so the class is passed along with
    // the address. An exception is logged and the transfer goes on to the next command.
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethodOnValue(command.method, state.klass, state.base, nullptr, 0, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

// ---------------------------------------------------------------------------------------------
// Building, one builder per kind through the kind's command tables.

namespace
{
void AddScriptFieldCommands(const ScriptFieldInfo& info, ScriptFieldCommandQueue& queue);

// Copies what a command needs at run time out of the build-time record. The value class and type
// code start as the field's own; for arrays and lists the caller overwrites them with the
// element's. The offset still counts the object header, as FieldAddress expects.
ScriptFieldDescriptor MakeDescriptor(const ScriptFieldInfo& info)
{
    ScriptFieldDescriptor descriptor;
    descriptor.field = info.field;
    descriptor.fieldName = info.name;
    descriptor.typeName = info.fieldClass ? GetScriptingClassName(info.fieldClass) : "";
    descriptor.fieldClass = info.fieldClass;
    descriptor.typeCode = info.typeCode;
    descriptor.offset = GetScriptingFieldOffset(info.field);
    descriptor.metaFlags = info.metaFlags;
    descriptor.valueClass = info.fieldClass;
    descriptor.valueTypeCode = info.typeCode;
    return descriptor;
}

void AddSerializationCallbackCommand(ScriptingMethodPtr method, ScriptingClassPtr interfaceClass,
                                     ScriptingClassPtr klass, ScriptFieldCommandQueue& queue, bool isAfter,
                                     bool isBefore, TransferKey key)
{
    if (!method || !interfaceClass || !ScriptingClassIsSubclassOf(klass, interfaceClass))
        return;
    // The override is found on an unconstructed instance, left to the collector afterwards.
    ScriptingObjectPtr probe = ScriptingObjectNew(klass);
    // The lookup gives the method that a virtual call on this class would reach. Getting the
    // interface method itself back means there is no override, and then no command is added.
    ScriptingMethodPtr override = probe ? GetVirtualScriptingMethod(probe, method) : nullptr;
    if (!override || override == method)
        return;
    ScriptFieldCommand& command = AppendScriptFieldCommand(queue);
    command.function = GetScriptCallbackCommand(key);
    command.method = override;
    command.isAfter = isAfter;
    command.isBefore = isBefore;
}

// Lays a nested block out flat: the head, then the commands of the nested queue. The count covers
// deeper levels as well: a class with two fields, one of which heads a block of three, has 2 + 3 =
// 5 nested commands, so one skip passes them all.
void AppendNested(ScriptFieldCommandQueue& queue, const ScriptFieldCommand& head, ScriptFieldCommandQueue& nested)
{
    ScriptFieldCommand& added = AppendScriptFieldCommand(queue);
    added = head;
    // The count is written before the loop because the appends below may move the storage that
    // added refers to.
    added.descriptor.nestedCount = int32_t(nested.commands.size());
    for (const ScriptFieldCommand& command : nested.commands)
        AppendScriptFieldCommand(queue) = command;
}

void AddArrayOfClassCommands(const ScriptFieldInfo& info, const ScriptFieldDescriptor& descriptor,
                             ScriptFieldCommandQueue& queue)
{
    if (!IsSerializableNestedClass(info.elementClass))
        return;
    // The element's commands go into a queue of their own first, so that their number is known
    // when the head is written and an empty result can be dropped without undoing anything.
    ScriptFieldCommandQueue nested;
    nested.depthErrorReported = queue.depthErrorReported;
    ScriptBuildContext context;
    context.klass = info.elementClass;
    context.common = info.common;
    // The depth is taken over unchanged, because AddArrayFieldCommands has already raised it by
    // one for this level.
    context.depth = info.depth;
    context.key = info.key;
    BuildScriptCommandQueue(context, nested, false);
    queue.depthErrorReported = queue.depthErrorReported || nested.depthErrorReported;
    // Only the references-only kinds may leave out an array without inner commands. For the others
    // the head stays, since the array is part of the stored data even when its elements hold no
    // stored field.
    if (IsReferencesOnlyKey(info.key) && nested.commands.empty())
        return;
    ScriptFieldCommand head;
    head.function = GetScriptArrayFieldCommand(info.key);
    head.descriptor = descriptor;
    head.descriptor.elementClassName = GetScriptingClassName(info.elementClass);
    head.descriptor.elementCommand = GetScriptArrayOfClassCommand(info.key);
    AppendNested(queue, head, nested);
}

// Works out the element type and picks its kind as for a single field. The result is one array
// command, which walks the elements through elementCommand, or a head with a nested block for
// element classes.
void AddArrayFieldCommands(const ScriptFieldInfo& fieldInfo, ScriptFieldCommandQueue& queue)
{
    ArrayOrListAccessor accessor(fieldInfo.fieldClass);
    if (!accessor.elementClass)
        return;
    ScriptFieldInfo info = fieldInfo;
    info.elementClass = accessor.elementClass;
    info.elementTypeCode = GetScriptingTypeCode(GetScriptingClassType(accessor.elementClass));
    info.depth += 1;
    ScriptFieldDescriptor descriptor = MakeDescriptor(info);
    descriptor.valueClass = info.elementClass;
    descriptor.valueTypeCode = info.elementTypeCode;
    bool mayHoldReferences = false;
    // The flags start afresh and collect those of the element type: a bool array ends up with
    // 0x800 | 0x100 = 0x900, an int array with 0x800.
    int32_t flags = 0x800;
    const ScriptValueKind kind = PickValueKind(info.elementClass, info.elementTypeCode, *info.common, info.name,
                                               info.field, flags, mayHoldReferences);
    descriptor.metaFlags = flags;
    if (kind != kValueNone)
    {
        if (IsReferencesOnlyKey(info.key) && !mayHoldReferences)
            return;
        ScriptArrayElementFunction element = GetScriptArrayElementCommand(info.key, kind);
        if (!element)
            return;
        ScriptFieldCommand& command = AppendScriptFieldCommand(queue);
        command.function = GetScriptArrayFieldCommand(info.key);
        command.descriptor = descriptor;
        command.descriptor.elementCommand = element;
        return;
    }
    // An element that is itself an array matches neither code, so a field such as int[][] adds no
    // command.
    if (info.elementTypeCode == kManagedTypeValueType || info.elementTypeCode == kManagedTypeClass)
        AddArrayOfClassCommands(info, descriptor, queue);
}

void AddScriptFieldCommands(const ScriptFieldInfo& info, ScriptFieldCommandQueue& queue)
{
    // Arrays and lists must be taken out first, since a list would otherwise be judged as an
    // ordinary class below.
    if (IsArrayOrList(info.fieldClass))
    {
        AddArrayFieldCommands(info, queue);
        return;
    }
    ScriptFieldDescriptor descriptor = MakeDescriptor(info);
    bool mayHoldReferences = false;
    const ScriptValueKind kind = PickValueKind(info.fieldClass, info.typeCode, *info.common, info.name, info.field,
                                               descriptor.metaFlags, mayHoldReferences);
    if (kind != kValueNone)
    {
        ScriptFieldCommandFunction function = GetScriptFieldCommand(info.key, kind);
        // A kind without a function for this transfer is left out. So is a value that cannot hold
        // a reference when only references are wanted: a remap queue gets nothing for a float but
        // keeps a style.
        if (!function || (IsReferencesOnlyKey(info.key) && !mayHoldReferences))
            return;
        ScriptFieldCommand& command = AppendScriptFieldCommand(queue);
        command.function = function;
        command.descriptor = descriptor;
        return;
    }
    if ((info.typeCode != kManagedTypeValueType && info.typeCode != kManagedTypeClass) ||
        !IsSerializableNestedClass(info.fieldClass))
        return;
    ScriptFieldCommandQueue nested;
    nested.depthErrorReported = queue.depthErrorReported;
    ScriptBuildContext context;
    context.klass = info.fieldClass;
    context.common = info.common;
    // Each nested class costs one level, just as an array or list does. A list of a class
    // therefore costs one level and not two, because the array path raises the depth only once.
    context.depth = info.depth + 1;
    context.key = info.key;
    BuildScriptCommandQueue(context, nested, false);
    queue.depthErrorReported = queue.depthErrorReported || nested.depthErrorReported;
    if (IsReferencesOnlyKey(info.key) && nested.commands.empty())
        return;
    ScriptFieldCommand head;
    head.function = GetScriptNestedClassCommand(info.key);
    head.descriptor = descriptor;
    AppendNested(queue, head, nested);
}
} // namespace

// Builds one flat queue in stored order: the before callback, the fields of the base classes from
// the outermost down, the class's own fields, then the after callback. Every transfer kind uses
// this same walk, which is what keeps reading and writing in agreement, so a change of order here
// changes the stored layout.
void BuildScriptCommandQueue(const ScriptBuildContext& context, ScriptFieldCommandQueue& queue, bool isBaseClass)
{
    // Linking the builder links the field classes it picks commands by.
    LinkScriptFieldClasses();
    const CommonScriptingClasses& common = *context.common;
    // Base levels add no callbacks. An override is therefore called once per object and brackets
    // the inherited fields as well as the class's own.
    if (!isBaseClass)
        AddSerializationCallbackCommand(common.iSerializationCallbackReceiver_OnBeforeSerialize,
                                        common.iSerializationCallbackReceiver, context.klass, queue, false, true,
                                        context.key);
    // The walk upwards stops at the engine's script base classes and the system root, so their
    // fields are not stored through this path.
    ScriptingClassPtr parent = GetScriptingClassParent(context.klass);
    if (parent && parent != common.monoBehaviour && parent != common.scriptableObject && parent != common.systemObject)
    {
        // The copied context keeps the depth, so a long inheritance chain does not count towards
        // the depth limit.
        ScriptBuildContext baseContext = context;
        baseContext.klass = parent;
        BuildScriptCommandQueue(baseContext, queue, true);
    }
    std::vector<ScriptingFieldPtr> fields;
    GetScriptingClassFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info;
        info.field = field;
        info.fieldType = GetScriptingFieldType(field);
        info.fieldClass = GetScriptingClassFromType(info.fieldType);
        info.typeCode = GetScriptingTypeCode(info.fieldType);
        info.attributes = GetScriptingFieldFlags(field);
        info.name = GetScriptingFieldName(field);
        info.key = context.key;
        info.depth = context.depth;
        info.common = context.common;
        // A refused field leaves no trace in the queue, so later fields follow directly after the
        // last accepted one.
        if (IsSerializableScriptField(queue, context.klass, context.depth, info, common))
            AddScriptFieldCommands(info, queue);
    }
    if (!isBaseClass)
        AddSerializationCallbackCommand(common.iSerializationCallbackReceiver_OnAfterDeserialize,
                                        common.iSerializationCallbackReceiver, context.klass, queue, true, false,
                                        context.key);
}

// ---------------------------------------------------------------------------------------------
// The cache.

namespace
{
// The kinds built ahead for each class. Each entry takes one slot of ScriptSerializationCache, so
// its slot array must have room for all of them. The byte-swapped read is not among them, and the
// driver builds its queue on every call.
const TransferKey kCachedKeys[] = {kTransferKeyStreamRead, kTransferKeyStreamWrite, kTransferKeyGenerateTypeTree,
                                   kTransferKeyRemapPPtr, kTransferKeyConvertingRead};
}

// The record was placed by hand in memory from the Mono label, so it is destroyed and freed in two
// steps to match. Null is allowed.
void DestroyScriptSerializationCache(ScriptSerializationCache* cache)
{
    if (!cache)
        return;
    cache->~ScriptSerializationCache();
    VELTO_FREE(MemoryLabel::Mono, cache);
}

// Returns the queue for one kind, building the whole record on first use. Several threads may get
// here at once for the same class. The result is null when there is no script class, no common
// classes or no slot for the key, and the driver then builds a temporary queue.
const dynamic_array<ScriptFieldCommand>* GetScriptSerializationCache(MonoScriptCache* scriptCache, TransferKey key,
                                                                     bool& depthErrorReported)
{
    if (!scriptCache || !scriptCache->klass)
        return nullptr;
    // The acquire pairs with the publishing exchange below, so a thread that sees the pointer also
    // sees the finished queues behind it.
    ScriptSerializationCache* cache = scriptCache->serializationCache.load(std::memory_order_acquire);
    const CommonScriptingClasses* common = GetScriptFieldCommonClasses();
    if (!cache && common)
    {
        void* memory = VELTO_MALLOC_ALIGNED(MemoryLabel::Mono, sizeof(ScriptSerializationCache), 16);
        ScriptSerializationCache* built = new (memory) ScriptSerializationCache();
        // All kinds are built before publishing, even though the caller wants just one. After that
        // the record is only read, and readers need no lock.
        for (TransferKey cachedKey : kCachedKeys)
        {
            ScriptFieldCommandQueue queue;
            // Carrying the flag from one kind to the next keeps a class that exceeds the depth
            // limit from logging the same error five times.
            queue.depthErrorReported = depthErrorReported;
            ScriptBuildContext context;
            context.klass = scriptCache->klass;
            context.common = common;
            context.key = cachedKey;
            BuildScriptCommandQueue(context, queue, false);
            ScriptSerializationCache::Slot& slot = built->slots[built->count++];
            slot.key = cachedKey;
            slot.commands = queue.commands;
            depthErrorReported = depthErrorReported || queue.depthErrorReported;
        }
        ScriptSerializationCache* expected = nullptr;
        if (scriptCache->serializationCache.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            cache = built;
        else
        {
            // Another thread published first: its record is the one every reader uses.
            DestroyScriptSerializationCache(built);
            // The failed exchange has put the winner's pointer into expected.
            cache = expected;
        }
    }
    if (!cache)
        return nullptr;
    for (int32_t i = 0; i < cache->count; ++i)
        if (cache->slots[i].key == key)
            return &cache->slots[i].commands;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The drivers.

namespace
{
// Shared by all the drivers: finds or builds the queue for the key, then runs it on the instance
// as the outermost state. A missing instance, class or set of common classes means nothing is
// transferred.
template<class Kind>
void TransferScriptObjectOfKind(Kind& transfer, TransferKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                MonoScriptCache* cache)
{
    const CommonScriptingClasses* common = GetScriptFieldCommonClasses();
    if (!instance || !klass || !common)
        return;
    bool depthErrorReported = false;
    const dynamic_array<ScriptFieldCommand>* queue = nullptr;
    // A swapped read has no slot of its own. It still triggers the build of the cached kinds, but
    // its result is not used: those commands are made for another transfer type, so the queue
    // below is built for this key.
    if (key != kTransferKeyStreamReadSwapped)
        queue = GetScriptSerializationCache(cache, key, depthErrorReported);
    else if (cache)
        GetScriptSerializationCache(cache, kTransferKeyStreamRead, depthErrorReported);
    // Declared outside the branch because queue may point into it until the commands have run.
    ScriptFieldCommandQueue temporary;
    if (!queue)
    {
        ScriptBuildContext context;
        context.klass = klass;
        context.common = common;
        context.key = key;
        BuildScriptCommandQueue(context, temporary, false);
        queue = &temporary.commands;
    }
    // Lives on this stack frame. The nested and element states copy the pointer, so all levels
    // report against the same owner, the outermost script object.
    ScriptReferenceReport report;
    report.owner = instance;
    ScriptTransferState state;
    state.isObject = true;
    state.base = reinterpret_cast<uint8_t*>(instance);
    state.klass = klass;
    state.report = &report;
    ExecuteScriptCommands(*queue, &transfer, state);
}
} // namespace

// Each overload pairs a transfer type with its key. The commands receive the transfer as an
// untyped pointer, so a key that did not match would make them treat the object as another type,
// and the compiler would not notice.
void TransferScriptObject(StreamWrite& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    TransferScriptObjectOfKind(transfer, kTransferKeyStreamWrite, instance, klass, cache);
}
void TransferScriptObject(StreamRead& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    TransferScriptObjectOfKind(transfer, kTransferKeyStreamRead, instance, klass, cache);
}
void TransferScriptObject(RemapPPtr& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    TransferScriptObjectOfKind(transfer, kTransferKeyRemapPPtr, instance, klass, cache);
}
void TransferScriptObject(GenerateTypeTree& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    // Field nodes record their offsets within the script object.
    if (instance && klass)
        transfer.SetScriptObject(instance, GetScriptingClassInstanceSize(klass));
    TransferScriptObjectOfKind(transfer, kTransferKeyGenerateTypeTree, instance, klass, cache);
}
void TransferScriptObject(StreamReadSwapped& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    TransferScriptObjectOfKind(transfer, kTransferKeyStreamReadSwapped, instance, klass, cache);
}
void TransferScriptObject(ConvertingRead& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache)
{
    TransferScriptObjectOfKind(transfer, kTransferKeyConvertingRead, instance, klass, cache);
}
