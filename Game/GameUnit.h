// Every source file of the game ends with VELTO_GAME_UNIT(<file name>), the entry that the
// build's generated table (LinkGameUnits) references, so that the file's class registrations are
// linked into every program that links the game.
#pragma once

#define VELTO_GAME_UNIT(name) \
    void LinkGame_##name() {}

// References every unit of the game.
void LinkGameUnits();
