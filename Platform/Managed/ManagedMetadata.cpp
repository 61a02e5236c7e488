// Managed runtime: images, class tables, lookups and the type queries.
#include "Platform/Managed/ManagedMetadata.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "Platform/Managed/ManagedCorlibClasses.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Declared early because the functions that create classes and add methods or interfaces use it
// before its definition further down.
void ForgetClassRelations();

// Class tables change only while classes are registered or arrays and generic instances
// are made, which the loading thread may do too.
std::recursive_mutex& MetadataMutex()
{
    // Recursive because the functions here call each other with the lock held:
    // ManagedImageGetOrCreate calls ManagedImageFind, and ManagedArrayClass calls
    // ManagedClassFinish. A plain mutex would deadlock there. Being a local static, it is built on
    // first use, so code that registers classes during static initialisation can use it too.
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

dynamic_array<ManagedImage*>& Images()
{
    static dynamic_array<ManagedImage*> s_Images(MemoryLabel::Mono);
    return s_Images;
}

// Holds the classes passed to ManagedClassFinish, arrays and generic instances included, in the
// order they were finished.
dynamic_array<ManagedClass*>& AllClasses()
{
    static dynamic_array<ManagedClass*> s_Classes(MemoryLabel::Mono);
    return s_Classes;
}

// Filled by ManagedInflateGenericClass before the caller has finished the instance, which is why
// it is kept apart from AllClasses.
dynamic_array<ManagedClass*>& GenericInstances()
{
    static dynamic_array<ManagedClass*> s_Instances(MemoryLabel::Mono);
    return s_Instances;
}

// The type is a member of its class, so a class has a single type address that lives as long as
// the class does.
ManagedType* TypeOf(ManagedClass* klass) { return klass ? &klass->m_Type : nullptr; }

// The corlib classes are compared by pointer before any flag is read. A class such as Int32 would
// otherwise be answered by a flag and come out as a general value type instead of its own code.
int32_t ComputeTypeCode(const ManagedClass* klass)
{
    const ManagedCorlibClasses& corlib = ManagedCorlib();
    struct Primitive
    {
        ManagedClass* klass;
        int32_t code;
    };
    const Primitive primitives[] = {
        {corlib.voidClass, kManagedTypeVoid}, {corlib.boolean, kManagedTypeBoolean}, {corlib.charClass, kManagedTypeChar},
        {corlib.sbyte, kManagedTypeI1},       {corlib.byte, kManagedTypeU1},         {corlib.int16, kManagedTypeI2},
        {corlib.uint16, kManagedTypeU2},      {corlib.int32, kManagedTypeI4},        {corlib.uint32, kManagedTypeU4},
        {corlib.int64, kManagedTypeI8},       {corlib.uint64, kManagedTypeU8},       {corlib.single, kManagedTypeR4},
        {corlib.doubleClass, kManagedTypeR8}, {corlib.intPtr, kManagedTypeIntPtr},   {corlib.string, kManagedTypeString},
        {corlib.object, kManagedTypeObject},
    };
    for (const Primitive& primitive : primitives)
        if (primitive.klass == klass)
            return primitive.code;
    if (klass->m_Flags & kManagedClassArray)
        return kManagedTypeSZArray;
    if (klass->m_Flags & kManagedClassGenericParameter)
        return kManagedTypeVar;
    // Must come before the value-type test: an instance of a generic struct keeps the value-type
    // flag of its definition and would otherwise lose its generic code.
    if (klass->m_Flags & kManagedClassGenericInstance)
        return kManagedTypeGenericInstance;
    if (klass->m_Flags & kManagedClassValueType)
        return kManagedTypeValueType;
    return kManagedTypeClass;
}

// Needed ahead of its definition because the two functions call each other: a struct field leads
// back into the fields of the struct's class.
void AppendReferenceOffsets(ManagedClass* klass, int32_t base, dynamic_array<int32_t>& out);

// Adds the places within an object where this one field holds references: none for a static, whose
// storage is elsewhere, one for a reference, and for a struct whatever its own fields hold.
// Primitives hold no references and end the descent.
void AppendFieldReferences(const ManagedField* field, int32_t base, dynamic_array<int32_t>& out)
{
    if (field->m_Flags & kManagedFieldStatic)
        return;
    // Offsets inside a struct count from the start of its boxed form, header included, but an
    // embedded struct has no header, so the header size is taken off. With a header of 16, for
    // example, a struct at 24 passes 24 - 16 = 8 as its base, and its first field, at 16, lands at
    // 8 + 16 = 24.
    ManagedClass* type = field->m_Type->m_Class;
    if (ManagedClassIsReferenceType(type))
        out.push_back(base + field->m_Offset);
    else if ((type->m_Flags & kManagedClassValueType) && !(type->m_Flags & kManagedClassPrimitive))
        AppendReferenceOffsets(type, base + field->m_Offset - kManagedObjectHeaderSize, out);
}

void AppendReferenceOffsets(ManagedClass* klass, int32_t base, dynamic_array<int32_t>& out)
{
    // Parent fields are measured from the same object start, so base stays the same at each level.
    // The class's own fields come first and the parents' after them, so the list isn't sorted by
    // offset.
    for (ManagedClass* level = klass; level; level = level->m_Parent)
        for (const ManagedField* field : level->m_Fields)
            AppendFieldReferences(field, base, out);
}
}

