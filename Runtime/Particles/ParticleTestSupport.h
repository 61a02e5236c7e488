// Test support of the particle library: a time manager and quality settings in their slots,
// particle systems on game objects made and destroyed the way the engine does, and whole frames
// through the two player-loop hooks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Time/TimeManager.h"

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetParticleSystemManagerPtr() != nullptr);
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        m_Time->Awake(0);
        m_Time->fixedTime.deltaTime = 0.02f;
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
    }

    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        DestroyCreatedRoots(m_Created);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        SetManagerPtrByIndex(kQualitySettingsSlot, nullptr);
        if (m_Quality)
            DeleteObject(m_Quality);
        DeleteObject(m_Time);
        EXPECT_EQ(0u, GetParticleSystemManagerPtr()->activeEmitters.size());
    }

    // A stopped system on a game object of its own: no play on awake, emission off.
    ParticleSystem& MakeSystem(const char* name = "system", Transform* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Created.push_back(gameObject.GetInstanceID());
        if (parent)
            gameObject.GetTransform().SetParent(parent, SetParentMode::WorldPositionStays);
        ParticleSystem* system =
            static_cast<ParticleSystem*>(GameObject::AddComponentByClassID(gameObject, ParticleSystem::kClassID, nullptr));
        EXPECT_TRUE(system != nullptr);
        system->Stop();
        system->Clear();
        system->GetEmissionModule().rate.scalar = 0.0f;
        system->GetEmissionModule().rate.BuildPolynomials();
        system->GetShapeModule().enabled = false;
        return *system;
    }

    // One frame of dt seconds through both particle hooks.
    void Frame(float dt)
    {
        m_Time->dynamicTime.deltaTime = dt;
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    void SetRaycastBudget(int budget)
    {
        if (m_Quality == nullptr)
        {
            m_Quality = Object::Produce<QualitySettings>();
            m_Quality->Reset();
            SetManagerPtrByIndex(kQualitySettingsSlot, m_Quality);
        }
        for (QualitySetting& level : m_Quality->GetLevels())
            level.particleRaycastBudget = budget;
    }

    TimeManager* m_Time = nullptr;
    QualitySettings* m_Quality = nullptr;
    std::vector<int32_t> m_Created;
};
