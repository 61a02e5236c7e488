// The drawing player the frame tests share: its back end, controller and application.
#pragma once

#include <memory>

#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellApplication.h"

struct DrawingPlayer
{
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
    bool windowed = false;
};

DrawingPlayer& Player();

// Calls, since before the player's launch, of the functions main registers in the callback lists
// nothing is meant to walk (1, 16 and 17), and of the one it registers in the level-loaded list.
struct SentinelCallCounts
{
    int unwalked = 0;
    int didLoadLevel = 0;
};
SentinelCallCounts& SentinelCalls();
