/*
 * Gives the class system one registration entry per global manager. The three entries share a
 * template callback that registers the class, then marks its class id so that it is stored as its
 * base class.
 */
#include "Runtime/Player/StartupSettingsManagers.h"

#include "Runtime/BaseClasses/Core/ClassRegistry.h"

VELTO_IMPLEMENT_CLASS(GraphicsSettings)
VELTO_IMPLEMENT_CLASS(QualitySettings)
VELTO_IMPLEMENT_CLASS(CloudWebServicesManager)

namespace
{
// Each instantiation has its own address, so it can be passed as a plain callback without
// arguments.
template<typename Manager>
void RegisterAsBaseTransfer()
{
    Manager::RegisterClass();
    SetClassTransfersAsBaseClass(Manager::kClassID);
}
} // namespace

void RegisterClass_GraphicsSettings()
{
    Object::RegisterClassCallbacks(GraphicsSettings::kClassID, &RegisterAsBaseTransfer<GraphicsSettings>, nullptr,
                                   nullptr, nullptr);
}

void RegisterClass_QualitySettings()
{
    Object::RegisterClassCallbacks(QualitySettings::kClassID, &RegisterAsBaseTransfer<QualitySettings>, nullptr,
                                   nullptr, nullptr);
}

void RegisterClass_CloudWebServicesManager()
{
    Object::RegisterClassCallbacks(CloudWebServicesManager::kClassID,
                                   &RegisterAsBaseTransfer<CloudWebServicesManager>, nullptr, nullptr, nullptr);
}
