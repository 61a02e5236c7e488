/*
 * Gives gameplay the screen's width and height, asked from the engine on each call.
 */
#include "Game/Gameplay/ScreenSize.h"
#include "Game/GameUnit.h"

#include "ScriptApi/Screen/Screen.h"

int32_t GameScreenWidth() { return VeltoEngine::Screen::get_width(); }
int32_t GameScreenHeight() { return VeltoEngine::Screen::get_height(); }

VELTO_GAME_UNIT(ScreenSize)
