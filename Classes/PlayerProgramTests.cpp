// The player program as a user runs it: on a bundle without "mainData", on the minimal data
// folder for a number of headless frames, without graphics, and with scripted life-cycle events.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Classes/ClassesTestSupport.h"
#include "Classes/PlayerCommandLine.h"

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string command = "timeout 60 '" + program + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>&1";
    ProcessResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ReadPNG(const std::string& path, Picture& picture)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

TemporaryBundle::TemporaryBundle(bool withMainData)
    : TemporaryBundle(withMainData ? std::vector<std::string>() : std::vector<std::string>{"--without-main-data"})
{
}

TemporaryBundle::TemporaryBundle(const std::vector<std::string>& writerSwitches)
{
    char pattern[] = "/tmp/velto-bundle-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    m_Path = pattern;
    std::vector<std::string> arguments = writerSwitches;
    arguments.push_back(m_Path);
    m_Written = RunProcess(VELTO_WRITE_DATA_FOLDER, arguments).exitCode == 0;
}

TemporaryBundle::~TemporaryBundle()
{
    if (!m_Path.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
}

bool RenderWrittenLevel(const std::vector<std::string>& switches, Picture& picture, std::string& output, int frameCount,
                        const std::string& keepAs)
{
    TemporaryBundle bundle(switches);
    if (!bundle.Written())
    {
        output = "the writer failed";
        return false;
    }
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (bundle.Path() + "/data").c_str(), 1);
    const std::string frames = bundle.Path() + "/frames";
    const ProcessResult run =
        RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-frames", std::to_string(frameCount),
                                          "-writeFrames", frames});
    output = run.output;
    if (run.exitCode != 0 || !ReadPNG(frames + "/frame.png", picture))
        return false;
    if (!keepAs.empty())
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(keepAs).parent_path(), ignored);
        std::filesystem::copy_file(frames + "/frame.png", keepAs, std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    }
    return true;
}

FirstScene::Colour8 PixelAtWorld(const Picture& picture, float orthographicSize, float x, float y)
{
    const float pixelsPerUnit = float(picture.height) / (2.0f * orthographicSize);
    return picture.At(int(float(picture.width) / 2 + x * pixelsPerUnit), int(float(picture.height) / 2 - y * pixelsPerUnit));
}