// Gives callers outside this file the same recursive lock for the life of the object, so they can
// call the functions here while holding it.
ManagedMetadataLock::ManagedMetadataLock() { MetadataMutex().lock(); }

ManagedMetadataLock::~ManagedMetadataLock() { MetadataMutex().unlock(); }

namespace
{
constexpr char kAssemblySuffix[] = ".dll";
// sizeof counts the terminating zero, so the suffix length is 5 - 1 = 4.
constexpr size_t kAssemblySuffixLength = sizeof(kAssemblySuffix) - 1;

// The length test must come first, or a name shorter than the suffix would make the comparison
// start before the text. Case is ignored, so "Game.DLL" has the suffix too.
bool HasAssemblySuffix(const char* name, size_t length)
{
    return length >= kAssemblySuffixLength && strncasecmp(name + length - kAssemblySuffixLength, kAssemblySuffix,
                                                          kAssemblySuffixLength) == 0;
}
}

// Takes off one suffix at most: "Game.dll" and "Game" both give "Game", while "Game.dll.dll" gives
// "Game.dll". A null name gives an empty one.
EngineString ManagedImageNameFromAssemblyName(const char* assemblyName)
{
    if (!assemblyName)
        return EngineString();
    size_t length = strlen(assemblyName);
    if (HasAssemblySuffix(assemblyName, length))
        length -= kAssemblySuffixLength;
    return EngineString(assemblyName, length);
}

EngineString ManagedAssemblyNameFromImageName(const char* imageName)
{
    EngineString name = imageName ? imageName : "";
    // A name that already ends in the suffix is left as it is, in its own case, so applying this
    // twice changes nothing.
    if (!HasAssemblySuffix(name.c_str(), name.size()))
        name += kAssemblySuffix;
    return name;
}

ManagedImage* ManagedImageFind(const char* name)
{
    // The suffix is dropped before comparing, so "Game" and "Game.dll" find the same image. The
    // rest must match in case.
    EngineString imageName = ManagedImageNameFromAssemblyName(name);
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    for (ManagedImage* image : Images())
        if (image->m_Name == imageName)
            return image;
    return nullptr;
}

ManagedImage* ManagedImageGetOrCreate(const char* name)
{
    // Held from the search to the insertion, so two threads asking for the same new name can't
    // both miss and create it twice.
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    if (ManagedImage* image = ManagedImageFind(name))
        return image;
    ManagedImage* image = VELTO_NEW(ManagedImage, MemoryLabel::Mono)();
    image->m_Name = ManagedImageNameFromAssemblyName(name);
    Images().push_back(image);
    return image;
}

EngineString ManagedImageGetFileName(const ManagedImage* image)
{
    return image ? ManagedAssemblyNameFromImageName(image->m_Name.c_str()) : EngineString();
}

// The comma expression calls ManagedCorlib first and throws its result away, so the corlib classes
// have been asked for before the image is. The language runs a local static's initialiser once,
// even when several threads arrive together.
ManagedImage* ManagedGetCorlibImage()
{
    // Images are never freed, so the corlib's is found once; hot paths (list fills) ask for it.
    static ManagedImage* const s_Image = (ManagedCorlib(), ManagedImageGetOrCreate(kManagedCorlibImageName));
    return s_Image;
}

