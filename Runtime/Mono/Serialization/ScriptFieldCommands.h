// Script field serialization: each script class is compiled once per transfer kind into a flat
// queue of commands, one per serialized value, with the commands of nested classes inlined
// behind a parent command; the queues live in a per-class record that is replayed per object.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct CommonScriptingClasses;
struct MonoScriptCache;
struct ScriptTransferState;
struct ScriptFieldCommand;
struct ScriptFieldDescriptor;

// Low byte: the transfer kind; high byte 1: the kind visits only values that may hold references.
typedef uint16_t TransferKey;
enum : TransferKey
{
    kTransferKeyStreamRead = 0x0001,
    kTransferKeyStreamReadSwapped = 0x0002,
    kTransferKeyStreamWrite = 0x0003,
    kTransferKeyConvertingRead = 0x0005,
    kTransferKeyGenerateTypeTree = 0x0006,
    kTransferKeyRemapPPtr = 0x0107,
};
inline bool IsReferencesOnlyKey(TransferKey key) { return (key >> 8) == 1; }

enum { kScriptSerializationDepthLimit = 8 };

typedef void (*ScriptFieldCommandFunction)(const ScriptFieldCommand& command, ScriptTransferState& state);
typedef void (*ScriptArrayElementFunction)(const ScriptFieldDescriptor& descriptor, ScriptTransferState& state);

struct ScriptFieldDescriptor
{
    ScriptingFieldPtr field = nullptr;
    const char* fieldName = nullptr;
    const char* typeName = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    int32_t typeCode = 0;
    int32_t offset = 0;       // counts the object header
    int32_t metaFlags = 0;
    ScriptingClassPtr valueClass = nullptr;
    int32_t valueTypeCode = 0;
    const char* elementClassName = nullptr;
    ScriptArrayElementFunction elementCommand = nullptr;
    int32_t nestedCount = 0;
};

struct ScriptFieldCommand
{
    ScriptFieldCommandFunction function = nullptr;
    ScriptFieldDescriptor descriptor;
    // Callback commands only.
    ScriptingMethodPtr method = nullptr;
    bool isBefore = false;
    bool isAfter = false;
};

struct ScriptFieldCommandQueue
{
    dynamic_array<ScriptFieldCommand> commands{MemoryLabel::DynamicArray};
    bool depthErrorReported = false;
};

struct ScriptSerializationCache
{
    enum { kSlotCount = 7 };
    struct Slot
    {
        TransferKey key = 0;
        dynamic_array<ScriptFieldCommand> commands{MemoryLabel::DynamicArray};
    };
    int32_t count = 0;
    Slot slots[kSlotCount];
};

struct CommandCursor
{
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* current = nullptr;
    const ScriptFieldCommand* end = nullptr;
    int32_t remaining = 0;
};

// {array, length}; length -1 when there is no array.
struct ScriptArrayRecord
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
};

// One read of a script object: the object whose fields are read, named by the warnings about
// stored references that resolve to nothing, and the fields warned of, each once per read.
struct ScriptReferenceReport
{
    ScriptingObjectPtr owner = nullptr;
    std::vector<ScriptingFieldPtr> reported;
};

struct ScriptTransferState
{
    bool isObject = true;     // base is an object (fields after its header), else an unboxed value
    uint8_t* base = nullptr;
    ScriptingClassPtr klass = nullptr;
    CommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    ScriptArrayRecord array;
    ScriptReferenceReport* report = nullptr; // shared by the nested and element states

    // Field offsets count the header, which an unboxed value has none of.
    uint8_t* FieldAddress(int32_t offset) const;
    template<class Kind>
    Kind& Transfer() const { return *static_cast<Kind*>(transfer); }
};

struct ScriptFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr fieldType = nullptr;
    int32_t typeCode = 0;
    int32_t attributes = 0;
    const char* name = nullptr;
    TransferKey key = 0;
    int32_t metaFlags = 0;
    int32_t depth = 0;
    const CommonScriptingClasses* common = nullptr;
    ScriptingClassPtr elementClass = nullptr;
    int32_t elementTypeCode = 0;
};

struct ScriptBuildContext
{
    ScriptingClassPtr klass = nullptr;
    const CommonScriptingClasses* common = nullptr;
    int32_t depth = 0;
    TransferKey key = 0;
};

// The queue of that key, or null without a cache or for a key that is not kept; builds and
// publishes the record on first use.
const dynamic_array<ScriptFieldCommand>* GetScriptSerializationCache(MonoScriptCache* scriptCache, TransferKey key,
                                                                     bool& depthErrorReported);
void DestroyScriptSerializationCache(ScriptSerializationCache* cache);
// Appends the commands of a class for the key's kind (base classes first, callbacks around).
void BuildScriptCommandQueue(const ScriptBuildContext& context, ScriptFieldCommandQueue& queue, bool isBaseClass);
bool IsSerializableScriptField(ScriptFieldCommandQueue& queue, ScriptingClassPtr klass, int32_t depth,
                               ScriptFieldInfo& info, const CommonScriptingClasses& common);
bool IsArrayOrList(ScriptingClassPtr klass);
bool IsSerializableNestedClass(ScriptingClassPtr klass);
void ExecuteScriptCommands(const dynamic_array<ScriptFieldCommand>& queue, void* transfer, ScriptTransferState& state);
std::string MakePPtrTypeName(ScriptingClassPtr klass);
ScriptFieldCommand& AppendScriptFieldCommand(ScriptFieldCommandQueue& queue);

// The common-class table the commands use: the scripting manager's, or a test's.
const CommonScriptingClasses* GetScriptFieldCommonClasses();
void SetScriptFieldCommonClassesForTests(const CommonScriptingClasses* classes);

// Command functions, for tests that check which command a queue holds.
namespace ScriptFieldCommandNames
{
enum Kind
{
    kNone, kCallback, kUInt8, kSInt8, kUInt16, kSInt16, kSInt32, kUInt32, kSInt64, kUInt64, kFloat, kDouble, kString,
    kVector2, kVector3, kVector4, kRect, kQuaternion, kMatrix4x4, kBounds, kColor, kColor32, kLayerMask, kReference,
    kAnimationCurve, kGradient, kRectOffset, kGUIStyle, kNestedClass, kArray, kArrayOfClass,
};
}
// What a command function or element function is (kNone for an unknown one).
int DescribeScriptFieldCommand(ScriptFieldCommandFunction function);
int DescribeScriptArrayElementCommand(ScriptArrayElementFunction function);
