// Managed runtime: the class library image ("mscorlib.dll") and its built-in classes.
#include "Platform/Managed/ManagedCorlib.h"

#include "Platform/Managed/ManagedCollections.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedReflection.h"

namespace
{
// Builds the managed class library image and registers its members. The first call to
// ManagedCorlib creates the classes that the rest depends on, from Object and the primitives to
// the open List and Dictionary definitions, and keeps them in these globals, which the accessor
// functions hand out. ManagedRegisterAllClasses makes sure that this has happened and then runs
// the registrations, among them the static objects at the end for Type, the exceptions, the
// non-generic collections and the date types. The System::Type methods between them answer
// reflection queries by going from the managed type object to its native class.
ManagedCorlibClasses g_Corlib;
// Both definitions stay null until BuildCorlib nears its end, so code that runs during the build
// can't count on them.
ManagedClass* g_ListDefinition;
ManagedClass* g_DictionaryDefinition;

ManagedClass* Make(ManagedImage* image, const char* nameSpace, const char* name, ManagedClass* parent, uint32_t flags,
                   int32_t instanceSize)
{
    return ManagedClassCreate(image, nameSpace, name, parent, flags, instanceSize);
}

// Uses g_Corlib.valueType as the parent, so ValueType must have been created before. The size
// passed in is that of the bare value; the header is added here, so Int32 gets an instance size of
// header + 4. The class is returned unfinished because FinishPrimitive still has to add its field.
ManagedClass* Primitive(ManagedImage* image, const char* name, int32_t size)
{
    ManagedClass* klass = Make(image, "System", name, g_Corlib.valueType,
                               kManagedClassValueType | kManagedClassPrimitive | kManagedClassPointerFree,
                               kManagedObjectHeaderSize + size);
    return klass;
}

// Gives the class a single field of its own type, as .NET primitives have. Its offset equals the
// header size, so the value starts right behind the header of a boxed object. The field is added
// before the class is finished.
void FinishPrimitive(ManagedClass* klass)
{
    ManagedClassAddField(klass, "m_value", klass, kManagedObjectHeaderSize, kManagedFieldPrivate);
    ManagedClassFinish(klass);
}

// Works in two passes: the basic classes are created first, and their fields are added and the
// classes finished afterwards. That way a class can serve as a field type before it is finished
// itself, as each primitive does with its own m_value. A new primitive needs an entry in both
// passes.
void BuildCorlib()
{
    ManagedGCInitialize();
    ManagedImage* image = ManagedImageGetOrCreate(kManagedCorlibImageName);
    // A reference and not a copy: Primitive reads g_Corlib.valueType, so what is assigned through
    // c must be visible there at once.
    ManagedCorlibClasses& c = g_Corlib;
    // Parents are created before their children because each call takes the parent's pointer:
    // Object has none, ValueType derives from Object, and Enum and Void derive from ValueType.
    c.object = Make(image, "System", "Object", nullptr, 0, kManagedObjectHeaderSize);
    c.valueType = Make(image, "System", "ValueType", c.object, kManagedClassAbstract, kManagedObjectHeaderSize);
    c.enumClass = Make(image, "System", "Enum", c.valueType, kManagedClassAbstract, kManagedObjectHeaderSize);
    // Void doesn't go through Primitive, so it gets no m_value field and its instance is the
    // header alone. Its value size is set by hand before the class is finished.
    c.voidClass = Make(image, "System", "Void", c.valueType, kManagedClassValueType | kManagedClassPrimitive,
                       kManagedObjectHeaderSize);
    c.voidClass->m_ValueSize = -1;
    c.boolean = Primitive(image, "Boolean", 1);
    c.charClass = Primitive(image, "Char", 2);
    c.sbyte = Primitive(image, "SByte", 1);
    c.byte = Primitive(image, "Byte", 1);
    c.int16 = Primitive(image, "Int16", 2);
    c.uint16 = Primitive(image, "UInt16", 2);
    c.int32 = Primitive(image, "Int32", 4);
    c.uint32 = Primitive(image, "UInt32", 4);
    c.int64 = Primitive(image, "Int64", 8);
    c.uint64 = Primitive(image, "UInt64", 8);
    c.single = Primitive(image, "Single", 4);
    c.doubleClass = Primitive(image, "Double", 8);
    c.intPtr = Primitive(image, "IntPtr", 8);
    // Primitive marks each class it makes as pointer-free, but an IntPtr can hold an address, so
    // the mark is taken off again before the class is finished.
    c.intPtr->m_Flags &= ~kManagedClassPointerFree;
    // The instance size ends where the characters begin, so it counts none of them; the length of
    // a given string comes on top. m_firstChar, added below at the same offset, marks the start of
    // the text.
    c.string = Make(image, "System", "String", c.object, kManagedClassPointerFree, kManagedStringCharsOffset);
    c.string->m_TypeAttributes |= kManagedTypeAttributeSealed;
    c.array = Make(image, "System", "Array", c.object, kManagedClassAbstract, kManagedArrayDataOffset);
    // Placeholders for type arguments, with no parent and a size of 0. T serves as the element of
    // List and also as the key of Dictionary, while TValue is used by Dictionary alone.
    c.genericParameter0 = Make(image, "", "T", nullptr, kManagedClassGenericParameter | kManagedClassInterface, 0);
    c.genericParameter1 = Make(image, "", "TValue", nullptr, kManagedClassGenericParameter | kManagedClassInterface, 0);

    for (ManagedClass* klass : {c.object, c.valueType, c.enumClass, c.voidClass})
        ManagedClassFinish(klass);
    // The primitives are finished after their parent ValueType and before String, whose two fields
    // are an Int32 and a Char.
    for (ManagedClass* klass : {c.boolean, c.charClass, c.sbyte, c.byte, c.int16, c.uint16, c.int32, c.uint32, c.int64,
                                c.uint64, c.single, c.doubleClass, c.intPtr})
        FinishPrimitive(klass);
    ManagedClassAddField(c.string, "m_stringLength", c.int32, kManagedObjectHeaderSize, kManagedFieldPrivate);
    ManagedClassAddField(c.string, "m_firstChar", c.charClass, kManagedStringCharsOffset, kManagedFieldPrivate);
    for (ManagedClass* klass : {c.string, c.array, c.genericParameter0, c.genericParameter1})
        ManagedClassFinish(klass);

    // The open definitions describe the layout with the parameters in place.
    ManagedClass* itemsOfT = ManagedArrayClass(c.genericParameter0, 1);
    // The size is taken from List<int32_t> but fits other element types too, since the elements
    // live in a separate array and the object holds just a reference and two 32-bit numbers.
    g_ListDefinition = Make(image, "System.Collections.Generic", "List`1", c.object, kManagedClassGeneric,
                            static_cast<int32_t>(sizeof(System::Collections::Generic::List<int32_t>)));
    g_ListDefinition->m_GenericArguments.push_back(c.genericParameter0);
    ManagedClassAddStaticField(g_ListDefinition, "_emptyArray", itemsOfT, nullptr, kManagedFieldPrivate | kManagedFieldInitOnly);
    // These offsets are written by hand and must agree with the C++ List. The reference takes 8
    // bytes, which puts _size at header + 8 and _version at header + 12. If the members were
    // reordered there and not here, a field looked up by name would give the wrong memory.
    ManagedClassAddField(g_ListDefinition, "_items", itemsOfT, kManagedObjectHeaderSize, kManagedFieldPrivate);
    ManagedClassAddField(g_ListDefinition, "_size", c.int32, kManagedObjectHeaderSize + 8, kManagedFieldPrivate);
    ManagedClassAddField(g_ListDefinition, "_version", c.int32, kManagedObjectHeaderSize + 12, kManagedFieldPrivate);
    ManagedClassFinish(g_ListDefinition);

    // Unlike List, this definition gets a size and its arguments but no fields. The order of the
    // two arguments counts: the key comes first, then the value.
    g_DictionaryDefinition = Make(image, "System.Collections.Generic", "Dictionary`2", c.object, kManagedClassGeneric,
                                  static_cast<int32_t>(sizeof(System::Collections::Generic::Dictionary<int32_t, int32_t>)));
    g_DictionaryDefinition->m_GenericArguments.push_back(c.genericParameter0);
    g_DictionaryDefinition->m_GenericArguments.push_back(c.genericParameter1);
    ManagedClassFinish(g_DictionaryDefinition);
}
}

