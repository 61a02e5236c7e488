/*
 * Picks, loads and orients the picture that covers the window during launch, and manages a small
 * loading indicator. Bundle and screen settings are gathered into plain facts, the facts are
 * turned into flags, and facts, flags and an orientation together give an image name, so these
 * choices need no window. The controller stores facts and flags in its creation step before it
 * asks for an image, and a later orientation change reuses them. The current controller and
 * indicator are held in file-level shared pointers, where null means there is none.
 */
#include "Classes/SplashScreen.h"

#include <algorithm>
#include <cstdio>

#include "Classes/EngineBridge.h"
#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"

namespace
{
std::shared_ptr<SplashScreenController> g_Splash;
std::shared_ptr<ShellView> g_Indicator;
// Stays at -1 while no indicator exists; hiding puts it back.
int g_IndicatorStyle = -1;

bool ListHas(const std::vector<std::string>& list, const char* name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}
} // namespace

SplashFacts SplashFactsFromShell()
{
    // osAtLeast7 and osAtLeast8 are not filled in here, so they keep their default of true.
    SplashFacts f;
    const ShellSettings& info = ShellBundle::Main().GetInfo();
    const std::vector<std::string> list = info.GetList("UISupportedInterfaceOrientations");
    f.portrait = ListHas(list, "UIInterfaceOrientationPortrait");
    f.portraitUpsideDown = ListHas(list, "UIInterfaceOrientationPortraitUpsideDown");
    f.landscapeRight = ListHas(list, "UIInterfaceOrientationLandscapeRight");
    f.landscapeLeft = ListHas(list, "UIInterfaceOrientationLandscapeLeft");
    const ShellScreen& screen = ShellScreen::Main();
    f.screenWidth = screen.bounds.width;
    f.screenHeight = screen.bounds.height;
    f.scale = screen.scale;
    f.interfaceIdiom = info.GetInt("UIUserInterfaceIdiom", 0);
    const char* storyboard = EngineGetLaunchStoryboardName();
    // A std::string must not be built from a null pointer, so a null name becomes an empty one.
    f.launchStoryboardName = storyboard ? storyboard : "";
    return f;
}

SplashFlags ComputeSplashFlags(const SplashFacts& f)
{
    SplashFlags s;
    s.portrait = f.portrait;
    s.portraitUpsideDown = f.portraitUpsideDown;
    s.landscapeRight = f.landscapeRight;
    s.landscapeLeft = f.landscapeLeft;
    // Both dimensions are tested, so a 736-point side counts whichever way round the bounds are
    // given.
    s.orientationSpecificImages = f.interfaceIdiom != 0 || f.screenHeight == 736 || f.screenWidth == 736;
    s.useStoryboard = f.launchStoryboardName == "LaunchScreen" && f.osAtLeast8 && f.interfaceIdiom == 0;
    // Rests on the portrait flags, which Create leaves alone when it later narrows the landscape
    // ones, so the value stays valid.
    s.landscapeOnlyStoryboard = s.useStoryboard && !s.portrait && !s.portraitUpsideDown;
    return s;
}

// Joins base name, system, orientation, size and scale in that order. With osAtLeast7 set, a 320 x
// 568 phone at scale 2 gives LaunchImage-700-568h@2x, a portrait 414 x 736 phone at scale 3 gives
// LaunchImage-800-Portrait-736h@3x, and a portrait nonzero idiom at scale 2 gives
// LaunchImage-700-Portrait@2x~ipad.
std::string LaunchImageName(const SplashFacts& f, const SplashFlags& s, int o)
{
    const bool anyPortrait = s.portrait || s.portraitUpsideDown;
    const bool anyLandscape = s.landscapeRight || s.landscapeLeft;
    std::string orientationWord;
    if (s.orientationSpecificImages)
    {
        // An orientation the flags do not support falls through to portrait if there is one: o = 3
        // with portrait flags alone gives -Portrait.
        if ((o == 1 || o == 2) && anyPortrait)
            orientationWord = "-Portrait";
        else if ((o == 3 || o == 4) && anyLandscape)
            orientationWord = "-Landscape";
        else
            orientationWord = anyPortrait ? "-Portrait" : "-Landscape";
    }
    std::string systemWord = f.osAtLeast7 ? "-700" : "";
    if (f.interfaceIdiom != 0)
    {
        const float scale = std::min(f.scale, 2.0f);
        return "LaunchImage" + systemWord + orientationWord + (scale <= 1 ? "" : "@2x") + "~ipad";
    }
    const float scale = std::min(f.scale, 3.0f);
    std::string scaleWord = scale <= 1 ? "" : scale <= 2 ? "@2x" : "@3x";
    std::string sizeWord;
    auto either = [&](float v) { return f.screenHeight == v || f.screenWidth == v; };
    if (either(568))
        sizeWord = "-568h";
    else if (either(667))
    {
        sizeWord = "-667h";
        systemWord = "-800";
        // A 667-point screen reporting a scale above 2 still asks for the @2x picture.
        if (f.scale > 2)
            scaleWord = "@2x";
    }
    else if (either(736))
    {
        sizeWord = "-736h";
        systemWord = "-800";
    }
    return "LaunchImage" + systemWord + orientationWord + sizeWord + scaleWord;
}

