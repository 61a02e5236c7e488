// Managed runtime: registration of script classes written in C++ (fields, methods, invokers).
#pragma once

#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Platform/Managed/ManagedCorlibClasses.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedInvoke.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedObjects.h"
#include "Platform/Managed/ManagedRef.h"

class ManagedClassRegistrationBase;

// The class registered for a C++ type.
template<typename T>
struct ManagedClassSlot
{
    static inline ManagedClass* s_Class = nullptr;
    static inline ManagedClassRegistrationBase* s_Registration = nullptr;
};

// Reports a C++ type that was used as a managed type without being registered.
ManagedClass* ManagedReportUnregisteredType(const char* typeName);
// The end of the last instance field of the class and its parents (a derived class's fields
// may sit in the parent's tail padding); the header's end for none.
int32_t ManagedClassGetFieldsEnd(const ManagedClass* klass);
// Reports a field registered before the end of the fields already registered.
void ManagedReportMisplacedField(const ManagedClass* klass, const char* name, int32_t offset, int32_t expectedAtLeast);

// Primitive and built-in types; every other type is a registered class.
template<typename T>
struct ManagedBuiltinClass
{
    static ManagedClass* Get() { return ManagedReportUnregisteredType(typeid(T).name()); }
};
#define VELTO_MANAGED_BUILTIN(CppType, member)                     \
    template<>                                                     \
    struct ManagedBuiltinClass<CppType>                            \
    {                                                              \
        static ManagedClass* Get() { return ManagedCorlib().member; } \
    };
VELTO_MANAGED_BUILTIN(void, voidClass)
VELTO_MANAGED_BUILTIN(bool, boolean)
VELTO_MANAGED_BUILTIN(char16_t, charClass)
VELTO_MANAGED_BUILTIN(int8_t, sbyte)
VELTO_MANAGED_BUILTIN(uint8_t, byte)
VELTO_MANAGED_BUILTIN(int16_t, int16)
VELTO_MANAGED_BUILTIN(uint16_t, uint16)
VELTO_MANAGED_BUILTIN(int32_t, int32)
VELTO_MANAGED_BUILTIN(uint32_t, uint32)
VELTO_MANAGED_BUILTIN(int64_t, int64)
VELTO_MANAGED_BUILTIN(uint64_t, uint64)
VELTO_MANAGED_BUILTIN(float, single)
VELTO_MANAGED_BUILTIN(double, doubleClass)
VELTO_MANAGED_BUILTIN(void*, intPtr)
VELTO_MANAGED_BUILTIN(ManagedObject, object)
VELTO_MANAGED_BUILTIN(ManagedString, string)
VELTO_MANAGED_BUILTIN(ManagedArray, array)
#undef VELTO_MANAGED_BUILTIN

// The managed class of a C++ type: its registration, its own ManagedClassStatic (generic
// instances and arrays), or a built-in class.
template<typename T>
ManagedClass* ManagedClassOf();

// The managed class of a C++ value as it is stored in a field or passed: Ref<T> and T* of a
// managed object give T's class.
template<typename T>
ManagedClass* ManagedClassOfValue()
{
    typedef std::remove_cv_t<T> U;
    // A reference type may declare the class that signatures show instead of its target's
    // (a coroutine is declared as returning IEnumerator).
    if constexpr (requires { U::ManagedDeclaredClassStatic(); })
        return U::ManagedDeclaredClassStatic();
    else if constexpr (IsManagedRef<U>::value)
        return ManagedClassOf<typename U::element_type>();
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<ManagedObject, std::remove_pointer_t<U>>)
        return ManagedClassOf<std::remove_cv_t<std::remove_pointer_t<U>>>();
    else if constexpr (std::is_pointer_v<U>)
        return ManagedCorlib().intPtr;  // native pointers are stored as IntPtr
    else
        return ManagedClassOf<U>();
}