const ManagedCorlibClasses& ManagedCorlib()
{
    static bool s_Built = false;
    if (!s_Built)
    {
        // Set before the build and not after it, so that a call to ManagedCorlib made while the
        // build is running returns the partly filled table instead of starting a second build
        // without end. During the build, callers can therefore see members that are still null.
        s_Built = true;
        BuildCorlib();
    }
    return g_Corlib;
}

ManagedClass* ManagedCorlibListDefinition()
{
    // Called for its side effect: it makes sure the build has run, so this accessor can be the
    // first thing anyone calls.
    ManagedCorlib();
    return g_ListDefinition;
}

ManagedClass* ManagedCorlibDictionaryDefinition()
{
    ManagedCorlib();
    return g_DictionaryDefinition;
}

// One function for each group of classes that register themselves from a file of their own. A new
// group needs a declaration here and a call in ManagedRegisterAllClasses, or the linker may drop
// its file from a static library along with its registrations.
void ManagedLinkEngineClasses();
void ManagedLinkCoroutineClasses();
void ManagedLinkDelegateClasses();
void ManagedLinkEncodingClasses();

void ManagedRegisterAllClasses()
{
    // Registrations in a static library are linked only when their file is referenced.
    ManagedLinkEngineClasses();
    ManagedLinkCoroutineClasses();
    ManagedLinkDelegateClasses();
    ManagedLinkEncodingClasses();
    // Runs before the registrations so that the image, Object and the primitives exist when those
    // name them as parents or field types. The registrations further down in this file need no
    // link function, because a call to this function already pulls the file in.
    ManagedCorlib();
    ManagedClassRegistrationBase::RunAll();
}

