// The global manager of slot 18 that the start-up preloads from "mainData": the cloud-services
// manager. Nothing in this build reads its settings yet, so it holds no fields of its own and is
// stored as its base class.
#pragma once

#include "Runtime/BaseClasses/GameManager.h"

class CloudWebServicesManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(CloudWebServicesManager, 301, GlobalGameManager)
public:
    explicit CloudWebServicesManager(MemoryLabel label) : GlobalGameManager(label) {}
};

void RegisterClass_CloudWebServicesManager();