// One registration of a class, run once, on first use or when the runtime starts.
class ManagedClassRegistrationBase
{
public:
    ManagedClassRegistrationBase(const char* imageName, const char* nameSpace, const char* name, uint32_t flags);
    ManagedClassRegistrationBase(const ManagedClassRegistrationBase&) = delete;
    ManagedClassRegistrationBase& operator=(const ManagedClassRegistrationBase&) = delete;

    ManagedClass* Run();
    static void RunAll();

protected:
    virtual ~ManagedClassRegistrationBase() {}
    // Create makes the class shell (a class may refer to itself while it is filled).
    virtual ManagedClass* Create() = 0;
    virtual void Fill(ManagedClass* klass) = 0;
    // False for registrations that only add to a class published elsewhere.
    virtual bool Publishes() const { return true; }

    const char* m_ImageName;
    const char* m_Namespace;
    const char* m_Name;
    uint32_t m_Flags;

private:
    ManagedClassRegistrationBase* m_Next;
    ManagedClass* m_Class;
};

template<typename T>
ManagedClass* ManagedClassOf()
{
    typedef std::remove_cv_t<T> U;
    if (ManagedClass* klass = ManagedClassSlot<U>::s_Class)
        return klass;
    if (ManagedClassSlot<U>::s_Registration)
        return ManagedClassSlot<U>::s_Registration->Run();
    if constexpr (requires { U::ManagedClassStatic(); })
        return U::ManagedClassStatic();
    else
        return ManagedBuiltinClass<U>::Get();
}

// Signature of a native function: its class (void for free functions), result and parameters.
template<typename Fn>
struct ManagedFunctionTraits;
template<typename R, typename... A>
struct ManagedFunctionTraits<R (*)(A...)>
{
    typedef void Class;
    typedef R Result;
    static constexpr bool kIsMember = false;
    static constexpr int kArity = sizeof...(A);
    template<size_t I>
    using Arg = std::tuple_element_t<I, std::tuple<A...>>;
};
template<typename C, typename R, typename... A>
struct ManagedFunctionTraits<R (C::*)(A...)>
{
    typedef C Class;
    typedef R Result;
    static constexpr bool kIsMember = true;
    static constexpr int kArity = sizeof...(A);
    template<size_t I>
    using Arg = std::tuple_element_t<I, std::tuple<A...>>;
};
template<typename C, typename R, typename... A>
struct ManagedFunctionTraits<R (C::*)(A...) const> : ManagedFunctionTraits<R (C::*)(A...)>
{
};
template<typename R, typename... A>
struct ManagedFunctionTraits<R(A...)> : ManagedFunctionTraits<R (*)(A...)>
{
};

// One argument from its pointer: a by-reference parameter binds to the caller's cell, a
// reference type is the pointer itself, any other value is read from the cell.
template<typename A>
decltype(auto) ManagedArgument(void* pointer)
{
    typedef std::remove_cvref_t<A> D;
    // Values are read through the pointer, so a missing one is refused, not dereferenced.
    if constexpr (!(kIsManagedReference<D> && !std::is_lvalue_reference_v<A>))
        if (!pointer)
            ManagedRaiseNullReference("A value argument was passed as a null pointer");
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
        return *static_cast<D*>(pointer);
    else if constexpr (IsManagedRef<D>::value)
        return D(static_cast<typename D::element_type*>(static_cast<ManagedObject*>(pointer)));
    else if constexpr (kIsManagedReference<D>)
        return static_cast<D>(static_cast<ManagedObject*>(pointer));
    else
        return static_cast<const D&>(*static_cast<D*>(pointer));
}

template<typename R>
ManagedObject* ManagedWrapResult(const R& result)
{
    if constexpr (kIsManagedReference<R>)
        return ManagedReferenceToObject(result);
    else if constexpr (std::is_same_v<R, bool>)
        return ManagedBoxBooleanResult(result);
    else
        return ManagedBox(ManagedClassOfValue<R>(), &result);
}

