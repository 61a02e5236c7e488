// The running player the in-process tests share, and what its message handlers recorded.
#pragma once

#include <memory>
#include <vector>

#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellApplication.h"

struct PlayerHarness
{
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
    bool cancelQuit = false;
    int quitMessages = 0;
    std::vector<bool> focusMessages;
    std::vector<bool> pauseMessages;
};

PlayerHarness& Harness();
