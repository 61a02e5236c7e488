// Writes the player-settings seeds of the stored player managers target that carry a default
// cursor: a texture reference with non-finite hotspots, read natively and through the converting
// read (fuzz_player_seeds <corpus/playerassetmanagers>, run once; committed).
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    KeepRegistrationsLinked({&RegisterClass_PlayerSettings});
    StartFuzzObjectClasses();
    const std::string folder = argv[1];
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    settings->defaultCursor.SetInstanceID(12345);
    settings->cursorHotspot = Vector2f(std::numeric_limits<float>::infinity(), std::nanf(""));
    for (uint8_t kind : {uint8_t(0), uint8_t(2)})
    {
        const uint8_t head[2] = {0, kind};
        FuzzWriteSeed(folder + (kind == 0 ? "/settings-cursor-stream" : "/settings-cursor-converting"), head, 2,
                      *settings);
    }
    settings->defaultCursor.SetInstanceID(-7);
    settings->cursorHotspot = Vector2f(-std::numeric_limits<float>::infinity(), 3.0e38f);
    const uint8_t head[2] = {0, 0};
    FuzzWriteSeed(folder + "/settings-cursor-negative", head, 2, *settings);
    DeleteObject(settings);
    return 0;
}