template<typename Fn, size_t... I>
ManagedObject* ManagedCallNative(const ManagedMethod* method, ManagedObject* self, void** args, std::index_sequence<I...>)
{
    typedef ManagedFunctionTraits<Fn> Traits;
    typedef typename Traits::Result R;
    Fn fn;
    memcpy(static_cast<void*>(&fn), method->m_Native, sizeof(Fn));
    (void)args;
    if constexpr (Traits::kIsMember)
    {
        // Value-type methods run on the boxed value's payload.
        char* target = reinterpret_cast<char*>(self);
        if (method->m_Class->m_Flags & kManagedClassValueType)
            target += kManagedObjectHeaderSize;
        auto* object = reinterpret_cast<typename Traits::Class*>(target);
        if constexpr (std::is_void_v<R>)
        {
            (object->*fn)(ManagedArgument<typename Traits::template Arg<I>>(args[I])...);
            return nullptr;
        }
        else
            return ManagedWrapResult<std::remove_cvref_t<R>>((object->*fn)(ManagedArgument<typename Traits::template Arg<I>>(args[I])...));
    }
    else
    {
        (void)self;
        if constexpr (std::is_void_v<R>)
        {
            fn(ManagedArgument<typename Traits::template Arg<I>>(args[I])...);
            return nullptr;
        }
        else
            return ManagedWrapResult<std::remove_cvref_t<R>>(fn(ManagedArgument<typename Traits::template Arg<I>>(args[I])...));
    }
}

template<typename Fn>
ManagedObject* ManagedInvokeNative(const ManagedMethod* method, ManagedObject* self, void** args)
{
    return ManagedCallNative<Fn>(method, self, args, std::make_index_sequence<ManagedFunctionTraits<Fn>::kArity>());
}

// The direct call of a parameterless void instance method of a reference type.
template<typename Fn>
void ManagedCallNativeDirect(const ManagedMethod* method, ManagedObject* self)
{
    Fn fn;
    memcpy(static_cast<void*>(&fn), method->m_Native, sizeof(Fn));
    (reinterpret_cast<typename ManagedFunctionTraits<Fn>::Class*>(self)->*fn)();
}

// The function a non-virtual member pointer names and its receiver adjustment, read as the
// Itanium C++ ABI lays the pointer out on x86-64 (where the low bit of the word marks a virtual).
template<typename Fn>
bool ManagedReadMemberFunction(const Fn& fn, void (**function)(void*), ptrdiff_t* adjust)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    struct Layout
    {
        uintptr_t pointer;
        ptrdiff_t adjust;
    };
    if constexpr (sizeof(Fn) == sizeof(Layout))
    {
        Layout layout;
        memcpy(static_cast<void*>(&layout), static_cast<const void*>(&fn), sizeof(Layout));
        if (layout.pointer == 0 || (layout.pointer & 1))
            return false;
        *function = reinterpret_cast<void (*)(void*)>(layout.pointer);
        *adjust = layout.adjust;
        return true;
    }
#endif
    (void)fn;
    (void)function;
    (void)adjust;
    return false;
}

template<typename Fn>
constexpr bool kManagedHasDirectCall = ManagedFunctionTraits<Fn>::kIsMember && ManagedFunctionTraits<Fn>::kArity == 0 &&
                                       std::is_void_v<typename ManagedFunctionTraits<Fn>::Result>;

// A native method whose result is a value type (what ManagedWrapResult would box).
template<typename Fn>
constexpr bool kManagedHasValueResult = !std::is_void_v<typename ManagedFunctionTraits<Fn>::Result> &&
                                        !kIsManagedReference<std::remove_cvref_t<typename ManagedFunctionTraits<Fn>::Result>>;