unsigned SplashScreenController::SupportedInterfaceOrientations() const
{
    // Each bit is 1 shifted by the orientation number: portrait 1 gives 2 and landscape right 3
    // gives 8, so the two together give 10. The flags are read as Create narrowed them.
    return (flags.portrait ? 2u : 0u) | (flags.portraitUpsideDown ? 4u : 0u) | (flags.landscapeRight ? 8u : 0u) |
           (flags.landscapeLeft ? 16u : 0u);
}

void SplashScreenController::Create(ShellWindow& window, const SplashFacts& f)
{
    facts = f;
    flags = ComputeSplashFlags(f);
    ShellRect frame;
    frame.width = f.screenWidth;
    frame.height = f.screenHeight;
    splashView = std::make_shared<ShellView>(frame);
    // When one picture serves all orientations, portrait support wins and landscape is dropped.
    // This must follow ComputeSplashFlags, which would set the landscape flags again.
    if (!flags.orientationSpecificImages && (flags.portrait || flags.portraitUpsideDown))
        flags.landscapeLeft = flags.landscapeRight = false;
    // A storyboard is held to one landscape side, the right one when both are supported.
    if (flags.useStoryboard && flags.landscapeRight)
        flags.landscapeLeft = false;
    view = splashView;
    wantsFullScreenLayout = true;
    window.AddSubview(splashView);
    window.BringSubviewToFront(splashView.get());
    int o = SanitizeInterfaceOrientation(interfaceOrientation);
    UpdateOrientation(o);
    // The image is already chosen, and without orientation-specific images its name did not depend
    // on o. This changes the orientation used for the transform: 3 for a landscape-only
    // storyboard, otherwise 1.
    if (!flags.orientationSpecificImages)
        o = flags.landscapeOnlyStoryboard ? 3 : 1;
    OrientViewForOrientation(interfaceOrientation, splashTransform, splashView->frame, o);
}

bool LoadSplashImage(const std::string& name, SplashImageView& view)
{
    // Emptied first, so a failing return leaves no picture from an earlier orientation.
    view.imageWidth = view.imageHeight = 0;
    view.rgba.clear();
    const std::string path = ShellBundle::Main().PathForResource(name, "png");
    if (path.empty())
        return false;
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && bytes.size() < (64u << 20))
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    PngDecoder decoder;
    // Reads the header as well.
    InitImageDecoder(decoder, bytes.data(), uint32_t(bytes.size()));
    const int width = decoder.GetWidth(), height = decoder.GetHeight();
    // Bounds are checked before the allocation: 8192 x 8192 at 4 bytes a pixel is 268435456 bytes
    // at most.
    if (decoder.HasError() || width <= 0 || height <= 0 || width > 8192 || height > 8192)
    {
        ErrorString(("The launch image '" + path + "' cannot be read").c_str());
        return false;
    }
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    decoder.Decode(pixels.data(), width * 4, false, kTexFormatRGBA32);
    if (decoder.HasError())
    {
        ErrorString(("The launch image '" + path + "' cannot be read").c_str());
        return false;
    }
    // Filled after the decode has succeeded, so the size and the pixels agree.
    view.imageWidth = width;
    view.imageHeight = height;
    view.rgba = std::move(pixels);
    return true;
}

void SplashScreenController::UpdateOrientation(int o)
{
    if (flags.useStoryboard)
        return;
    imageName = LaunchImageName(facts, flags, o);
    // Later orientations reload into the same view, so it is added to the splash view once.
    // splashView must exist by now, which Create ensures.
    if (!imageView)
    {
        imageView = std::make_shared<SplashImageView>();
        imageView->frame = ShellRect{0, 0, splashView->frame.width, splashView->frame.height};
        splashView->AddSubview(imageView);
    }
    LoadSplashImage(imageName, *imageView);
}

void ShowSplashScreen(ShellWindow& window)
{
    g_Splash = std::make_shared<SplashScreenController>();
    g_Splash->Create(window, SplashFactsFromShell());
    window.rootViewController = g_Splash;
}

void HideSplashScreen()
{
    if (!g_Splash)
        return;
    if (g_Splash->splashView)
        g_Splash->splashView->RemoveFromSuperview();
    g_Splash.reset();
}

SplashScreenController* GetSplashScreenController()
{
    return g_Splash.get();
}

void ShowActivityIndicator(ShellView* parent, int style)
{
    if (g_Indicator || style < 0 || parent == nullptr)
        return;
    ShellRect frame;
    frame.width = frame.height = 20;
    // Centred in the parent's own coordinates: a width of 320 gives x = 160 - 10 = 150.
    frame.x = parent->frame.width / 2 - frame.width / 2;
    frame.y = parent->frame.height / 2 - frame.height / 2;
    g_Indicator = std::make_shared<ShellView>(frame);
    g_IndicatorStyle = style;
    parent->AddSubview(g_Indicator);
}

void HideActivityIndicator()
{
    if (g_Indicator)
        g_Indicator->RemoveFromSuperview();
    g_Indicator.reset();
    g_IndicatorStyle = -1;
}

bool IsActivityIndicatorShown()
{
    return g_Indicator != nullptr;
}