// Not remembered like the corlib image: each call takes the lock and searches, and the image is
// created if it doesn't exist yet.
ManagedImage* ManagedGetEngineImage() { return ManagedImageGetOrCreate(kManagedEngineImageName); }

const char* ManagedImageGetName(const ManagedImage* image) { return image ? image->m_Name.c_str() : ""; }

// A null namespace means none. Arrays and generic instances can't be found here, because
// ManagedClassFinish keeps them out of the image's list. If two classes share a name, the one
// finished first is returned.
ManagedClass* ManagedClassFromName(ManagedImage* image, const char* nameSpace, const char* name)
{
    if (!image || !name)
        return nullptr;
    ManagedClass* found = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        for (ManagedClass* klass : image->m_Classes)
            if (klass->m_Name == name && klass->m_Namespace == (nameSpace ? nameSpace : ""))
            {
                found = klass;
                break;
            }
    }
    // Initialising waits until the lock is released, since it runs the class's static constructor,
    // and other threads shouldn't be held up by that code.
    if (found)
        ManagedClassInitialize(found);
    return found;
}

// Builds a class but doesn't publish it. The caller adds fields, methods and interfaces and then
// calls ManagedClassFinish, which sets the real type code and puts the class in the lists.
ManagedClass* ManagedClassCreate(ManagedImage* image, const char* nameSpace, const char* name, ManagedClass* parent,
                                 uint32_t flags, int32_t instanceSize)
{
    ManagedClass* klass = VELTO_NEW(ManagedClass, MemoryLabel::Mono)();
    klass->m_Name = name;
    klass->m_Namespace = nameSpace ? nameSpace : "";
    klass->m_Image = image;
    klass->m_Parent = parent;
    ForgetClassRelations();
    klass->m_Flags = flags;
    klass->m_TypeAttributes = kManagedTypeAttributePublic;
    if (flags & kManagedClassAbstract)
        klass->m_TypeAttributes |= kManagedTypeAttributeAbstract;
    if (flags & kManagedClassInterface)
        klass->m_TypeAttributes |= kManagedTypeAttributeInterface;
    if (flags & kManagedClassValueType)
        klass->m_TypeAttributes |= kManagedTypeAttributeSealed;
    klass->m_InstanceSize = instanceSize;
    // A value takes its boxed size less the header, so 28 bytes with a 16-byte header would leave
    // 12. Anything else is stored as an 8-byte reference.
    klass->m_ValueSize = (flags & kManagedClassValueType) ? instanceSize - kManagedObjectHeaderSize : 8;
    klass->m_ElementClass = nullptr;
    klass->m_Rank = 0;
    klass->m_Type.m_Class = klass;
    klass->m_Type.m_TypeCode = kManagedTypeClass;
    klass->m_ReferenceOffsetsReady = false;
    klass->m_GenericDefinition = nullptr;
    klass->m_ArrayClass = nullptr;
    klass->m_SystemType = 0;
    klass->m_StaticConstructor = nullptr;
    // The finalizer and destructor are copied now and not looked up later, so a parent must have
    // its own in place before a child is created.
    klass->m_Finalizer = parent ? parent->m_Finalizer : nullptr;
    klass->m_Destructor = parent ? parent->m_Destructor : nullptr;
    klass->m_Initialized = false;
    return klass;
}

ManagedField* ManagedClassAddField(ManagedClass* klass, const char* name, ManagedClass* type, int32_t offset,
                                   uint32_t flags)
{
    // A field whose type couldn't be found is reported and dropped, and the rest of the class is
    // still registered. Callers must therefore be ready for null.
    if (!klass || !type)
    {
        ErrorString((EngineString("Managed field '") + name + "' has no type and is left out").c_str());
        return nullptr;
    }
    ManagedField* field = VELTO_NEW(ManagedField, MemoryLabel::Mono)();
    field->m_Name = name;
    field->m_Type = &type->m_Type;
    field->m_Parent = klass;
    field->m_Offset = offset;
    // Static is masked out so that only ManagedClassAddStaticField can set it, together with the
    // address that such a field needs.
    field->m_Flags = flags & ~kManagedFieldStatic;
    field->m_StaticAddress = nullptr;
    // Fields must be added before the first ManagedClassGetReferenceOffsets call for the class or
    // a class derived from it. That list is kept once built, and adding a field doesn't reset it.
    klass->m_Fields.push_back(field);
    return field;
}