// ManagedCallNative for such a method, the result copied out instead of boxed.
template<typename Fn, size_t... I>
void ManagedCallNativeValue(const ManagedMethod* method, ManagedObject* self, void** args, void* out, size_t size,
                            std::index_sequence<I...>)
{
    typedef ManagedFunctionTraits<Fn> Traits;
    typedef std::remove_cvref_t<typename Traits::Result> R;
    Fn fn;
    memcpy(static_cast<void*>(&fn), method->m_Native, sizeof(Fn));
    (void)args;
    const R result = [&]() -> R {
        if constexpr (Traits::kIsMember)
        {
            char* target = reinterpret_cast<char*>(self);
            if (method->m_Class->m_Flags & kManagedClassValueType)
                target += kManagedObjectHeaderSize;
            auto* object = reinterpret_cast<typename Traits::Class*>(target);
            return (object->*fn)(ManagedArgument<typename Traits::template Arg<I>>(args[I])...);
        }
        else
        {
            (void)self;
            return fn(ManagedArgument<typename Traits::template Arg<I>>(args[I])...);
        }
    }();
    memcpy(out, static_cast<const void*>(&result), size < sizeof(R) ? size : sizeof(R));
}

template<typename Fn>
void ManagedInvokeNativeValue(const ManagedMethod* method, ManagedObject* self, void** args, void* out, size_t size)
{
    ManagedCallNativeValue<Fn>(method, self, args, out, size, std::make_index_sequence<ManagedFunctionTraits<Fn>::kArity>());
}

// Runs T's C++ default constructor on an allocated object, keeping the header.
template<typename T>
void ManagedConstructInPlace(ManagedObject* object)
{
    ManagedClass* klass = object->m_Class;
    uintptr_t monitor = object->m_Monitor;
    new (static_cast<void*>(object)) T;
    object->m_Class = klass;
    object->m_Monitor = monitor;
}

template<typename T>
ManagedObject* ManagedInvokeConstructor(const ManagedMethod*, ManagedObject* self, void**)
{
    ManagedConstructInPlace<T>(self);
    return nullptr;
}

template<typename Fn, size_t... I>
void ManagedParameterClasses(ManagedClass** out, std::index_sequence<I...>)
{
    ((out[I] = ManagedClassOfValue<std::remove_cvref_t<typename ManagedFunctionTraits<Fn>::template Arg<I>>>()), ...);
}

// Describes one class: its fields in declaration order, methods, interfaces and attributes.
// An attribute applies to the field or method added last, or to the class before any.
template<typename T>
class ManagedClassBuilder
{
public:
    ManagedClassBuilder(ManagedClass* klass, int32_t offsetBias)
        : m_Class(klass), m_OffsetBias(offsetBias), m_LastAttributes(&klass->m_Attributes),
          m_FieldEnd(ManagedClassGetFieldsEnd(klass->m_Parent))
    {
        if (offsetBias)
            m_FieldEnd = offsetBias;
    }

    ManagedClass* Class() const { return m_Class; }

