/*
 * Compiles the combined screen header first, so it must build without earlier includes.
 */
#include "Game/Screens/LaterScreens.h"
#include "Game/GameUnit.h"

VELTO_GAME_UNIT(LaterScreens)
