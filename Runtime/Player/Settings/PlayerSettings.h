// PlayerSettings: the project-wide settings of the player: screen and orientation defaults,
// rendering defaults, application identity, audio session choices and the switches of other
// platforms that the stored data carries unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

// Stands for the texture class in references the settings store but do not resolve themselves.
struct Texture2DReference
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
    static int GetClassIDStatic() { return 28; }
};

// The supported aspect ratios. In memory indexed 0 "Others", 1 "4:3", 2 "5:4", 3 "16:10",
// 4 "16:9"; stored as "4:3", "5:4", "16:10", "16:9", "Others".
struct AspectRatios
{
    enum { kOthers = 0, k4x3 = 1, k5x4 = 2, k16x10 = 3, k16x9 = 4, kCount = 5 };
    bool enabled[kCount] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled[k4x3], "4:3");
        transfer.Transfer(enabled[k5x4], "5:4");
        transfer.Transfer(enabled[k16x10], "16:10");
        transfer.Transfer(enabled[k16x9], "16:9");
        transfer.Transfer(enabled[kOthers], "Others");
        transfer.Align();
    }
};

class PlayerSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(PlayerSettings, 129, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit PlayerSettings(MemoryLabel label);

    // With a device present, hands the default cursor to the cursor service.
    void Awake(int awakeMode) override;
    // Rendering path into 0..3, colour space into 0..1.
    void CheckConsistency() override;

    // Index 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; any other logs
    // "orientation out of range" and answers false.
    bool IsOrientationEnabled(int index) const;
    // m_ActiveColorSpace when the device reads and writes sRGB, else 0 (gamma).
    int GetActiveColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    // The screen orientation start-up requests: stored 0, 1, 2, 3 ask for 1, 2, 4, 3 and 4 for 5
    // (auto-rotation); any other value asks for nothing (0).
    int GetDefaultScreenOrientationRequest() const;
    // The audio session category audio start-up asks for: 4 recording, 2 overriding music, else 1.
    int GetAudioSessionCategory() const;

    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    int32_t targetResolution;
    int32_t accelerometerFrequency;
    EngineString companyName;
    EngineString productName;
    PPtr<Texture2DReference> defaultCursor;
    Vector2f cursorHotspot;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_RenderingPath;
    int32_t m_MobileRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    bool m_Stereoscopic3D;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool gpuSkinning;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    int32_t macFullscreenMode;
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    int32_t xboxOneResolution;
    PPtr<Texture2DReference> ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    AspectRatios m_SupportedAspectRatios;
    EngineString bundleIdentifier;
    EngineString bundleVersion;
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource;
    bool metroEnableLowLatencyPresentationAPI;
    bool xboxOneDisableKinectGpuReservation;
    bool virtualRealitySupported;
    EngineString cloudProjectId;
    EngineString projectId;
    EngineString projectName;
    EngineString organizationId;
    bool cloudEnabled;

    // Hands "defaultCursor" and "cursorHotspot" to the cursor record (SetCursorTexture): on
    // waking with awake mode 1 or 2 and a graphics device, and once graphics are initialised.
    void SetDefaultCursor();
};

// Slot 0 of the manager table; null before "mainData" is preloaded.
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();

// Whether the graphics device reads and writes sRGB. Only a Metal device does; the OpenGL ES
// device leaves it off.
void SetDeviceSupportsSRGBReadWrite(bool supported);

void RegisterClass_PlayerSettings();
