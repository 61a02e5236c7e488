// NamedObject: names and registration of class 130.
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

VELTO_IMPLEMENT_ABSTRACT_CLASS(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    size_t length = strlen(name);
    if (length == m_Name.size() && memcmp(name, m_Name.data(), length) == 0)
        return;
    m_Name.assign(name, length);
}

void RegisterClass_NamedObject()
{
    Object::RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
}