    template<typename F, typename C>
    ManagedClassBuilder& Field(const char* name, F C::*member, uint32_t flags = kManagedFieldPublic)
    {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "field of another class");
        // The runtime copies, zeroes and scans fields bytewise: engine strings, containers and
        // other owning C++ types cannot be managed fields.
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a managed field is a number, an enum, a Ref<T>, a pointer or a registered value type");
        static_assert(!std::is_same_v<F, char> && !std::is_same_v<F, long double>, "no managed type for this field");
        F T::*own = member;
        ptrdiff_t offset;
        static_assert(sizeof(own) == sizeof(offset), "data member pointers are offsets");
        memcpy(&offset, &own, sizeof(offset));
        int32_t fieldOffset = static_cast<int32_t>(offset) + m_OffsetBias;
        CheckFieldPlacement(name, fieldOffset, static_cast<int32_t>(sizeof(F)));
        ManagedField* field = ManagedClassAddField(m_Class, name, ManagedClassOfValue<F>(), fieldOffset, flags);
        m_LastAttributes = field ? &field->m_Attributes : nullptr;
        return *this;
    }

    // A function run from the finaliser queue (main thread) once an instance is unreachable:
    //   c.Finalizer<&Coroutine::Finalize>();
    template<auto Function>
    ManagedClassBuilder& Finalizer()
    {
        m_Class->m_Finalizer = [](ManagedObject* object) {
            if constexpr (std::is_member_function_pointer_v<decltype(Function)>)
                (static_cast<T*>(object)->*Function)();
            else
                Function(static_cast<T*>(object));
        };
        return *this;
    }

    template<typename F>
    ManagedClassBuilder& StaticField(const char* name, F* address, uint32_t flags = kManagedFieldPublic)
    {
        ManagedField* field = ManagedClassAddStaticField(m_Class, name, ManagedClassOfValue<F>(), address, flags);
        m_LastAttributes = field ? &field->m_Attributes : nullptr;
        return *this;
    }

    template<typename Fn>
    ManagedClassBuilder& Method(const char* name, Fn function, uint32_t flags = 0)
    {
        typedef ManagedFunctionTraits<Fn> Traits;
        if constexpr (Traits::kIsMember)
            static_assert(std::is_base_of_v<typename Traits::Class, T> || std::is_same_v<typename Traits::Class, T>,
                          "method of another class");
        else
            flags |= kManagedMethodStatic;
        ManagedClass* parameters[Traits::kArity + 1];
        ManagedParameterClasses<Fn>(parameters, std::make_index_sequence<Traits::kArity>());
        ManagedMethod* method = ManagedClassAddMethod(m_Class, name, ManagedClassOfValue<std::remove_cvref_t<typename Traits::Result>>(),
                                                      parameters, Traits::kArity, flags, &ManagedInvokeNative<Fn>,
                                                      &function, sizeof(Fn));
        if constexpr (kManagedHasValueResult<Fn>)
            if (method)
                method->m_ValueInvoker = &ManagedInvokeNativeValue<Fn>;
        if constexpr (kManagedHasDirectCall<Fn>)
            if constexpr (std::is_base_of_v<ManagedObject, typename Traits::Class>)
                if (method)
                {
                    method->m_DirectCall = &ManagedCallNativeDirect<Fn>;
                    ManagedReadMemberFunction(function, &method->m_DirectFunction, &method->m_DirectAdjust);
                }
        m_LastAttributes = method ? &method->m_Attributes : nullptr;
        return *this;
    }

    template<typename Fn>
    ManagedClassBuilder& VirtualMethod(const char* name, Fn function)
    {
        return Method(name, function, kManagedMethodVirtual);
    }

    // A method without a body (interfaces, abstract classes), given by its signature, e.g. bool().
    template<typename Signature>
    ManagedClassBuilder& AbstractMethod(const char* name)
    {
        typedef ManagedFunctionTraits<Signature> Traits;
        ManagedClass* parameters[Traits::kArity + 1];
        ManagedParameterClasses<Signature>(parameters, std::make_index_sequence<Traits::kArity>());
        ManagedMethod* method = ManagedClassAddMethod(m_Class, name, ManagedClassOfValue<std::remove_cvref_t<typename Traits::Result>>(),
                                                      parameters, Traits::kArity,
                                                      kManagedMethodVirtual | kManagedMethodAbstract, nullptr, nullptr, 0);
        m_LastAttributes = method ? &method->m_Attributes : nullptr;
        return *this;
    }

    template<typename Interface>
    ManagedClassBuilder& Implements()
    {
        ManagedClassAddInterface(m_Class, ManagedClassOf<Interface>());
        return *this;
    }

    ManagedClassBuilder& Attribute(ManagedClass* attribute, ManagedObject* instance = nullptr);
    template<typename A>
    ManagedClassBuilder& Attribute()
    {
        return Attribute(ManagedClassOf<A>());
    }

    ManagedClassBuilder& TypeAttributes(uint32_t attributes)
    {
        m_Class->m_TypeAttributes |= attributes;
        return *this;
    }
    ManagedClassBuilder& Serializable() { return TypeAttributes(kManagedTypeAttributeSerializable); }

    ManagedClassBuilder& StaticConstructor(void (*constructor)())
    {
        m_Class->m_StaticConstructor = constructor;
        return *this;
    }

