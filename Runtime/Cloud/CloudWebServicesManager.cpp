#include "Runtime/Cloud/CloudWebServicesManager.h"

#include <algorithm>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(CloudServiceHandlerBehaviour)
VELTO_IMPLEMENT_OBJECT_TRANSFER(CloudServiceHandlerBehaviour)
VELTO_IMPLEMENT_CLASS(CloudWebServicesManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(CloudWebServicesManager)

namespace
{
const int kAnalyticsServiceType = 1;
// Hidden, never saved, kept through level loads.
const int kServiceObjectHideFlags = 61;

template<class T>
T* Create()
{
    T* object = Object::Produce<T>();
    if (object)
    {
        object->Reset();
        object->Awake(kInstantiateOrCreateFromCodeAwake);
    }
    return object;
}

CloudServiceHandlerBehaviour* FindHandler(int32_t instanceID)
{
    Object* object = instanceID != 0 ? PPtrToObject(instanceID) : nullptr;
    return object && object->IsDerivedFrom(CloudServiceHandlerBehaviour::kClassID)
               ? static_cast<CloudServiceHandlerBehaviour*>(object)
               : nullptr;
}

void UpdateCloudServices()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->UpdateServices();
}

void ShutdownAllCloudServices()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->ShutdownAll();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The handler behaviour

CloudServiceHandlerBehaviour::CloudServiceHandlerBehaviour(MemoryLabel label)
    : Behaviour(label), CloudServiceHandler(0)
{
}

template<class TransferFunction>
void CloudServiceHandlerBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void CloudServiceHandlerBehaviour::CleanupOnDestroy()
{
    Shutdown();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->ForgetHandler(GetServiceType(), *this);
    Super::CleanupOnDestroy();
}

void CloudServiceHandlerBehaviour::OnStartedChanged(bool started)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    if (manager == nullptr)
        return;
    if (started)
        manager->AddActive(*this);
    else
        manager->RemoveActive(*this);
}

// ---------------------------------------------------------------------------------------------
// The manager

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label) : GlobalGameManager(label)
{
    INSTALL_PLAYER_LOOP_HOOK(CloudServicesUpdate, &UpdateCloudServices);
    // Lists 1 and 17 are never walked in the player: the routine is kept but never runs.
    GlobalCallbacks::Get().unused1.RegisterOnce(&ShutdownAllCloudServices);
    GlobalCallbacks::Get().unused17.RegisterOnce(&ShutdownAllCloudServices);
    // The player's quit joins the services' threads: left running, they outlive the statics they
    // use at exit.
    GlobalCallbacks::Get().playerCleanup.RegisterOnce(&ShutdownAllCloudServices);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // The player-loop hook stays: it finds no manager once this one left its slot.
    if (GetCloudWebServicesManagerPtr() == this || GetCloudWebServicesManagerPtr() == nullptr)
    {
        GlobalCallbacks::Get().unused1.Unregister(&ShutdownAllCloudServices);
        GlobalCallbacks::Get().unused17.Unregister(&ShutdownAllCloudServices);
        GlobalCallbacks::Get().playerCleanup.Unregister(&ShutdownAllCloudServices);
    }
}

template<class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

CloudServiceHandlerBehaviour* CloudWebServicesManager::GetCloudServiceHandler(int serviceType)
{
    auto found = m_Handlers.find(serviceType);
    if (found != m_Handlers.end())
    {
        if (CloudServiceHandlerBehaviour* handler = FindHandler(found->second))
            return handler;
        m_Handlers.erase(found);
    }
    if (serviceType != kAnalyticsServiceType)
        return nullptr;
    GameObject* gameObject = Create<GameObject>();
    Transform* transform = Create<Transform>();
    CloudServiceHandlerBehaviour* handler = Create<CloudServiceHandlerBehaviour>();
    if (!gameObject || !transform || !handler)
    {
        DeleteObject(handler);
        DeleteObject(transform);
        DeleteObject(gameObject);
        return nullptr;
    }
    gameObject->AppendComponentNoMessages(transform);
    gameObject->AppendComponentNoMessages(handler);
    gameObject->SetHideFlags(kServiceObjectHideFlags);
    m_Handlers[serviceType] = handler->GetInstanceID();
    handler->SetNames("Cloud", "Analytics");
    handler->SetServiceType(serviceType);
    return handler;
}

void CloudWebServicesManager::UpdateServices()
{
    // A copy: a download's script target may shut a handler down meanwhile.
    const std::vector<int32_t> active = m_Active;
    for (int32_t instanceID : active)
    {
        CloudServiceHandlerBehaviour* handler = FindHandler(instanceID);
        if (handler && handler->IsStarted())
            handler->Update();
    }
    m_Active.erase(std::remove_if(m_Active.begin(), m_Active.end(),
                                  [](int32_t id) {
                                      CloudServiceHandlerBehaviour* handler = FindHandler(id);
                                      return handler == nullptr || !handler->IsStarted();
                                  }),
                   m_Active.end());
}

void CloudWebServicesManager::ShutdownAll()
{
    const std::map<int32_t, int32_t> handlers = m_Handlers;
    for (const auto& entry : handlers)
        if (CloudServiceHandlerBehaviour* handler = FindHandler(entry.second))
            handler->Shutdown();
}

void CloudWebServicesManager::AddActive(CloudServiceHandlerBehaviour& handler)
{
    const int32_t instanceID = handler.GetInstanceID();
    if (std::find(m_Active.begin(), m_Active.end(), instanceID) == m_Active.end())
        m_Active.push_back(instanceID);
}

void CloudWebServicesManager::RemoveActive(CloudServiceHandlerBehaviour& handler)
{
    m_Active.erase(std::remove(m_Active.begin(), m_Active.end(), handler.GetInstanceID()), m_Active.end());
}

void CloudWebServicesManager::ForgetHandler(int serviceType, CloudServiceHandlerBehaviour& handler)
{
    RemoveActive(handler);
    auto found = m_Handlers.find(serviceType);
    if (found != m_Handlers.end() && found->second == handler.GetInstanceID())
        m_Handlers.erase(found);
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return static_cast<CloudWebServicesManager*>(GetManagerByIndexPtr(kCloudWebServicesManagerSlot));
}

namespace VeltoEngine
{
namespace CloudWebService
{
CloudWebServicesManager& GetCloudWebServicesManager()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    if (manager == nullptr)
    {
        manager = Object::Produce<CloudWebServicesManager>();
        manager->Reset();
        manager->Awake(kDefaultAwake);
        SetManagerPtrByIndex(kCloudWebServicesManagerSlot, manager);
    }
    return *manager;
}
} // namespace CloudWebService
} // namespace VeltoEngine

void RegisterClass_CloudWebServicesManager()
{
    Object::RegisterClassCallbacks(CloudWebServicesManager::kClassID, &CloudWebServicesManager::RegisterClass, nullptr,
                                   nullptr, nullptr);
}

void RegisterClass_CloudServiceHandlerBehaviour()
{
    Object::RegisterClassCallbacks(CloudServiceHandlerBehaviour::kClassID, &CloudServiceHandlerBehaviour::RegisterClass,
                                   nullptr, nullptr, nullptr);
}
