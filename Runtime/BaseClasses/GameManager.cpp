// GameManager: registration of classes 9, 6 and 3, and leaving the manager table.
#include "Runtime/BaseClasses/GameManager.h"

// Defines the three manager bases as abstract classes and takes a manager being destroyed out of
// the manager table. None of the three registrations supplies further class callbacks.
VELTO_IMPLEMENT_ABSTRACT_CLASS(GameManager)
VELTO_IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager)
VELTO_IMPLEMENT_ABSTRACT_CLASS(LevelGameManager)

void GameManager::CleanupOnDestroy()
{
    Super::CleanupOnDestroy();
    // The loop does not stop at the first match, because one manager may sit in several slots and
    // each must be cleared.
    for (int i = 0; i < kManagerCount; ++i)
        if (GetManagerByIndex(i) == this)
            SetManagerPtrByIndex(i, nullptr);
}

void GameManager::OnApplicationQuit() {}
void GameManager::NetworkUpdate() {}

void RegisterClass_GameManager()
{
    Object::RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_GlobalGameManager()
{
    Object::RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr,
                                   nullptr);
}

void RegisterClass_LevelGameManager()
{
    Object::RegisterClassCallbacks(LevelGameManager::kClassID, &LevelGameManager::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
