// Script API: small text helpers of the GUI's script classes.
#pragma once

#include <string>

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
Ref<ManagedString> GUIText(const char* utf8);
std::string GUITextToCpp(Ref<ManagedString> text);
// The text with A-Z folded to a-z: the key of a case-insensitive lookup.
Ref<ManagedString> GUITextFolded(Ref<ManagedString> text);
}