private:
    // Fields are named in declaration order, after the parent's: a field registered out of
    // order, twice, or from the parent would give a wrong stored order or a doubled slot.
    void CheckFieldPlacement(const char* name, int32_t offset, int32_t size)
    {
        if (offset < m_FieldEnd)
            ManagedReportMisplacedField(m_Class, name, offset, m_FieldEnd);
        else
            m_FieldEnd = offset + size;
    }

    ManagedClass* m_Class;
    int32_t m_OffsetBias;
    dynamic_array<ManagedAttribute>* m_LastAttributes;
    int32_t m_FieldEnd;
};

void ManagedAddAttribute(dynamic_array<ManagedAttribute>* attributes, ManagedClass* attribute, ManagedObject* instance);

template<typename T>
ManagedClassBuilder<T>& ManagedClassBuilder<T>::Attribute(ManagedClass* attribute, ManagedObject* instance)
{
    ManagedAddAttribute(m_LastAttributes, attribute, instance);
    return *this;
}

// A reference class: T derives (through Parent) from ManagedObject and has no virtual functions.
//   static ManagedClassRegistration<Player, VeltoEngine::MonoBehaviour> s_Player("Assembly-CSharp.dll", "", "Player",
//       [](ManagedClassBuilder<Player>& c) { c.Field("speed", &Player::speed).Method("Update", &Player::Update); });
template<typename T, typename Parent = ManagedObject>
class ManagedClassRegistration : public ManagedClassRegistrationBase
{
    static_assert(std::is_base_of_v<ManagedObject, T> && std::is_base_of_v<Parent, T>, "a managed class derives from its parent");
    static_assert(!std::is_polymorphic_v<T>, "the object header must be at the start of a managed class");

public:
    typedef void (*Describe)(ManagedClassBuilder<T>& builder);
    ManagedClassRegistration(const char* imageName, const char* nameSpace, const char* name, Describe describe,
                             uint32_t flags = 0)
        : ManagedClassRegistrationBase(imageName, nameSpace, name, flags), m_Describe(describe)
    {
        ManagedClassSlot<T>::s_Registration = this;
    }

protected:
    ManagedClass* Create() override
    {
        ManagedClass* parent = ManagedClassOf<Parent>();
        ManagedClass* klass = ManagedClassCreate(ManagedImageGetOrCreate(m_ImageName), m_Namespace, m_Name, parent,
                                                 m_Flags, static_cast<int32_t>(sizeof(T)));
        ManagedClassSlot<T>::s_Class = klass;
        return klass;
    }
    void Fill(ManagedClass* klass) override
    {
        ManagedClassBuilder<T> builder(klass, 0);
        // Members that own memory outside the collected heap are released when the collector
        // reclaims the object (or at the runtime's shutdown), as the finaliser runs.
        if constexpr (!std::is_trivially_destructible_v<T>)
            klass->m_Destructor = [](ManagedObject* object) { static_cast<T*>(object)->~T(); };
        if (m_Describe)
            m_Describe(builder);
        if constexpr (std::is_default_constructible_v<T>)
        {
            if (!(m_Flags & (kManagedClassAbstract | kManagedClassInterface)))
                ManagedClassAddMethod(klass, ".ctor", ManagedCorlib().voidClass, nullptr, 0, 0,
                                      &ManagedInvokeConstructor<T>, nullptr, 0);
        }
    }

private:
    Describe m_Describe;
};