namespace
{
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A preferences file as another editor leaves it: Windows line ends, a line the reader cannot
// take and a hexadecimal float. A run that changes nothing must leave it byte for byte.
const std::string kSeededPreferences = "q\tscore\t42\r\nthis line is not an entry\r\nf\tvolume\t0x1.99999ap-4\r\n"
                                       "s\tname\tgolf\r\n";

std::string SeedPreferences(const TemporaryBundle& bundle)
{
    const std::string path = bundle.Path() + "/config/velto3d/com.velto.player.prefs";
    std::filesystem::create_directories(bundle.Path() + "/config/velto3d");
    std::ofstream(path, std::ios::binary) << kSeededPreferences;
    return path;
}

// Preferences of these runs go to the bundle folder, not the user's configuration.
std::vector<std::string> PlayerArguments(const TemporaryBundle& bundle, std::vector<std::string> more,
                                         bool relative = false)
{
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const std::string path =
        relative ? std::filesystem::relative(bundle.Path(), std::filesystem::current_path()).string() : bundle.Path();
    std::vector<std::string> arguments = {"-bundlePath", path, "-headless"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(PlayerProgramTest, ABundleWithoutMainDataEndsTheLaunchWithExitCode1)
{
    TemporaryBundle bundle(false);
    ASSERT_TRUE(bundle.Written());
    const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-frames", "3"}));
    EXPECT_EQ(1, result.exitCode) << result.output;
    const size_t missing = result.output.find("No mainData file was found, quitting player!\n");
    const size_t failed = result.output.find("   engine intialization failed\n");
    ASSERT_NE(std::string::npos, missing) << result.output;
    ASSERT_NE(std::string::npos, failed) << result.output;
    EXPECT_LT(missing, failed);
    EXPECT_NE(std::string::npos, result.output.find("Looked for it at '" + bundle.Path() + "/Data/mainData'\n"))
        << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("applicationDidBecomeActive")) << result.output;
}

// No bundle at the path: the log says so first, with the commands that write one, then the start
// fails as a missing managed image does.
TEST(PlayerProgramTest, AMissingBundleIsNamedWithTheCommandThatWritesOne)
{
    const std::string nowhere = "/tmp/velto-no-bundle-here";
    const ProcessResult result =
        RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", nowhere, "-headless", "-frames", "3"});
    EXPECT_EQ(1, result.exitCode) << result.output;
    const size_t named = result.output.find("No game bundle is at '" + nowhere + "' (it has no \"Data\" folder): "
                                            "'velto_write_game_data FOLDER' writes the golf game's bundle");
    const size_t failed = result.output.find("   TAMRIX intialization failed\n");
    ASSERT_NE(std::string::npos, named) << result.output;
    ASSERT_NE(std::string::npos, failed) << result.output;
    EXPECT_LT(named, failed);
    EXPECT_EQ(std::string::npos, result.output.find("managed image")) << result.output;
}

// Asked for a window where there is no display: one line says so, and the run goes on headless
// without the display libraries' own complaints.
TEST(PlayerProgramTest, WithoutADisplayTheRunSaysItIsHeadless)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    std::vector<std::string> arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                                          VELTO_PLAYER_PROGRAM};
    for (const std::string& argument : PlayerArguments(bundle, {"-frames", "3"}))
        if (argument != "-headless")
            arguments.push_back(argument);
    const ProcessResult result = RunProcess("env", arguments);
    EXPECT_EQ(0, result.exitCode) << result.output;
    const std::string said =
        "No display was found (neither DISPLAY nor WAYLAND_DISPLAY is set): the player runs headless\n";
    const size_t at = result.output.find(said);
    EXPECT_NE(std::string::npos, at) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("No display", at + 1)) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("XDG_RUNTIME_DIR")) << result.output;
}

TEST(PlayerProgramTest, TheMinimalDataFolderRunsTheRequestedFramesHeadlessAndExitsWithCode0)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    // With a device, without one, and with the bundle given relative to the working folder.
    for (int run = 0; run < 3; ++run)
    {
        const char* graphics = run == 0 ? "" : "-nographics";
        std::vector<std::string> more = {"-frames", "12"};
        if (graphics[0])
            more.push_back(graphics);
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, more, run == 2));
        EXPECT_EQ(0, result.exitCode) << graphics << "\n" << result.output;
        size_t at = 0;
        for (const char* line : {"-> applicationDidFinishLaunching()\n", "-> applicationDidBecomeActive()\n",
                                 "Initialize engine version: 5.1.1p4", "-> applicationWillTerminate()\n"})
        {
            at = result.output.find(line, at);
            EXPECT_NE(std::string::npos, at) << line << "\n" << result.output;
            if (at == std::string::npos)
                break;
        }
        EXPECT_EQ(std::string::npos, result.output.find("PlayerLoop called recursively")) << result.output;
    }
}

TEST(PlayerProgramTest, ScriptedEventsResignAndReactivateTheRunningPlayer)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const std::string preferences = SeedPreferences(bundle);
    const ProcessResult result = RunProcess(
        VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-shellEvents", "resign@0.5,activate@1,terminate@1.5"}));
    EXPECT_EQ(0, result.exitCode) << result.output;
    size_t at = 0;
    for (const char* line : {"-> applicationDidBecomeActive()\n", "-> applicationWillResignActive()\n",
                             "-> applicationDidBecomeActive()\n", "-> applicationWillTerminate()\n"})
    {
        at = result.output.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << "\n" << result.output;
        ++at;
    }
    // Saved at the pause and at shutdown, with nothing changed: the file is as it was.
    EXPECT_EQ(kSeededPreferences, ReadWholeFile(preferences));
    EXPECT_EQ(std::string::npos, result.output.find("Preferences could not be written")) << result.output;
}

