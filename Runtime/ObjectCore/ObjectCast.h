// ObjectCast: the checked cast of engine objects, answered by the class registry.
#pragma once

#include <type_traits>

#include "Runtime/ObjectCore/Object.h"

// The object as a T when the class registry derives its class from T, else null (null too for
// null). The class is the object's own override, so an object not registered yet casts as well.
template<class T>
T* ObjectCast(Object* object)
{
    // A class that does not declare its own identifier would pass for its base.
    static_assert(std::is_same<decltype(&T::GetClassIDVirtual), int (T::*)() const>::value,
                  "ObjectCast<T> needs a T declared with VELTO_DECLARE_OBJECT_CLASS");
    if constexpr (std::is_same<T, Object>::value)
        return object;
    if (object == nullptr)
        return nullptr;
    const int classID = object->GetClassIDVirtual();
    if (classID != T::GetClassIDStatic() && !Object::IsDerivedFromClassID(classID, T::GetClassIDStatic()))
        return nullptr;
    return static_cast<T*>(object);
}

template<class T>
const T* ObjectCast(const Object* object)
{
    return ObjectCast<T>(const_cast<Object*>(object));
}
