// The splash view shown between launch and the first game frame (the launch image, oriented like
// it, or the launch storyboard's view), its controller, and the optional loading indicator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Classes/VeltoViewControllers.h"

// The facts the splash decides from (read from the bundle and the screen by SplashFactsFromShell).
struct SplashFacts
{
    bool portrait = false, portraitUpsideDown = false, landscapeRight = false, landscapeLeft = false;
    int interfaceIdiom = 0; // 0 phone
    float screenWidth = 320, screenHeight = 568, scale = 2;
    bool osAtLeast7 = true, osAtLeast8 = true;
    std::string launchStoryboardName;
};
SplashFacts SplashFactsFromShell();

struct SplashFlags
{
    bool portrait, portraitUpsideDown, landscapeRight, landscapeLeft;
    bool orientationSpecificImages, useStoryboard, landscapeOnlyStoryboard;
};
SplashFlags ComputeSplashFlags(const SplashFacts& facts);
// The launch image resource name (without ".png") for the orientation.
std::string LaunchImageName(const SplashFacts& facts, const SplashFlags& flags, int orientation);

// The launch image as the splash shows it: RGBA pixels, top row first (empty when the bundle has
// no such picture or it cannot be read).
class SplashImageView : public ShellView
{
public:
    int imageWidth = 0, imageHeight = 0;
    std::vector<uint8_t> rgba;
};
// Reads "<bundle>/<name>.png"; false (logged) for a file that is missing or no PNG.
bool LoadSplashImage(const std::string& name, SplashImageView& view);

class SplashScreenController : public VeltoViewControllerBase
{
public:
    SplashScreenController() { className = "SplashScreenController"; }
    unsigned SupportedInterfaceOrientations() const override;
    void Create(ShellWindow& window, const SplashFacts& facts);
    void UpdateOrientation(int orientation);

    SplashFlags flags{};
    SplashFacts facts;
    std::shared_ptr<ShellView> splashView;
    // Made and added to the splash view with the first image.
    std::shared_ptr<SplashImageView> imageView;
    std::string imageName;
    ShellAffineTransform splashTransform;
};

void ShowSplashScreen(ShellWindow& window);
void HideSplashScreen();
SplashScreenController* GetSplashScreenController();

// A negative style shows none; a second show while one exists does nothing.
void ShowActivityIndicator(ShellView* parent, int style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