TEST(PlayerProgramTest, AMalformedEventScriptIsRefused)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const ProcessResult result =
        RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-shellEvents", "resign@soon"}));
    EXPECT_EQ(1, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("Malformed -shellEvents script: resign@soon")) << result.output;
}
// A missing, empty, cut or damaged built-in resource file leaves the content without its shaders
// and materials: the start ends with exit code 1, and the log names the file and the reason once.
TEST(PlayerProgramTest, AnUnreadableBuiltinResourceFileEndsTheStartWithExitCode1)
{
    struct Damage
    {
        const char* what;
        void (*apply)(const std::string& path);
        const char* reason;
    };
    const Damage damages[] = {
        {"missing", [](const std::string& path) { std::filesystem::remove(path); }, "the file is missing"},
        {"empty", [](const std::string& path) { std::filesystem::resize_file(path, 0); }, "the file is empty"},
        {"truncated", [](const std::string& path) { std::filesystem::resize_file(path, 100); }, "it is cut short"},
        {"damaged header",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(8);
             file.put(char(0x7f));
         },
         "its format version"},
    };
    for (const Damage& damage : damages)
    {
        TemporaryBundle bundle;
        ASSERT_TRUE(bundle.Written());
        const std::string file = bundle.Path() + "/Data/velto default resources";
        damage.apply(file);
        const ProcessResult result =
            RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-frames", "2"}));
        EXPECT_EQ(1, result.exitCode) << damage.what << "\n" << result.output;
        const std::string logged = "The built-in resource file '" + file + "' could not be read (" + damage.reason;
        const size_t at = result.output.find(logged);
        EXPECT_NE(std::string::npos, at) << damage.what << "\n" << result.output;
        EXPECT_EQ(std::string::npos, result.output.find(logged, at + 1)) << "logged once: " << damage.what;
    }
}
} // namespace

namespace
{
// The program's own switches: the help and the version exit 0 before the player starts.
TEST(PlayerProgramTest, HelpAndVersionPrintAndExitWith0InEitherDashForm)
{
    const struct
    {
        const char* argument;
        const char* printed;
    } cases[] = {
        {"-help", "  -writeFrames FOLDER"}, {"--help", "  -writeFrames FOLDER"}, {"-h", "  -frames N"},
        {"-HELP", "until it is stopped"},   {"-version", "5.1.1p4"},           {"--version", "5.1.1p4"},
    };
    for (const auto& c : cases)
    {
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, {c.argument});
        EXPECT_EQ(0, result.exitCode) << c.argument << "\n" << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.printed)) << c.argument << "\n" << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("applicationDidFinishLaunching")) << c.argument;
    }
}

// The player's reference page lists every switch the help prints, with its value's placeholder.
TEST(PlayerProgramTest, ThePlayersDocumentListsEverySwitchTheHelpPrints)
{
    std::ifstream in(VELTO_PLAYER_DOC);
    ASSERT_TRUE(in) << VELTO_PLAYER_DOC;
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const PlayerSwitch* s = GetPlayerSwitches(); s->name; ++s)
    {
        const std::string written = std::string("`-") + s->name + (s->value ? std::string(" ") + s->value : "") + "`";
        EXPECT_NE(std::string::npos, document.find(written)) << written << " is not in " << VELTO_PLAYER_DOC;
    }
}

