// The global managers of slots 6, 11 and 18 that the start-up preloads from "mainData": graphics
// settings, quality settings and the cloud-services manager. Nothing in this build reads their
// settings yet, so they hold no fields of their own and are stored as their base class.
#pragma once

#include "Runtime/BaseClasses/GameManager.h"

class GraphicsSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(GraphicsSettings, 30, GlobalGameManager)
public:
    explicit GraphicsSettings(MemoryLabel label) : GlobalGameManager(label) {}
};

class QualitySettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(QualitySettings, 47, GlobalGameManager)
public:
    explicit QualitySettings(MemoryLabel label) : GlobalGameManager(label) {}
};

class CloudWebServicesManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(CloudWebServicesManager, 301, GlobalGameManager)
public:
    explicit CloudWebServicesManager(MemoryLabel label) : GlobalGameManager(label) {}
};

void RegisterClass_GraphicsSettings();
void RegisterClass_QualitySettings();
void RegisterClass_CloudWebServicesManager();
