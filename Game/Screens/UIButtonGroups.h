// What a button's release does, one group of buttons per file; each group takes the screen
// controller whose fields it works on and answers whether the button is one of its own.
#pragma once

#include <cstdint>

#include "Game/Screens/UIButtonNames.h"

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
// Plays a video ad; the controller's method of that name answers its success, OnVideoFailed its failure.
void ShowVideo(UIManager& ui, const char* succeeded);
}
} // namespace Golf