// Bad values and combinations are refused with exit code 2 before the player starts, naming the value.
TEST(PlayerProgramTest, BadSwitchValuesExitWith2NamingTheValue)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"-frames", "abc"}, "\"abc\""},
        {{"-frames", "0"}, "\"0\""},
        {{"-frames", "-1"}, "\"-1\""},
        {{"-frames", ""}, "\"\""},
        {{"-frames", "99999999999"}, "\"99999999999\""},
        {{"-frames", "1.5"}, "\"1.5\""},
        {{"-frames", "3abc"}, "\"3abc\""},
        {{"-frames", "+3"}, "\"+3\""},
        {{"--frames", " 3"}, "\" 3\""},
        {{"-frames"}, "-frames takes a whole number of 1 or more, and none was given"},
        {{"-writeFramesEvery", "0"}, "\"0\""},
        {{"-writeFrames", "/tmp/x", "-nographics"}, "cannot run with -nographics"},
        {{"-writeFrames", ""}, "-writeFrames takes a folder"},
        {{"-inputScript", ""}, "-inputScript takes a file"},
        {{"-startLevel", ""}, "-startLevel takes a scene name or a level index"},
        {{"-startDateTime", "2025-02-29T10:00:00"}, "\"2025-02-29T10:00:00\""},
        {{"-logStackTrace", "warnings"}, "\"warnings\""},
        {{"-logStackTrace", "log,"}, "\"log,\""},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments = {"-bundlePath", "/nonexistent", "-headless"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, arguments);
        EXPECT_EQ(2, result.exitCode) << c.arguments[0] << " " << c.named << "\n" << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.named)) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("applicationDidFinishLaunching")) << result.output;
    }
}

// The value of -logStackTrace names the log types (error, assert, warning, log, exception) whose
// script messages carry a trace; a word that names none refuses the whole value.
TEST(PlayerProgramTest, TheStackTraceSwitchNamesTheLogTypesThatCarryATrace)
{
    const struct
    {
        const char* text;
        bool parsed;
        bool carries[5];
    } cases[] = {
        {"log", true, {false, false, false, true, false}},
        {"ERROR,Exception", true, {true, false, false, false, true}},
        {"warning,all", true, {true, true, true, true, true}},
        {"none", true, {false, false, false, false, false}},
        {"", false, {true, true, true, false, true}},
        {"log,", false, {true, true, true, false, true}},
        {"none,log", false, {true, true, true, false, true}},
        {"logs", false, {true, true, true, false, true}},
    };
    for (const auto& c : cases)
    {
        bool carries[5] = {true, true, true, false, true};
        EXPECT_EQ(ParseStackTraceLogTypes(c.text, carries), c.parsed) << c.text;
        for (int type = 0; type < 5; ++type)
            EXPECT_EQ(carries[type], c.carries[type]) << c.text << " type " << type;
    }
}

// A switch the player does not know is named once and the run goes on; double dashes count.
TEST(PlayerProgramTest, AnUnknownSwitchIsWarnedOnceAndTheRunGoesOn)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const ProcessResult result = RunProcess(
        VELTO_PLAYER_PROGRAM,
        PlayerArguments(bundle, {"--nographics", "-myGameSwitch", "level2", "--frames", "2", "-myGameSwitch"}));
    EXPECT_EQ(0, result.exitCode) << result.output;
    const std::string warning = "Unknown switch -myGameSwitch (ignored; -help lists the switches)";
    const size_t at = result.output.find(warning);
    EXPECT_NE(std::string::npos, at) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find(warning, at + 1)) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Unknown switch -frames")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Unknown switch -nographics")) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("-> applicationWillTerminate()")) << result.output;
}

// "-startLevel" takes a scene name or a build index; one that no level answers to ends the start
// with exit code 1, naming it, before any frame runs.
TEST(PlayerProgramTest, AStartLevelNoSceneAnswersToEndsTheStartWith1)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const struct
    {
        const char* level;
        int exitCode;
    } cases[] = {{"0", 0}, {"Nowhere", 1}, {"7", 1}};
    for (const auto& c : cases)
    {
        const ProcessResult result =
            RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-frames", "2", "-startLevel", c.level}));
        EXPECT_EQ(c.exitCode, result.exitCode) << c.level << "\n" << result.output;
        const bool refused = result.output.find(std::string("the build settings have no level \"") + c.level + "\"") != std::string::npos;
        EXPECT_EQ(c.exitCode == 1, refused) << c.level << "\n" << result.output;
    }
}
} // namespace

