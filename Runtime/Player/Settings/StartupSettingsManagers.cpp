/*
 * Registers CloudWebServicesManager through a callback that first registers the class and then
 * marks it, by class ID, to be transferred as its base class.
 */
#include "Runtime/Player/Settings/StartupSettingsManagers.h"

#include "Runtime/BaseClasses/Core/ClassRegistry.h"

VELTO_IMPLEMENT_CLASS(CloudWebServicesManager)

namespace
{
void RegisterCloudWebServicesManager()
{
    CloudWebServicesManager::RegisterClass();
    SetClassTransfersAsBaseClass(CloudWebServicesManager::kClassID);
}
} // namespace

void RegisterClass_CloudWebServicesManager()
{
    Object::RegisterClassCallbacks(CloudWebServicesManager::kClassID, &RegisterCloudWebServicesManager, nullptr,
                                   nullptr, nullptr);
}