// Each byte is XORed in first and the result then multiplied, with the product wrapping at 32
// bits. Empty input returns the start value 2166136261, and the single byte "a" gives 0xE40C292C.
// The raw bytes count, so two values hash alike for certain only if their memory is identical,
// including any padding.
uint32_t ManagedHashBytes(const void* data, size_t size)
{
    // FNV-1a.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// Reflection type objects live as long as their class, held by a strong handle.
ManagedObject* ManagedClassGetSystemType(ManagedClass* klass)
{
    if (!klass)
        return nullptr;
    // Handing out the stored object gives a class one type object for good, so types can be
    // compared by reference. A new one is made only if the handle yields no target.
    if (ManagedObject* existing = ManagedGCHandleGetTarget(klass->m_SystemType))
        return existing;
    // When the allocation yields null, no handle is stored, so a later call tries again.
    System::Type* type = static_cast<System::Type*>(ManagedObjectNew(ManagedClassOf<System::Type>()));
    if (!type)
        return nullptr;
    type->m_NativeClass = klass;
    klass->m_SystemType = ManagedGCHandleNew(type, false);
    return type;
}

// Goes the opposite way from ManagedClassGetSystemType. The class must match System::Type exactly;
// null, any other object and even an instance of a derived class give null, which keeps the cast
// below valid.
ManagedClass* ManagedClassFromSystemType(const ManagedObject* systemType)
{
    if (!systemType || systemType->m_Class != ManagedClassOf<System::Type>())
        return nullptr;
    return static_cast<const System::Type*>(systemType)->m_NativeClass;
}

Ref<ManagedString> System::Type::get_FullName()
{
    EngineString name = ManagedClassGetFullName(m_NativeClass);
    return ManagedStringNewReplacing(name.data(), name.size());
}

// The base of Int32 is ValueType, the base of that is Object, and Object gives null because it has
// no parent. A type without a native class gives null as well, since ManagedClassGetSystemType
// passes null through.
Ref<System::Type> System::Type::get_BaseType()
{
    return static_cast<System::Type*>(ManagedClassGetSystemType(m_NativeClass ? m_NativeClass->m_Parent : nullptr));
}

Ref<System::Array<Ref<ManagedObject>>> System::Type::GetCustomAttributes(Ref<Type> attributeType, bool inherit)
{
    // The lines below dereference attributeType, so they rely on this raise not returning. The
    // message goes in as an argument to "%s", so a percent sign in it would not be read as a
    // format.
    if (!attributeType)
        ManagedRaiseFormat("System", "ArgumentNullException", "%s", "Value cannot be null.\nParameter name: attributeType");
    dynamic_array<ManagedObject*> found(MemoryLabel::TempAlloc);
    ManagedClassGetCustomAttributes(m_NativeClass, attributeType->m_NativeClass, inherit, found);
    // The matches are gathered first because the managed array needs its length when it is
    // created. With no match the caller gets an array of length 0, which IsDefined relies on.
    Ref<Array<Ref<ManagedObject>>> result = Array<Ref<ManagedObject>>::New(int64_t(found.size()));
    for (uint64_t i = 0; i < found.size(); ++i)
        (*result)[int64_t(i)] = found[i];
    return result;
}

// Builds the whole attribute array just to look at its length, so it costs as much as
// GetCustomAttributes and raises the same exception when attributeType is null.
bool System::Type::IsDefined(Ref<Type> attributeType, bool inherit) { return GetCustomAttributes(attributeType, inherit)->get_Length() > 0; }

// The unnamed third parameter is accepted to keep the signature but ignored. A null name raises,
// while a null target is passed on as it is.
Ref<ManagedObject> System::Type::InvokeMember(Ref<String> name, Reflection::BindingFlags flags, Ref<Object>, Ref<Object> target,
                                              Ref<Array<Ref<Object>>> arguments)
{
    if (!name)
        ManagedRaiseFormat("System", "ArgumentNullException", "%s", "Value cannot be null.\nParameter name: name");
    // The converted name is a temporary that lives until this statement ends, so its c_str pointer
    // is good for the duration of the call and no longer.
    return ManagedInvokeMember(m_NativeClass, ManagedStringToCpp(name.Get()).c_str(), static_cast<int32_t>(flags), target.Get(),
                               arguments.Get());
}

namespace
{
using namespace System;

// Type is pasted into the variable's name, so NullReferenceException gives
// s_NullReferenceExceptionRegistration. A qualified name with :: can't be pasted, which is why the
// exceptions from nested namespaces are written out below. The semicolon is part of the macro, so
// its uses have none.
#define VELTO_CORLIB_EXCEPTION(Type, Parent, nameSpace, name) \
    ManagedClassRegistration<Type, Parent> s_##Type##Registration(kManagedCorlibImageName, nameSpace, name, nullptr);

// The strings are the names under which the methods are found at run time, so they must keep their
// exact spelling even if the C++ side is renamed.
ManagedClassRegistration<System::Type> s_TypeRegistration(kManagedCorlibImageName, "System", "Type", [](ManagedClassBuilder<System::Type>& c) {
    c.Method("get_FullName", &System::Type::get_FullName)
        .Method("get_BaseType", &System::Type::get_BaseType)
        .Method("GetCustomAttributes", &System::Type::GetCustomAttributes)
        .Method("IsDefined", &System::Type::IsDefined)
        .Method("InvokeMember", &System::Type::InvokeMember);
});
ManagedEnumRegistration<Reflection::BindingFlags> s_BindingFlagsRegistration(kManagedCorlibImageName, "System.Reflection",
                                                                             "BindingFlags");
// The field names differ from the C++ members: m_Message, for example, is visible to reflection as
// _message. The exception classes below pass a null builder, since they add no members to what
// they take over from here.
ManagedClassRegistration<Exception> s_ExceptionRegistration(kManagedCorlibImageName, "System", "Exception", [](ManagedClassBuilder<Exception>& c) {
    c.Serializable()
        .Field("_message", &Exception::m_Message, kManagedFieldPrivate)
        .Field("_stackTrace", &Exception::m_StackTrace, kManagedFieldPrivate)
        .Field("_innerException", &Exception::m_InnerException, kManagedFieldPrivate)
        .Field("_HResult", &Exception::m_HResult, kManagedFieldPrivate)
        .Method("get_Message", &Exception::get_Message)
        .Method("get_StackTrace", &Exception::get_StackTrace)
        .Method("get_InnerException", &Exception::get_InnerException)
        .Method("get_HResult", &Exception::get_HResult);
});
// The second argument is the parent and decides which handlers match: an ArgumentNullException is
// also an ArgumentException, a SystemException and an Exception. Parents stand above their
// children, and static objects in one file are constructed from top to bottom.
VELTO_CORLIB_EXCEPTION(SystemException, Exception, "System", "SystemException")
VELTO_CORLIB_EXCEPTION(NullReferenceException, SystemException, "System", "NullReferenceException")
VELTO_CORLIB_EXCEPTION(IndexOutOfRangeException, SystemException, "System", "IndexOutOfRangeException")
VELTO_CORLIB_EXCEPTION(ArgumentException, SystemException, "System", "ArgumentException")
VELTO_CORLIB_EXCEPTION(ArgumentNullException, ArgumentException, "System", "ArgumentNullException")
VELTO_CORLIB_EXCEPTION(ArgumentOutOfRangeException, ArgumentException, "System", "ArgumentOutOfRangeException")
VELTO_CORLIB_EXCEPTION(InvalidOperationException, SystemException, "System", "InvalidOperationException")
VELTO_CORLIB_EXCEPTION(InvalidCastException, SystemException, "System", "InvalidCastException")
VELTO_CORLIB_EXCEPTION(NotSupportedException, SystemException, "System", "NotSupportedException")
VELTO_CORLIB_EXCEPTION(ArithmeticException, SystemException, "System", "ArithmeticException")
VELTO_CORLIB_EXCEPTION(OverflowException, ArithmeticException, "System", "OverflowException")
VELTO_CORLIB_EXCEPTION(OutOfMemoryException, SystemException, "System", "OutOfMemoryException")
VELTO_CORLIB_EXCEPTION(MissingMethodException, SystemException, "System", "MissingMethodException")
VELTO_CORLIB_EXCEPTION(FormatException, SystemException, "System", "FormatException")
ManagedClassRegistration<Reflection::TargetException, SystemException> s_TargetExceptionRegistration(
    kManagedCorlibImageName, "System.Reflection", "TargetException", nullptr);
ManagedClassRegistration<Security::SecurityException, SystemException> s_SecurityExceptionRegistration(
    kManagedCorlibImageName, "System.Security", "SecurityException", nullptr);
ManagedClassRegistration<Collections::Generic::KeyNotFoundException, SystemException> s_KeyNotFoundRegistration(
    kManagedCorlibImageName, "System.Collections.Generic", "KeyNotFoundException", nullptr);
// Registered as abstract, so it serves as a base for concrete attributes such as
// ObsoleteAttribute.
ManagedClassRegistration<Attribute> s_AttributeRegistration(kManagedCorlibImageName, "System", "Attribute", nullptr,
                                                            kManagedClassAbstract);
ManagedClassRegistration<ObsoleteAttribute, Attribute> s_ObsoleteAttributeRegistration(
    kManagedCorlibImageName, "System", "ObsoleteAttribute", [](ManagedClassBuilder<ObsoleteAttribute>& c) {
        c.Field("_message", &ObsoleteAttribute::m_Message, kManagedFieldPrivate).Method("get_Message", &ObsoleteAttribute::get_Message);
    });
// An interface has no C++ body to point to, so each method is described by a signature given as a
// template argument, plus its name.
ManagedInterfaceRegistration<Collections::IEnumerator> s_IEnumeratorRegistration(
    kManagedCorlibImageName, "System.Collections", "IEnumerator", [](ManagedClassBuilder<Collections::IEnumerator>& c) {
        c.AbstractMethod<bool()>("MoveNext").AbstractMethod<Ref<ManagedObject>()>("get_Current").AbstractMethod<void()>("Reset");
    });
ManagedInterfaceRegistration<IDisposable> s_IDisposableRegistration(kManagedCorlibImageName, "System", "IDisposable",
                                                                    [](ManagedClassBuilder<IDisposable>& c) {
                                                                        c.AbstractMethod<void()>("Dispose");
                                                                    });
ManagedInterfaceRegistration<Collections::IList> s_IListRegistration(
    kManagedCorlibImageName, "System.Collections", "IList", [](ManagedClassBuilder<Collections::IList>& c) {
        c.AbstractMethod<int32_t()>("get_Count")
            .AbstractMethod<Ref<ManagedObject>(int32_t)>("get_Item")
            .AbstractMethod<void(int32_t, Ref<ManagedObject>)>("set_Item")
            .AbstractMethod<int32_t(Ref<ManagedObject>)>("Add")
            .AbstractMethod<bool(Ref<ManagedObject>)>("Contains")
            .AbstractMethod<void()>("Clear");
    });
// Differs from the generic Dictionary in places: Remove returns nothing instead of telling whether
// the key was there, and the key test is called Contains, not ContainsKey.
ManagedInterfaceRegistration<Collections::IDictionary> s_IDictionaryRegistration(
    kManagedCorlibImageName, "System.Collections", "IDictionary", [](ManagedClassBuilder<Collections::IDictionary>& c) {
        c.AbstractMethod<int32_t()>("get_Count")
            .AbstractMethod<Ref<ManagedObject>(Ref<ManagedObject>)>("get_Item")
            .AbstractMethod<void(Ref<ManagedObject>, Ref<ManagedObject>)>("set_Item")
            .AbstractMethod<void(Ref<ManagedObject>, Ref<ManagedObject>)>("Add")
            .AbstractMethod<bool(Ref<ManagedObject>)>("Contains")
            .AbstractMethod<void(Ref<ManagedObject>)>("Remove")
            .AbstractMethod<void()>("Clear");
    });
// Covers the six IList methods under the same names. A method added to the interface needs a
// matching VirtualMethod here, and its signature has to agree: Add, for instance, returns an
// int32.
ManagedClassRegistration<Collections::ArrayList> s_ArrayListRegistration(
    kManagedCorlibImageName, "System.Collections", "ArrayList", [](ManagedClassBuilder<Collections::ArrayList>& c) {
        c.Implements<Collections::IList>()
            .Field("_items", &Collections::ArrayList::_items, kManagedFieldPrivate)
            .Field("_size", &Collections::ArrayList::_size, kManagedFieldPrivate)
            .Field("_version", &Collections::ArrayList::_version, kManagedFieldPrivate)
            .VirtualMethod("get_Count", &Collections::ArrayList::get_Count)
            .VirtualMethod("get_Item", &Collections::ArrayList::get_Item)
            .VirtualMethod("set_Item", &Collections::ArrayList::set_Item)
            .VirtualMethod("Add", &Collections::ArrayList::Add)
            .VirtualMethod("Contains", &Collections::ArrayList::Contains)
            .VirtualMethod("Clear", &Collections::ArrayList::Clear);
    });
// Plays the same part for IDictionary, with all seven of its methods. Keys and values go in and
// out as objects, and the one registered field is _table.
ManagedClassRegistration<Collections::Hashtable> s_HashtableRegistration(
    kManagedCorlibImageName, "System.Collections", "Hashtable", [](ManagedClassBuilder<Collections::Hashtable>& c) {
        c.Implements<Collections::IDictionary>()
            .Field("_table", &Collections::Hashtable::_table, kManagedFieldPrivate)
            .VirtualMethod("get_Count", &Collections::Hashtable::get_Count)
            .VirtualMethod("get_Item", &Collections::Hashtable::get_Item)
            .VirtualMethod("set_Item", &Collections::Hashtable::set_Item)
            .VirtualMethod("Add", &Collections::Hashtable::Add)
            .VirtualMethod("Contains", &Collections::Hashtable::Contains)
            .VirtualMethod("Remove", &Collections::Hashtable::Remove)
            .VirtualMethod("Clear", &Collections::Hashtable::Clear);
    });
// The single registered field, _dateData, is all the state that reflection sees, although both
// ticks and kind can be read. op_Subtraction is the name .NET gives to the minus operator, so it
// must be spelled this way to be found.
ManagedValueTypeRegistration<DateTime> s_DateTimeRegistration(kManagedCorlibImageName, "System", "DateTime",
                                                               [](ManagedClassBuilder<DateTime>& c) {
                                                                   c.Field("_dateData", &DateTime::_dateData, kManagedFieldPrivate)
                                                                       .Method("get_Ticks", &DateTime::get_Ticks)
                                                                       .Method("get_Kind", &DateTime::get_Kind)
                                                                       .Method("get_Now", &DateTime::get_Now)
                                                                       .Method("get_UtcNow", &DateTime::get_UtcNow)
                                                                       .Method("ToUniversalTime", &DateTime::ToUniversalTime)
                                                                       .Method("ToLocalTime", &DateTime::ToLocalTime)
                                                                       .Method("AddTicks", &DateTime::AddTicks)
                                                                       .Method("op_Subtraction", &DateTime::op_Subtraction);
                                                               });
ManagedEnumRegistration<DateTimeKind> s_DateTimeKindRegistration(kManagedCorlibImageName, "System", "DateTimeKind");
// Like DateTime, a value type with one private field; get_TotalMilliseconds is offered as a method
// and has no field of its own.
ManagedValueTypeRegistration<TimeSpan> s_TimeSpanRegistration(kManagedCorlibImageName, "System", "TimeSpan",
                                                               [](ManagedClassBuilder<TimeSpan>& c) {
                                                                   c.Field("_ticks", &TimeSpan::_ticks, kManagedFieldPrivate)
                                                                       .Method("get_Ticks", &TimeSpan::get_Ticks)
                                                                       .Method("get_TotalMilliseconds", &TimeSpan::get_TotalMilliseconds);
                                                               });
#undef VELTO_CORLIB_EXCEPTION
}