namespace
{
// A frame folder that cannot take files ends the run at the first frame with exit code 1, naming
// the path and the reason, even when every frame was to be written.
TEST(PlayerProgramTest, AnUnwritableFrameFolderExitsWith1NamingThePathAndTheReason)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const std::string file = bundle.Path() + "/Info.settings";
    const struct
    {
        std::string folder;
        std::vector<std::string> more;
        std::string logged;
    } cases[] = {
        {"/dev/null/x", {"-frames", "3"}, "The frame could not be written to /dev/null/x/frame.png: Not a directory"},
        {"/dev/null/x", {"-frames", "500", "-writeFramesEvery", "1"}, "/dev/null/x/frame-00001.png: Not a directory"},
        {file, {"-frames", "3"}, "The frame could not be written to " + file + "/frame.png: "},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> more = {"-writeFrames", c.folder};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, more));
        EXPECT_EQ(1, result.exitCode) << c.logged << "\n" << result.output;
        const size_t at = result.output.find(c.logged);
        EXPECT_NE(std::string::npos, at) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("could not be written", at + c.logged.size())) << "reported once\n"
                                                                                        << result.output;
        EXPECT_NE(std::string::npos, result.output.find("-> applicationWillTerminate()")) << result.output;
    }
}

// A frame folder on a full file system: the run ends with exit code 1 naming the system's cause,
// and the frame written before stays whole, with nothing else left beside it.
TEST(PlayerProgramTest, AFullDiskNamesTheCauseAndLeavesNoCutFrame)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const std::string frames = bundle.Path() + "/full";
    std::filesystem::create_directories(frames);
    // A file system of one page, in a mount namespace of the run's own.
    const std::string mount = "mount -t tmpfs -o size=4k tmpfs '" + frames + "'";
    if (RunProcess("unshare", {"-m", "sh", "-c", mount}).exitCode != 0)
        GTEST_SKIP() << "no right to mount a small file system here";
    std::string command = mount + " && printf old > '" + frames + "/frame.png' && '" + VELTO_PLAYER_PROGRAM + "'";
    for (const std::string& argument : PlayerArguments(bundle, {"-writeFrames", frames, "-frames", "3"}))
        command += " '" + argument + "'";
    command += "; code=$?; echo; echo \"left: $(ls -A '" + frames + "') $(cat '" + frames + "/frame.png')\"; exit $code";
    const ProcessResult result = RunProcess("unshare", {"-m", "sh", "-c", command});
    EXPECT_EQ(1, result.exitCode) << result.output;
    const std::string logged = "The frame could not be written to " + frames + "/frame.png: No space left on device";
    const size_t at = result.output.find(logged);
    EXPECT_NE(std::string::npos, at) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("could not be written", at + logged.size())) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("left: frame.png old")) << result.output;
}

struct SignalledRun
{
    bool stopped = false; // still running when the signal came, and ended by exit
    int exitCode = -1;
    std::string log;
};