ManagedField* ManagedClassAddStaticField(ManagedClass* klass, const char* name, ManagedClass* type, void* address,
                                         uint32_t flags)
{
    // The offset of 0 is only a filler; a static field is reached through its address.
    ManagedField* field = ManagedClassAddField(klass, name, type, 0, flags);
    if (field)
    {
        field->m_Flags |= kManagedFieldStatic;
        field->m_StaticAddress = address;
    }
    return field;
}

ManagedMethod* ManagedClassAddMethod(ManagedClass* klass, const char* name, ManagedClass* returnType,
                                     ManagedClass* const* parameters, int parameterCount, uint32_t flags,
                                     ManagedInvoker invoker, const void* native, size_t nativeSize)
{
    if (!klass)
        return nullptr;
    ManagedMethod* method = VELTO_NEW(ManagedMethod, MemoryLabel::Mono)();
    method->m_Name = name;
    method->m_Class = klass;
    // A null return type stands for void.
    method->m_ReturnType = TypeOf(returnType ? returnType : ManagedCorlib().voidClass);
    for (int i = 0; i < parameterCount; ++i)
        method->m_Parameters.push_back(TypeOf(parameters[i]));
    method->m_Flags = flags;
    method->m_Invoker = invoker;
    // The native function is kept as raw bytes because a pointer to a member function can be
    // larger than an ordinary pointer. The buffer is zeroed first, so a shorter pointer leaves
    // zeros behind it, and one too large for the buffer isn't copied at all.
    memset(method->m_Native, 0, sizeof(method->m_Native));
    if (native && nativeSize <= sizeof(method->m_Native))
        memcpy(method->m_Native, native, nativeSize);
    klass->m_Methods.push_back(method);
    // The new method may override one that was looked up before.
    ForgetClassRelations();
    return method;
}

void ManagedClassAddInterface(ManagedClass* klass, ManagedClass* interfaceClass)
{
    if (klass && interfaceClass)
    {
        klass->m_Interfaces.push_back(interfaceClass);
        ForgetClassRelations();
    }
}

void ManagedAddAttribute(dynamic_array<ManagedAttribute>* attributes, ManagedClass* attribute, ManagedObject* instance)
{
    if (!attributes || !attribute)
        return;
    ManagedAttribute entry;
    entry.m_Class = attribute;
    // The instance is held through a GC handle and not a bare pointer; a handle of 0 means that
    // the attribute has no instance.
    entry.m_Instance = instance ? ManagedGCHandleNew(instance, false) : 0;
    attributes->push_back(entry);
}

// Call this once for each class, when its flags are final: the type code is computed from them
// here, and a second call would list the class twice.
void ManagedClassFinish(ManagedClass* klass)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    klass->m_Type.m_TypeCode = ComputeTypeCode(klass);
    // A generic instance has the same name and namespace as its definition, so listing it would
    // give name lookups two matches. Arrays are reached through their element class instead.
    if (klass->m_Image && !(klass->m_Flags & (kManagedClassArray | kManagedClassGenericInstance)))
        klass->m_Image->m_Classes.push_back(klass);
    AllClasses().push_back(klass);
}

void ManagedClassInitialize(ManagedClass* klass)
{
    if (!klass || klass->m_Initialized)
        return;
    // Set before the constructors run, so that a static constructor that comes back to its own
    // class returns at once instead of recursing without end. Parents are initialised before the
    // class itself.
    klass->m_Initialized = true;
    if (klass->m_Parent)
        ManagedClassInitialize(klass->m_Parent);
    if (klass->m_StaticConstructor)
        klass->m_StaticConstructor();
}

namespace
{
// Goes up the parents and, at each level, down through the interfaces and the interfaces those
// extend. If Dog derives from Animal, Animal implements IWalker and IWalker extends IMover, then
// Dog is found to be an IMover at its second level.
bool IsSubclassWalk(const ManagedClass* klass, const ManagedClass* other)
{
    for (const ManagedClass* level = klass; level; level = level->m_Parent)
    {
        if (level == other)
            return true;
        for (const ManagedClass* implemented : level->m_Interfaces)
            if (IsSubclassWalk(implemented, other))
                return true;
    }
    return false;
}

// Component searches and casts ask the same few questions every frame, each a walk of parents and
// interfaces. Answers are remembered per thread in a small direct-mapped table; a class's parent
// and interfaces change only while classes are made, which moves the generation and so forgets
// every answer.
std::atomic<uint32_t> g_RelationGeneration{1};

// Both pointers are kept because different pairs can fall on the same slot. Fresh entries are all
// zero, and as the generation starts at 1 they don't match a question.
struct RelationMemo
{
    const ManagedClass* klass;
    const ManagedClass* other;
    uint32_t generation;
    bool result;
};
constexpr int kRelationMemoBits = 8;
thread_local RelationMemo t_RelationMemo[1 << kRelationMemoBits];

// The relaxed increment makes the change of the counter atomic but puts no other memory in order.
void ForgetClassRelations() { g_RelationGeneration.fetch_add(1, std::memory_order_relaxed); }
} // namespace

