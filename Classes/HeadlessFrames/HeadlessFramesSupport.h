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