// The player on the bundle with the switches, stopped by the signal once its log shows frames
// being drawn: a memory warning at second 1 of the headless clock, 30 frames in.
SignalledRun StopBySignal(const TemporaryBundle& bundle, int signalNumber, const std::vector<std::string>& more)
{
    const std::string log = bundle.Path() + "/player.log";
    std::vector<std::string> switches = {"-shellEvents", "memorywarning@1"};
    switches.insert(switches.end(), more.begin(), more.end());
    std::vector<std::string> arguments = {VELTO_PLAYER_PROGRAM};
    for (const std::string& argument : PlayerArguments(bundle, switches))
        arguments.push_back(argument);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    SignalledRun run;
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0)
    {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool exited = false;
    while (!exited && ReadWholeFile(log).find("applicationDidReceiveMemoryWarning") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
    {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited)
    {
        kill(pid, signalNumber);
        run.stopped = waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        run.exitCode = run.stopped ? WEXITSTATUS(status) : -1;
    }
    run.log = ReadWholeFile(log);
    return run;
}

// A stop signal ends a run without a frame limit through the normal termination: the last frame is
// written, the preferences saved, and the exit code is 128 + the signal.
TEST(PlayerProgramTest, AStopSignalEndsTheRunCleanlyWith128PlusTheSignal)
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
    {
        TemporaryBundle bundle;
        ASSERT_TRUE(bundle.Written());
        const std::string preferences = SeedPreferences(bundle);
        const std::string frames = bundle.Path() + "/frames";
        const SignalledRun run = StopBySignal(bundle, signalNumber, {"-writeFrames", frames});
        ASSERT_TRUE(run.stopped) << "the player ended before the signal\n" << run.log;
        EXPECT_EQ(128 + signalNumber, run.exitCode) << run.log;
        EXPECT_NE(std::string::npos, run.log.find("-> applicationWillTerminate()")) << run.log;
        Picture picture;
        EXPECT_TRUE(ReadPNG(frames + "/frame.png", picture)) << run.log;
        EXPECT_EQ(kSeededPreferences, ReadWholeFile(preferences)) << signalNumber;
    }
}

// The last frame written is the first scene as drawn: its clear colour, and the red sprite where it
// stands.
void ExpectFirstSceneWritten(const std::string& frames, const std::string& log)
{
    Picture picture;
    ASSERT_TRUE(ReadPNG(frames + "/frame.png", picture)) << log;
    const FirstScene::Colour8 clear = PixelAtWorld(picture, FirstScene::kOrthographicSize, 2.7f, 4.9f);
    const FirstScene::Colour8 red = PixelAtWorld(picture, FirstScene::kOrthographicSize, -1.5f, 3.0f);
    EXPECT_EQ(FirstScene::kBackground.b, clear.b);
    EXPECT_EQ(255, red.r);
    EXPECT_EQ(0, red.b);
}

// A stop signal long before '-frames': the frame the run ends on is read back and written, though
// the frame limit alone would read back only its own frame; with the threaded device too, whose
// render thread presents.
TEST(PlayerProgramTest, AStopSignalBeforeTheFrameLimitWritesTheFrameTheRunEndsOn)
{
    const struct
    {
        int signalNumber;
        bool threaded;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}};
    for (const auto& c : cases)
    {
        TemporaryBundle bundle;
        ASSERT_TRUE(bundle.Written());
        const std::string frames = bundle.Path() + "/frames";
        std::vector<std::string> more = {"-frames", "100000", "-writeFrames", frames};
        if (c.threaded)
            more.push_back("-threadedRendering");
        const SignalledRun run = StopBySignal(bundle, c.signalNumber, more);
        ASSERT_TRUE(run.stopped) << "the player ended before the signal\n" << run.log;
        EXPECT_EQ(128 + c.signalNumber, run.exitCode) << run.log;
        EXPECT_NE(std::string::npos, run.log.find("Stopped by ")) << run.log;
        EXPECT_EQ(std::string::npos, run.log.find("No frame was rendered")) << run.log;
        ExpectFirstSceneWritten(frames, run.log);
    }
}