bool ManagedClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other)
{
    if (!klass || !other)
        return false;
    if (klass == other)
        return true;
    // Only the first pointer is multiplied here, so that asking about A and B, or about B and A,
    // gives different keys. The second multiplication spreads the bits, and the shift by 64 - 8 =
    // 56 keeps the top eight, a slot from 0 to 255.
    const uint64_t key = (reinterpret_cast<uintptr_t>(klass) * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(other);
    RelationMemo& memo = t_RelationMemo[(key * 0x9E3779B97F4A7C15ull) >> (64 - kRelationMemoBits)];
    // Read before the walk on purpose. If a class changes meanwhile, the answer is stored under
    // the old generation and misses next time; read afterwards, a stale answer could be kept as
    // current.
    const uint32_t generation = g_RelationGeneration.load(std::memory_order_relaxed);
    if (memo.klass == klass && memo.other == other && memo.generation == generation)
        return memo.result;
    // Any class counts as an object, interfaces too, even where their parents don't lead there.
    const bool result = other == ManagedCorlib().object || IsSubclassWalk(klass, other);
    memo = {klass, other, generation, result};
    return result;
}

bool ManagedClassIsReferenceType(const ManagedClass* klass)
{
    // Void and generic parameters lack the value-type flag but hold no reference either, so they
    // are ruled out by name. Arrays, strings and interfaces pass.
    return klass && !(klass->m_Flags & kManagedClassValueType) && klass != ManagedCorlib().voidClass &&
           !(klass->m_Flags & kManagedClassGenericParameter);
}

// An attribute also answers for its base classes, so asking for a base attribute finds one derived
// from it.
bool ManagedAttributesContain(const dynamic_array<ManagedAttribute>& attributes, const ManagedClass* attribute)
{
    for (const ManagedAttribute& entry : attributes)
        if (ManagedClassIsSubclassOf(entry.m_Class, attribute))
            return true;
    return false;
}

bool ManagedClassHasAttribute(const ManagedClass* klass, const ManagedClass* attribute)
{
    return klass && attribute && ManagedAttributesContain(klass->m_Attributes, attribute);
}

int32_t ManagedClassGetValueSize(const ManagedClass* klass) { return klass ? klass->m_ValueSize : -1; }

// An array of references has 8-byte elements, whatever the size of the objects. A class that isn't
// an array gives 0, while a null class in ManagedClassGetValueSize gives -1.
int32_t ManagedClassGetArrayElementSize(const ManagedClass* arrayClass)
{
    if (!arrayClass || !(arrayClass->m_Flags & kManagedClassArray))
        return 0;
    return ManagedClassGetValueSize(arrayClass->m_ElementClass);
}

ManagedField* ManagedClassFindField(const ManagedClass* klass, const char* name)
{
    // The most derived class is searched first, so a field hides one of the same name in a parent.
    // Static fields are found as well.
    for (const ManagedClass* level = klass; level; level = level->m_Parent)
        for (ManagedField* field : level->m_Fields)
            if (field->m_Name == name)
                return field;
    return nullptr;
}

// A negative count accepts any number of parameters, and then the first overload added to the
// nearest class wins. Generic method definitions are passed over, as they can't run before their
// type arguments are known.
ManagedMethod* ManagedClassFindMethod(const ManagedClass* klass, const char* name, int parameterCount)
{
    for (const ManagedClass* level = klass; level; level = level->m_Parent)
        for (ManagedMethod* method : level->m_Methods)
            if (method->m_Name == name &&
                (parameterCount < 0 || static_cast<int>(method->m_Parameters.size()) == parameterCount) &&
                !(method->m_Flags & kManagedMethodGenericDefinition))
                return method;
    return nullptr;
}

ManagedMethod* ManagedClassFindMethodWithParameters(const ManagedClass* klass, const char* name,
                                                    ManagedClass* const* parameters, int parameterCount,
                                                    int32_t bindingFlags)
{
    // Bit 4 admits instance methods, bit 8 static ones, and bit 2 stops the search after klass
    // itself; other bits are ignored. So 12 searches both kinds up through the parents, 14
    // searches both in klass alone, and without 4 or 8 nothing is found.
    const bool instance = (bindingFlags & 4) != 0;
    const bool statics = (bindingFlags & 8) != 0;
    if (!name || parameterCount < 0)
        return nullptr;
    for (const ManagedClass* level = klass; level; level = (bindingFlags & 2) ? nullptr : level->m_Parent)
        for (ManagedMethod* method : level->m_Methods)
        {
            const bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
            if (method->m_Name != name || (isStatic ? !statics : !instance) ||
                static_cast<int>(method->m_Parameters.size()) != parameterCount ||
                (method->m_Flags & kManagedMethodGenericDefinition))
                continue;
            bool same = true;
            // Parameter classes must be identical; no conversion is tried, so a method taking a
            // base class isn't found by naming a derived one. With no parameters, the name and
            // count decide.
            for (int i = 0; same && i < parameterCount; ++i)
                same = method->m_Parameters[i]->m_Class == parameters[i];
            if (same)
                return method;
        }
    return nullptr;
}

namespace
{
// Carries the wanted name and the answer through the void pointer, since ManagedForEachClass takes
// a plain function pointer and the lambda can't capture.
struct ClassNameSearch
{
    EngineString fullName;
    ManagedClass* found;
};
}

ManagedClass* ManagedFindClassByTypeName(const char* typeName)
{
    if (!typeName)
        return nullptr;
    EngineString text = typeName;
    EngineString assembly;
    // For "Game.UI.Panel, Game, Version=1" the first comma ends the type name and the second ends
    // the assembly, which becomes "Game" with the spaces around it removed. What follows the
    // second comma is ignored.
    const size_t comma = text.find(',');
    if (comma != EngineString::npos)
    {
        size_t start = comma + 1;
        while (start < text.size() && text[start] == ' ')
            ++start;
        const size_t end = text.find(',', start);
        assembly = text.substr(start, end == EngineString::npos ? EngineString::npos : end - start);
        while (!assembly.empty() && assembly.back() == ' ')
            assembly.pop_back();
        text = text.substr(0, comma);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty())
        return nullptr;
    // The last dot divides the name, so "Game.UI.Panel" gives the namespace "Game.UI" and the name
    // "Panel".
    const size_t dot = text.rfind('.');
    const EngineString nameSpace = dot == EngineString::npos ? EngineString() : text.substr(0, dot);
    const EngineString name = dot == EngineString::npos ? text : text.substr(dot + 1);
    if (!assembly.empty())
    {
        // A named assembly is the only place searched; if it is unknown or lacks the class, the
        // result is null and the other images aren't tried.
        ManagedImage* image = ManagedImageFind(assembly.c_str());
        return image ? ManagedClassFromName(image, nameSpace.c_str(), name.c_str()) : nullptr;
    }
    ClassNameSearch search{text, nullptr};
    ManagedForEachClass(
        [](ManagedClass* klass, void* userData) {
            ClassNameSearch& state = *static_cast<ClassNameSearch*>(userData);
            // The walk can't be stopped early, so this test keeps the first match and skips the
            // name building for the remaining classes.
            if (!state.found && !(klass->m_Flags & (kManagedClassArray | kManagedClassGenericInstance)) &&
                ManagedClassGetFullName(klass) == state.fullName)
                state.found = klass;
        },
        &search);
    // Done once ManagedForEachClass has let go of the lock. The branch with an assembly needs no
    // such step, because ManagedClassFromName initialises what it finds.
    if (search.found)
        ManagedClassInitialize(search.found);
    return search.found;
}

namespace
{
// The return type isn't compared, and parameter classes must be the same pointers.
bool SameSignature(const ManagedMethod* a, const ManagedMethod* b)
{
    if (a->m_Name != b->m_Name || a->m_Parameters.size() != b->m_Parameters.size())
        return false;
    for (uint64_t i = 0; i < a->m_Parameters.size(); ++i)
        if (a->m_Parameters[i]->m_Class != b->m_Parameters[i]->m_Class)
            return false;
    return true;
}
}

namespace
{
// Starts at the object's own class, so the most derived override wins, and stops on reaching the
// class that declares the method. An interface isn't among the parents, so for its methods the
// search runs to the root. With no match the given method comes back, which may then be an
// abstract one.
ManagedMethod* FindOverride(const ManagedClass* klass, const ManagedMethod* method)
{
    for (const ManagedClass* level = klass; level; level = level->m_Parent)
    {
        if (level == method->m_Class)
            break;
        for (ManagedMethod* candidate : level->m_Methods)
            if (!(candidate->m_Flags & (kManagedMethodStatic | kManagedMethodAbstract)) && SameSignature(candidate, method))
                return candidate;
    }
    return const_cast<ManagedMethod*>(method);
}

// The engine asks for the same few overrides again and again (every coroutine started looks up
// its enumerator's MoveNext and Current): answers are remembered per thread as the class relations
// are, and forgotten with them when a class or a method is added.
struct OverrideMemo
{
    const ManagedClass* klass;
    const ManagedMethod* method;
    // The same counter as for the class relations, so adding a method, a class or an interface
    // makes these answers stale as well.
    uint32_t generation;
    ManagedMethod* result;
};
constexpr int kOverrideMemoBits = 8;
thread_local OverrideMemo t_OverrideMemo[1 << kOverrideMemoBits];
}

ManagedMethod* ManagedGetVirtualMethod(const ManagedObject* object, const ManagedMethod* method)
{
    // Without an object there is no class to search, so the method is returned as given; so is one
    // that isn't virtual.
    if (!object || !method)
        return const_cast<ManagedMethod*>(method);
    if (!(method->m_Flags & kManagedMethodVirtual))
        return const_cast<ManagedMethod*>(method);
    const ManagedClass* klass = object->m_Class;
    const uint64_t key = (reinterpret_cast<uintptr_t>(klass) * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(method);
    OverrideMemo& memo = t_OverrideMemo[(key * 0x9E3779B97F4A7C15ull) >> (64 - kOverrideMemoBits)];
    // Read before the search, for the same reason as in ManagedClassIsSubclassOf.
    const uint32_t generation = g_RelationGeneration.load(std::memory_order_relaxed);
    if (memo.klass == klass && memo.method == method && memo.generation == generation)
        return memo.result;
    ManagedMethod* result = FindOverride(klass, method);
    memo = {klass, method, generation, result};
    return result;
}

// Code with its own cache can store this number beside an answer and drop the answer once the
// number differs. It may move without that answer having changed, so compare it only for equality.
uint32_t ManagedClassRelationsGeneration() { return g_RelationGeneration.load(std::memory_order_relaxed); }

bool ManagedIsKnownClass(const ManagedClass* klass)
{
    // The pointer is only compared and never read through, so the question can be asked of an
    // address that may not be a class at all. A class that hasn't been finished isn't known yet.
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    for (ManagedClass* known : AllClasses())
        if (known == klass)
            return true;
    return false;
}

ManagedClass* ManagedArrayClass(ManagedClass* elementClass, int32_t rank)
{
    if (!elementClass)
        return nullptr;
    if (rank != 1)
    {
        ErrorString("Only one-dimensional managed arrays are supported");
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    // The array class is kept on its element class, so a given element has one array class and
    // pointer comparison works for arrays too. The lock covers both this check and the later
    // store.
    if (elementClass->m_ArrayClass)
        return elementClass->m_ArrayClass;
    const ManagedCorlibClasses& corlib = ManagedCorlib();
    EngineString name = elementClass->m_Name + "[]";
    uint32_t flags = kManagedClassArray;
    // Only primitive elements mark the array as free of pointers. IntPtr is left out although it
    // is primitive, and arrays of structs don't get the mark even if the struct holds no
    // references.
    if ((elementClass->m_Flags & kManagedClassPrimitive) && elementClass != corlib.intPtr)
        flags |= kManagedClassPointerFree;
    // The instance size is that of an array with no elements, up to where the data begins.
    ManagedClass* klass = ManagedClassCreate(elementClass->m_Image, elementClass->m_Namespace.c_str(), name.c_str(),
                                             corlib.array, flags, kManagedArrayDataOffset);
    klass->m_ElementClass = elementClass;
    klass->m_Rank = rank;
    klass->m_ValueSize = 8;
    ManagedClassFinish(klass);
    elementClass->m_ArrayClass = klass;
    return klass;
}

// Returns the one class for a definition and its arguments. When created comes back true, the
// class holds only what is copied here: the caller still has to add its members and call
// ManagedClassFinish, without which it keeps the provisional type code and isn't seen by
// ManagedForEachClass.
ManagedClass* ManagedInflateGenericClass(ManagedClass* definition, ManagedClass* const* arguments, int count,
                                         bool* created)
{
    if (created)
        *created = false;
    if (!definition || !(definition->m_Flags & kManagedClassGeneric))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    for (ManagedClass* instance : GenericInstances())
    {
        if (instance->m_GenericDefinition != definition || instance->m_GenericArguments.size() != uint64_t(count))
            continue;
        bool same = true;
        for (int i = 0; i < count; ++i)
            same = same && instance->m_GenericArguments[i] == arguments[i];
        if (same)
            return instance;
    }
    // With the generic flag removed, an instance can't be inflated again; the other flags carry
    // over.
    uint32_t flags = (definition->m_Flags & ~kManagedClassGeneric) | kManagedClassGenericInstance;
    ManagedClass* klass = ManagedClassCreate(definition->m_Image, definition->m_Namespace.c_str(),
                                             definition->m_Name.c_str(), definition->m_Parent, flags,
                                             definition->m_InstanceSize);
    klass->m_TypeAttributes = definition->m_TypeAttributes;
    klass->m_GenericDefinition = definition;
    for (int i = 0; i < count; ++i)
        klass->m_GenericArguments.push_back(arguments[i]);
    klass->m_Interfaces = definition->m_Interfaces;
    // The interfaces were copied directly and not through ManagedClassAddInterface, so the
    // remembered answers must be dropped here.
    ForgetClassRelations();
    // Listed before it is filled, so that a class that mentions its own instance while its members
    // are being added gets this same pointer back instead of a second copy.
    GenericInstances().push_back(klass);
    if (created)
        *created = true;
    return klass;
}

ManagedType* ManagedClassGetType(ManagedClass* klass) { return TypeOf(klass); }

ManagedClass* ManagedTypeGetClass(const ManagedType* type) { return type ? type->m_Class : nullptr; }

int32_t ManagedTypeGetCode(const ManagedType* type) { return type ? type->m_TypeCode : 0; }

EngineString ManagedClassGetFullName(const ManagedClass* klass)
{
    if (!klass)
        return EngineString();
    // Arrays are named after their element and arguments by their own full names, so a pair of int
    // and string gives "Game.Pair[System.Int32,System.String]", and an array of it adds "[]".
    if (klass->m_Flags & kManagedClassArray)
        return ManagedClassGetFullName(klass->m_ElementClass) + "[]";
    EngineString name = klass->m_Namespace.empty() ? klass->m_Name : klass->m_Namespace + "." + klass->m_Name;
    if (!klass->m_GenericArguments.empty())
    {
        name += "[";
        for (uint64_t i = 0; i < klass->m_GenericArguments.size(); ++i)
        {
            if (i)
                name += ",";
            name += ManagedClassGetFullName(klass->m_GenericArguments[i]);
        }
        name += "]";
    }
    return name;
}

const dynamic_array<int32_t>& ManagedClassGetReferenceOffsets(ManagedClass* klass)
{
    // The acquire load pairs with the release store below: a thread that sees the flag set also
    // sees the complete list and needs no lock. The second check inside the lock stops a thread
    // that waited from building the list again under those already reading it.
    if (!klass->m_ReferenceOffsetsReady.load(std::memory_order_acquire))
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        if (!klass->m_ReferenceOffsetsReady.load(std::memory_order_relaxed))
        {
            klass->m_ReferenceOffsets.clear();
            AppendReferenceOffsets(klass, 0, klass->m_ReferenceOffsets);
            klass->m_ReferenceOffsetsReady.store(true, std::memory_order_release);
        }
    }
    return klass->m_ReferenceOffsets;
}

void ManagedForEachClass(void (*callback)(ManagedClass* klass, void* userData), void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    // Goes by index and reads the size each time because the callback runs with the recursive lock
    // held and may itself finish new classes. Growing the array would break an iterator, while
    // this loop goes on and visits the new classes too.
    for (uint64_t i = 0; i < AllClasses().size(); ++i)
        callback(AllClasses()[i], userData);
}
