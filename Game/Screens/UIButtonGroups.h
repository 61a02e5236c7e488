// What a button's release does, one group of buttons per file; each group takes the screen
// controller whose fields it works on and answers whether the button is one of its own.
#pragma once

#include <cstdint>

#include "Game/Screens/UIButtonNames.h"
#include "Platform/Managed/ManagedDelegate.h"

namespace Golf
{
struct UIManager;

namespace TitleButtons
{
bool Release(UIManager& ui, Button button);
}
namespace PopupButtons
{
bool Release(UIManager& ui, Button button);
}
namespace ShareButtons
{
bool Release(UIManager& ui, Button button);
}
namespace MenuButtons
{
bool Release(UIManager& ui, Button button);
}
namespace RoundEndButtons
{
bool Release(UIManager& ui, Button button);
}

// Shared by the groups.
namespace ButtonGroups
{
int32_t Tickets();
// A delegate to the controller's answer method of that name (video results).
Ref<System::Delegate> Answer(UIManager& ui, const char* method);
}
} // namespace Golf
