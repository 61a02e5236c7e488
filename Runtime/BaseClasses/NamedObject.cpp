// NamedObject: names and registration of class 130.
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Keeps an asset's name as an owned string that is rewritten only when the text differs, and
// passes the class's RegisterClass function to the object system under its class ID.
VELTO_IMPLEMENT_ABSTRACT_CLASS(NamedObject)
VELTO_IMPLEMENT_OBJECT_TRANSFER(NamedObject)

void NamedObject::SetName(const char* name)
{
    // Null counts as the empty name, so strlen and memcmp get a real string.
    if (name == nullptr)
        name = "";
    size_t length = strlen(name);
    // Sizes are compared first, so memcmp stays within both buffers.
    if (length == m_Name.size() && memcmp(name, m_Name.data(), length) == 0)
        return;
    m_Name.assign(name, length);
}

void RegisterClass_NamedObject()
{
    Object::RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
}