// A terminate event long before '-frames' ends the run on a frame that was not read back at its
// present: the surface still holds it, and it is written; with the threaded device too.
TEST(PlayerProgramTest, ATerminateEventBeforeTheFrameLimitWritesTheLastFrame)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        TemporaryBundle bundle;
        ASSERT_TRUE(bundle.Written());
        const std::string frames = bundle.Path() + "/frames";
        std::vector<std::string> more = {"-frames", "100000", "-writeFrames", frames, "-shellEvents", "terminate@1"};
        if (threaded)
            more.push_back("-threadedRendering");
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, more));
        EXPECT_EQ(0, result.exitCode) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("No frame was rendered")) << result.output;
        ExpectFirstSceneWritten(frames, result.output);
    }
}
} // namespace

namespace
{
// "-logFile" takes the whole log; a file that cannot be opened fails the start naming it.
TEST(PlayerProgramTest, TheLogGoesToTheLogFileOrTheStartFailsNamingIt)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const std::string log = bundle.Path() + "/player.log";
    ProcessResult result =
        RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-frames", "2", "-logFile", log}));
    EXPECT_EQ(0, result.exitCode) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("applicationWillTerminate")) << result.output;
    std::ifstream file(log);
    const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, logged.find("-> applicationWillTerminate()")) << logged;

    result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-frames", "2", "-logFile", "/dev/null/x"}));
    EXPECT_EQ(1, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("The log file '/dev/null/x' cannot be opened: Not a directory"))
        << result.output;
}
} // namespace

namespace
{
// A start that cannot do what was asked fails with exit code 1 and its message, before the run.
TEST(PlayerProgramTest, AMissingManagedImageOrARefusedInputScriptFailsTheStart)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    const std::string managed = bundle.Path() + "/Data/Managed/";
    std::ofstream(bundle.Path() + "/bad.txt") << "0 touch 0 began 10 10\n1 touch 12 moved 10 10\n";
    const struct
    {
        const char* removed;
        std::vector<std::string> more;
        std::string logged;
    } cases[] = {
        {"VeltoEngine.dll", {}, "The managed image '" + managed + "VeltoEngine.dll' could not be loaded, quitting player!"},
        {"mscorlib.dll", {}, "The managed image '" + managed + "mscorlib.dll' is missing, quitting player!"},
        {nullptr, {"-inputScript", bundle.Path() + "/bad.txt"}, "Input script: line 2: touch finger \"12\" is not a whole number from 0 to 9"},
        {nullptr, {"-inputScript", bundle.Path()}, "Input script: '" + bundle.Path() + "' is a folder, not a script"},
        {nullptr, {"-inputScript", "/nonexistent/x.txt"}, "Input script: cannot open '/nonexistent/x.txt': No such file"},
    };
    for (const auto& c : cases)
    {
        const std::string moved = c.removed ? managed + c.removed : std::string();
        if (c.removed)
            std::filesystem::rename(moved, moved + ".away");
        std::vector<std::string> more = {"-frames", "3"};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, more));
        if (c.removed)
            std::filesystem::rename(moved + ".away", moved);
        EXPECT_EQ(1, result.exitCode) << c.logged << "\n" << result.output;
        EXPECT_NE(std::string::npos, result.output.find(c.logged)) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("applicationWillTerminate")) << result.output;
    }
}

// The log is one stream, standard output, whether it is a pipe, a file or a terminal: nothing
// is lost with standard error thrown away, and the start prints no line with a pointer value.
TEST(PlayerProgramTest, TheLogIsStandardOutputWhateverItIs)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    std::string player = "'" + std::string(VELTO_PLAYER_PROGRAM) + "'";
    for (const std::string& argument : PlayerArguments(bundle, {"-frames", "2"}))
        player += " '" + argument + "'";
    const std::string file = bundle.Path() + "/stdout.txt";
    const struct
    {
        const char* what;
        std::string command;
        bool toFile;
    } cases[] = {
        {"pipe", player + " 2>/dev/null", false},
        {"file", player + " 2>/dev/null >'" + file + "'", true},
        {"terminal", "script -qec \"" + player + " 2>/dev/null\" /dev/null", false},
    };
    for (const auto& c : cases)
    {
        const ProcessResult result = RunProcess("sh", {"-c", c.command});
        const std::string output = c.toFile ? ReadWholeFile(file) : result.output;
        EXPECT_EQ(0, result.exitCode) << c.what << "\n" << output;
        for (const char* line : {"-> applicationDidFinishLaunching()", "Initialize engine version: 5.1.1p4",
                                 "OPENGL LOG: Creating OpenGL", "(Filename: Runtime/Bindings/DebugBindings.cpp",
                                 "-> applicationWillTerminate()"})
            EXPECT_NE(std::string::npos, output.find(line)) << c.what << ": " << line << "\n" << output;
        EXPECT_EQ(std::string::npos, output.find("registered mono modules")) << c.what;
        EXPECT_EQ(std::string::npos, output.find("0x")) << c.what << "\n" << output;
    }
}
} // namespace

