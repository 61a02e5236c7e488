// Test entry of the particle library: the class system and the particle module started in engine
// order before any test runs.
#include <gtest/gtest.h>

#include "Runtime/Particles/ParticlesStartup.h"

// The collision tests' recorder of "OnParticleCollision".
void RegisterParticleTestMessageHandlers();

int main(int argc, char** argv)
{
    StartParticleClassSystem(&RegisterParticleTestMessageHandlers);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    StopParticleClassSystem();
    return result;
}