// A value type: a plain C++ struct, stored inline; boxed it follows an object header.
template<typename T>
class ManagedValueTypeRegistration : public ManagedClassRegistrationBase
{
    static_assert(std::is_trivially_copyable_v<T>, "value types are copied bytewise");

public:
    typedef void (*Describe)(ManagedClassBuilder<T>& builder);
    ManagedValueTypeRegistration(const char* imageName, const char* nameSpace, const char* name, Describe describe)
        : ManagedClassRegistrationBase(imageName, nameSpace, name, kManagedClassValueType), m_Describe(describe)
    {
        ManagedClassSlot<T>::s_Registration = this;
    }

protected:
    ManagedClass* Create() override
    {
        ManagedClass* klass = ManagedClassCreate(ManagedImageGetOrCreate(m_ImageName), m_Namespace, m_Name,
                                                 ManagedCorlib().valueType, m_Flags,
                                                 kManagedObjectHeaderSize + static_cast<int32_t>(sizeof(T)));
        ManagedClassSlot<T>::s_Class = klass;
        return klass;
    }
    void Fill(ManagedClass* klass) override
    {
        ManagedClassBuilder<T> builder(klass, kManagedObjectHeaderSize);
        if (m_Describe)
            m_Describe(builder);
    }

private:
    Describe m_Describe;
};

// An enum, stored as its underlying integer in the field "value__".
template<typename E>
class ManagedEnumRegistration : public ManagedClassRegistrationBase
{
    static_assert(std::is_enum_v<E>, "an enum");

public:
    ManagedEnumRegistration(const char* imageName, const char* nameSpace, const char* name)
        : ManagedClassRegistrationBase(imageName, nameSpace, name, kManagedClassValueType | kManagedClassEnum)
    {
        ManagedClassSlot<E>::s_Registration = this;
    }

protected:
    ManagedClass* Create() override
    {
        ManagedClass* klass = ManagedClassCreate(ManagedImageGetOrCreate(m_ImageName), m_Namespace, m_Name,
                                                 ManagedCorlib().enumClass, m_Flags,
                                                 kManagedObjectHeaderSize + static_cast<int32_t>(sizeof(E)));
        klass->m_ElementClass = ManagedClassOf<std::underlying_type_t<E>>();
        ManagedClassSlot<E>::s_Class = klass;
        return klass;
    }
    void Fill(ManagedClass* klass) override
    {
        ManagedClassAddField(klass, "value__", klass->m_ElementClass, kManagedObjectHeaderSize, kManagedFieldPublic);
    }
};

// An interface, named by an empty C++ tag type; its methods are abstract.
template<typename T>
class ManagedInterfaceRegistration : public ManagedClassRegistrationBase
{
public:
    typedef void (*Describe)(ManagedClassBuilder<T>& builder);
    ManagedInterfaceRegistration(const char* imageName, const char* nameSpace, const char* name, Describe describe)
        : ManagedClassRegistrationBase(imageName, nameSpace, name, kManagedClassInterface | kManagedClassAbstract),
          m_Describe(describe)
    {
        ManagedClassSlot<T>::s_Registration = this;
    }

protected:
    ManagedClass* Create() override
    {
        ManagedClass* klass =
            ManagedClassCreate(ManagedImageGetOrCreate(m_ImageName), m_Namespace, m_Name, nullptr, m_Flags, 0);
        klass->m_TypeAttributes |= kManagedTypeAttributeInterface | kManagedTypeAttributeAbstract;
        ManagedClassSlot<T>::s_Class = klass;
        return klass;
    }
    void Fill(ManagedClass* klass) override
    {
        ManagedClassBuilder<T> builder(klass, 0);
        if (m_Describe)
            m_Describe(builder);
    }

private:
    Describe m_Describe;
};

// Creates and constructs a script object from script code (raises on failure); the
// arguments go to T's constructor: co_yield ManagedNew<WaitForSeconds>(0.5f);
template<typename T, typename... A>
Ref<T> ManagedNew(A&&... args)
{
    static_assert(std::is_constructible_v<T, A&&...>, "no constructor of T takes these arguments");
    ManagedObject* object = ManagedObjectNew(ManagedClassOf<T>());
    if (!object)
        ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory creating %s", typeid(T).name());
    ManagedClass* klass = object->m_Class;
    uintptr_t monitor = object->m_Monitor;
    // Without arguments the object is default-initialised: T() would zero it, header included,
    // before the constructors run, and a base constructor may read its class.
    if constexpr (sizeof...(A) == 0)
        new (static_cast<void*>(object)) T;
    else
        new (static_cast<void*>(object)) T(std::forward<A>(args)...);
    object->m_Class = klass;
    object->m_Monitor = monitor;
    return Ref<T>(static_cast<T*>(object));
}

