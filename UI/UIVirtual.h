// The UI classes' overridable script methods, each named by one token: the registration and the
// call cells take both the name and the signature from the C++ member, so a renamed member fails
// to compile instead of failing when a script first calls it.
#pragma once

#include <type_traits>

#include "Platform/Managed/ManagedRegistration.h"

namespace VeltoEngine
{
namespace UI
{
// A parameter as a call passes it: const references travel as values, as the registration's
// parameter classes already see them.
template<typename A>
using UIVirtualParameter =
    std::conditional_t<std::is_lvalue_reference_v<A> && std::is_const_v<std::remove_reference_t<A>>, std::remove_cvref_t<A>, A>;

// The script signature of a member function, e.g. bool(int32_t) for bool (C::*)(int32_t).
template<typename Member>
struct UIVirtualSignature;
template<typename C, typename R, typename... A>
struct UIVirtualSignature<R (C::*)(A...)>
{
    typedef R Type(UIVirtualParameter<A>...);
};
template<typename C, typename R, typename... A>
struct UIVirtualSignature<R (C::*)(A...) const> : UIVirtualSignature<R (C::*)(A...)>
{
};

// The name, once the member is known to exist.
template<typename Member>
constexpr const char* UIVirtualName(const char* name)
{
    static_assert(std::is_member_function_pointer_v<Member>, "an overridable method is a member function");
    return name;
}
} // namespace UI
} // namespace VeltoEngine

// Interface types declare their slots as member functions that are never defined: the
// declaration carries the signature, and only decltype ever looks at it.

// Registration of an overridable method with a body: c.VirtualMethod(UI_VIRTUAL(Graphic, SetAllDirty))
#define UI_VIRTUAL(Class, Method) #Method, &Class::Method
// Registration of an interface's or abstract class's slot: c.UI_ABSTRACT(IMask, get_MaskEnabled)
#define UI_ABSTRACT(Class, Method) \
    AbstractMethod<typename ::VeltoEngine::UI::UIVirtualSignature<decltype(&Class::Method)>::Type>(#Method)
// The name alone, for code that resolves the override itself.
#define UI_VIRTUAL_NAME(Class, Method) ::VeltoEngine::UI::UIVirtualName<decltype(&Class::Method)>(#Method)
// A call cell that runs the target class's override: static auto s_Call = UI_VIRTUAL_CALL(Graphic, SetAllDirty);
#define UI_VIRTUAL_CALL_TYPE(Class, Method) \
    ManagedVirtualCall<typename ::VeltoEngine::UI::UIVirtualSignature<decltype(&Class::Method)>::Type>
#define UI_VIRTUAL_CALL(Class, Method) UI_VIRTUAL_CALL_TYPE(Class, Method)(UI_VIRTUAL_NAME(Class, Method))
