// The screen state the running player set up, kept aside by a test that resets or releases it and
// put back when the test ends: the player's next frame checks the requested orientation.
#pragma once

#include <memory>
#include <utility>

#include "Classes/ScreenManager.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"

class SavedScreenState
{
public:
    // The test starts without a screen manager; the first use creates its own.
    SavedScreenState()
        : m_State(GetIPhoneScreenState()), m_Manager(ExchangeScreenManagerForTests(nullptr)),
          m_WindowRect(GetCameraRegistry().GetWindowRect())
    {
    }
    ~SavedScreenState()
    {
        ExchangeScreenManagerForTests(std::move(m_Manager));
        GetIPhoneScreenState() = m_State;
        GetCameraRegistry().SetWindowRect(m_WindowRect);
    }
    SavedScreenState(const SavedScreenState&) = delete;
    SavedScreenState& operator=(const SavedScreenState&) = delete;

private:
    IPhoneScreenState m_State;
    std::unique_ptr<ScreenManager> m_Manager;
    Rectf m_WindowRect;
};