namespace
{
// A damaged type tree in the first scene's shared assets: either the file cannot be opened (the
// start ends with 1) or the objects of that type are not loaded (the run goes on); both name the
// file. Offsets into the data-folder writer's sharedassets0.assets, with the byte they hold.
struct TypeTreeByte
{
    long offset;
    unsigned char stored;
    unsigned char damaged;
    int exitCode;
    const char* logged;
};
} // namespace

TEST(PlayerProgramTest, ADamagedTypeTreeOfTheFirstSceneIsNamedAndAMissingFileEndsTheStartWith1)
{
    const TypeTreeByte bytes[] = {
        // A colour channel's type string moved out of the common strings: the materials go.
        {1704, 0x80, 0x00, 0, "The Material object 11 of the file '"},
        {1704, 0x80, 0x01, 1, "the stored type tree of class 21 is malformed"},
        // The shader tree's root one level down.
        {9271, 0x00, 0x01, 1, "the stored type tree of class 48 is malformed"},
        // A sprite border's type string within and past the common strings.
        {10712, 0x00, 0x01, 0, "The Sprite object 4 of the file '"},
        {10712, 0x00, 0x04, 1, "the stored type tree of class 213 is malformed"},
        {11481, 0x00, 0x01, 1, "the stored type tree of class 213 is malformed"},
    };
    for (const TypeTreeByte& damage : bytes)
    {
        SCOPED_TRACE(testing::Message() << "byte " << damage.offset << " = " << int(damage.damaged));
        TemporaryBundle bundle;
        ASSERT_TRUE(bundle.Written());
        const std::string file = bundle.Path() + "/Data/sharedassets0.assets";
        {
            std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
            stream.seekg(damage.offset);
            ASSERT_EQ(damage.stored, static_cast<unsigned char>(stream.get())) << "the writer's layout moved";
            stream.seekp(damage.offset);
            stream.put(char(damage.damaged));
        }
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-frames", "2"}));
        EXPECT_EQ(damage.exitCode, result.exitCode) << result.output;
        EXPECT_NE(std::string::npos, result.output.find(damage.logged)) << result.output;
        EXPECT_NE(std::string::npos, result.output.find("sharedassets0.assets")) << result.output;
        if (damage.exitCode == 0)
            EXPECT_NE(std::string::npos,
                      result.output.find("The scene 'mainData' is loaded without 3 objects of the file "
                                         "'sharedassets0.assets'"))
                << result.output;
        else
            EXPECT_NE(std::string::npos, result.output.find("The asset file 'sharedassets0.assets' of the level 'mainData' "
                                                            "could not be loaded: the stored type tree of class"))
                << result.output;
    }
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    std::filesystem::remove(bundle.Path() + "/Data/sharedassets0.assets");
    const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, PlayerArguments(bundle, {"-nographics", "-frames", "2"}));
    EXPECT_EQ(1, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("The asset file 'sharedassets0.assets' of the level 'mainData' could "
                                                    "not be loaded: file not found"))
        << result.output;
}
