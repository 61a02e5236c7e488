// The engine objects of the cloud service: the global manager of slot 18 (class 301), which keeps
// one service handler per service type and drives the started ones each frame, and the handler
// behaviour (class 302) it puts on a hidden game object of its own, which does the native work.
// Both store only their base classes' fields.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Cloud/CloudServiceHandler.h"

class CloudServiceHandlerBehaviour : public Behaviour, public VeltoEngine::CloudWebService::CloudServiceHandler
{
    VELTO_DECLARE_OBJECT_CLASS(CloudServiceHandlerBehaviour, 302, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit CloudServiceHandlerBehaviour(MemoryLabel label);

    // Shuts the service down and leaves the manager's table.
    void CleanupOnDestroy() override;
    void Reset() override {}
    // Never in an update list: the manager drives it.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    // The native per-frame work, which the manager calls.
    void Update() override { CloudServiceHandler::Update(); }

protected:
    void OnStartedChanged(bool started) override;
};

class CloudWebServicesManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(CloudWebServicesManager, 301, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit CloudWebServicesManager(MemoryLabel label);
    ~CloudWebServicesManager() override;

    // Type 1 is made on first use, on a hidden game object; any other type gives none and makes nothing.
    CloudServiceHandlerBehaviour* GetCloudServiceHandler(int serviceType);
    // The player loop's cloud step: a handler no longer started leaves the active list.
    void UpdateServices();
    // Shuts every handler of the table down (the routine the engine's unwalked callback lists hold).
    void ShutdownAll();

    size_t GetActiveCount() const { return m_Active.size(); }
    void AddActive(CloudServiceHandlerBehaviour& handler);
    void RemoveActive(CloudServiceHandlerBehaviour& handler);
    // A destroyed handler's type.
    void ForgetHandler(int serviceType, CloudServiceHandlerBehaviour& handler);

private:
    // Instance IDs: a handler destroyed from under the table is only missed, never dereferenced.
    std::map<int32_t, int32_t> m_Handlers;
    std::vector<int32_t> m_Active;
};

// Slot 18; null before the start-up loaded it and after it went.
CloudWebServicesManager* GetCloudWebServicesManagerPtr();

namespace VeltoEngine
{
namespace CloudWebService
{
// The manager of slot 18, made from code when a program without the player's start-up asks first.
CloudWebServicesManager& GetCloudWebServicesManager();
} // namespace CloudWebService
} // namespace VeltoEngine

void RegisterClass_CloudWebServicesManager();
void RegisterClass_CloudServiceHandlerBehaviour();