// The pointer an argument travels as: the object for references, else the value's address.
template<typename A>
void* ManagedArgumentPointer(std::remove_reference_t<A>& value)
{
    typedef std::remove_cvref_t<A> D;
    if constexpr (kIsManagedReference<D> && !std::is_lvalue_reference_v<A>)
        return ManagedReferenceToObject(value);
    else
        return const_cast<void*>(static_cast<const void*>(&value));
}

// The C++ value of an invocation's result (a value type comes back boxed).
template<typename R>
R ManagedUnwrapResult(ManagedObject* result)
{
    if constexpr (std::is_void_v<R>)
        (void)result;
    else if constexpr (IsManagedRef<R>::value)
        return R(static_cast<typename R::element_type*>(result));
    else if constexpr (kIsManagedReference<R>)
        return static_cast<R>(result);
    else
    {
        if (!result)
            ManagedRaiseNullReference("A method that returns a value returned nothing");
        R value;
        memcpy(static_cast<void*>(&value), ManagedUnbox(result), sizeof(R));
        return value;
    }
}

// Finds, per class of the target, the override of a method by name and parameter classes,
// most derived class first; the lookups are cached.
class ManagedVirtualCallSite
{
public:
    explicit ManagedVirtualCallSite(const char* name) : m_Name(name) {}
    ManagedVirtualCallSite(const ManagedVirtualCallSite&) = delete;
    ManagedVirtualCallSite& operator=(const ManagedVirtualCallSite&) = delete;
    ~ManagedVirtualCallSite();

    // Raises MissingMethodException when no class of the chain declares such a method.
    const ManagedMethod* Resolve(ManagedClass* klass, ManagedClass* const* parameters, int count, ManagedClass* result) const;

private:
    struct Entry
    {
        ManagedClass* klass;
        const ManagedMethod* method;
    };
    const char* m_Name;
    mutable void* m_Entries = nullptr;  // the cache, behind a lock of its own
};

// A typed call of a script method that runs the override of the target's class:
//   static ManagedVirtualCall<void(int32_t)> s_OnHit("OnHit");
//   s_OnHit(target, 3);
// A managed exception propagates, as from any call inside script code.
template<typename Signature>
class ManagedVirtualCall;
template<typename R, typename... A>
class ManagedVirtualCall<R(A...)> : private ManagedVirtualCallSite
{
public:
    explicit ManagedVirtualCall(const char* name) : ManagedVirtualCallSite(name) {}

    template<typename Target>
    R operator()(const Target& target, A... args) const
    {
        ManagedObject* self = ManagedReferenceToObject(target);
        if (!self)
            ManagedRaiseNullReference();
        ManagedClass* parameters[sizeof...(A) + 1] = {ManagedClassOfValue<std::remove_cvref_t<A>>()..., nullptr};
        const ManagedMethod* method = Resolve(self->m_Class, parameters, static_cast<int>(sizeof...(A)),
                                              ManagedClassOfValue<std::remove_cvref_t<R>>());
        void* pointers[sizeof...(A) + 1] = {ManagedArgumentPointer<A>(args)..., nullptr};
        if constexpr (std::is_void_v<R> || kIsManagedReference<std::remove_cvref_t<R>>)
            return ManagedUnwrapResult<R>(ManagedInvokeThrowing(method, self, pointers, static_cast<int>(sizeof...(A))));
        else
        {
            // Called every frame for sizes and flags: the value comes back without a box.
            std::remove_cvref_t<R> result{};
            ManagedInvokeValueThrowing(method, self, pointers, static_cast<int>(sizeof...(A)), static_cast<void*>(&result),
                                       sizeof(result));
            return result;
        }
    }
};
