/*
 * Checks the player's command line and turns it into run options or an exit code.
 * ReadPlayerCommandLine answers help and version first, then warns of unknown switches and
 * validates the values; the options are published only when everything passes. Warnings and counts
 * are read from argv directly and the rest through the engine's command-line functions, so both
 * must describe the same arguments. AcceptDoubleDashSwitches has to run before the argv scans,
 * which match names after a single dash.
 */
#include "Classes/PlayerCommandLine.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "Classes/HeadlessDateTime.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
// Drives both the help text and the recognition of switches, so a switch without a row here is
// reported as unknown. A non-null second field means the switch takes the next argument as its
// value. The row of nulls ends the loops over the table, so new rows go above it.
const PlayerSwitch kSwitches[] = {
    {"bundlePath", "FOLDER", "the application bundle (default: the folder of the program)"},
    {"headless", nullptr, "no window: a fixed-step clock draws into an off-screen surface"},
    {"batchmode", nullptr, "as -headless, and the run is not interactive"},
    {"nographics", nullptr, "no graphics device (refused with -writeFrames)"},
    {"frames", "N", "stop after N frames (N >= 1); without it a run goes on until it is stopped"},
    {"frametime", nullptr, "print the frame-time report at exit"},
    {"writeFrames", "FOLDER", "write the last frame to FOLDER/frame.png"},
    {"writeFramesEvery", "N", "with -writeFrames, also write every Nth frame (N >= 1) to FOLDER/frame-NNNNN.png"},
    {"shellEvents", "SCRIPT", "life-cycle events on the headless clock, \"resign@1,activate@2,terminate@3\" (seconds)"},
    {"inputScript", "FILE", "replay touches, keys and sensors on a headless run (docs/InputScript.md)"},
    {"startLevel", "SCENE", "start at the level of that scene name or build index in place of the first"},
    {"startDateTime", "YYYY-MM-DDTHH:MM:SS", "the local date and time a headless run starts at (default 2025-06-02T09:00:00)"},
    {"logFile", "FILE", "append the log (standard output and error) to FILE"},
    {"logStackTrace", "TYPES", "the log types whose script messages carry a stack trace: a list of error, assert, warning, log, exception joined by ',', or all or none (default error,assert,warning,exception)"},
    {"automated", nullptr, "the run is not interactive"},
    {"runUnitTests", nullptr, "mark the run as a unit-test run"},
    {"threadedRendering", nullptr, "draw through the threaded device: the GL calls run on a render thread"},
    {"no-extensions", nullptr, "use no OpenGL ES extension"},
    {"metalStandIn", nullptr, "choose Metal over the recording stand-in (nothing is drawn; for traces)"},
    {"metalTrace", "FILE", "with -metalStandIn, write the stand-in's record of every Metal message to FILE at exit"},
    {"fmoddebuglevel", "N", "the audio library's debug level"},
    {"fmodprofiler", nullptr, "start the audio library's profiler"},
    {"version", nullptr, "print the engine version and exit"},
    {"help", nullptr, "print this list and exit (also -h)"},
    {nullptr, nullptr, nullptr},
};

PlayerRunOptions g_Options;
int g_RunExitCode = 0;

const PlayerSwitch* FindPlayerSwitch(const char* argument)
{
    if (argument == nullptr || argument[0] != '-')
        return nullptr;
    // Only one dash is skipped and case is ignored: "-H" finds "help", while "--frames" would be
    // looked up as "-frames" and not found.
    const char* name = strcasecmp(argument + 1, "h") == 0 ? "help" : argument + 1;
    for (const PlayerSwitch* s = kSwitches; s->name; ++s)
        if (strcasecmp(name, s->name) == 0)
            return s;
    return nullptr;
}

// "-x" is a switch; "-", "-1" and "-.5" are values.
bool LooksLikeSwitch(const char* argument)
{
    return argument && argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9') &&
           argument[1] != '.';
}

void PrintHelp(std::FILE* out)
{
    std::fprintf(out, "Usage: velto-player [switches]   (one or two dashes; names in any case)\n");
    for (const PlayerSwitch* s = kSwitches; s->name; ++s)
    {
        std::string left = std::string("-") + s->name;
        if (s->value)
            left += std::string(" ") + s->value;
        // 26 is a minimum width: a longer entry such as -startDateTime with its value pushes its
        // help text to the right instead of being cut.
        std::fprintf(out, "  %-26s %s\n", left.c_str(), s->help);
    }
}

// The argument after the switch, whatever it begins with: "-frames -1" is a bad count, not a
// missing one.
bool CountValue(int argc, char** argv, const char* name, int& value, std::FILE* errors)
{
    // The first occurrence decides, and later ones are not looked at. When the switch is absent
    // the result is true and the value keeps the default the caller put there.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] == '-' && strcasecmp(argv[i] + 1, name) == 0)
        {
            const char* text = i + 1 < argc && argv[i + 1] ? argv[i + 1] : nullptr;
            if (text && ParsePositiveCount(text, value))
                return true;
            if (text)
                std::fprintf(errors, "-%s takes a whole number of 1 or more, not \"%s\"\n", name, text);
            else
                std::fprintf(errors, "-%s takes a whole number of 1 or more, and none was given\n", name);
            return false;
        }
    return true;
}
} // namespace

const PlayerSwitch* GetPlayerSwitches()
{
    return kSwitches;
}

// Moves the argv pointers forward by one character and leaves the text itself alone: "--frames" is
// then read as "-frames". A bare "--" and anything with three dashes stay as they are.
void AcceptDoubleDashSwitches(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] == '-' && argv[i][1] == '-' && argv[i][2] != '\0' && argv[i][2] != '-')
            ++argv[i];
}

bool ParsePositiveCount(std::string_view text, int& value)
{
    int parsed = 0;
    // from_chars would accept a minus sign, so the first character must be a digit; this also
    // turns away "+5" and " 5".
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9'))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // "10x" stops before the end of the text, "99999999999" is out of range for an int and "0" is
    // below 1; each is refused and the caller's value stays unchanged.
    if (error != std::errc() || end != text.data() + text.size() || parsed < 1)
        return false;
    value = parsed;
    return true;
}

bool ParseStackTraceLogTypes(std::string_view text, bool (&carries)[5])
{
    static const char* const kNames[5] = {"error", "assert", "warning", "log", "exception"};
    // Filled apart from the caller's array, which is written only once the whole text has been
    // accepted. "error,log" gives true, false, false, true, false.
    bool parsed[5] = {};
    // "none" counts only as the whole text; within a list such as "none,error" it is an unknown
    // word and the list is refused.
    if (text.size() == 4 && strncasecmp(text.data(), "none", 4) == 0)
    {
        std::copy(parsed, parsed + 5, carries);
        return true;
    }
    // The test is <= so that an empty last word is still examined: "" and "error," both reach a
    // word that matches nothing and are refused. After the final word, start is size + 1 and the
    // loop ends.
    for (size_t start = 0; start <= text.size();)
    {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        bool known = false;
        // Runs through all five types without stopping at a match, because "all" has to set each
        // of them. Lengths are compared first, since a view is not null-terminated and "err" would
        // otherwise match as a prefix.
        for (int type = 0; type < 5; ++type)
            if ((word.size() == std::strlen(kNames[type]) && strncasecmp(word.data(), kNames[type], word.size()) == 0) ||
                (word.size() == 3 && strncasecmp(word.data(), "all", 3) == 0))
                parsed[type] = known = true;
        if (!known)
            return false;
        start = end + 1;
    }
    std::copy(parsed, parsed + 5, carries);
    return true;
}

const PlayerRunOptions& GetPlayerRunOptions()
{
    return g_Options;
}

namespace
{
// Scripts may read switches of their own, so an unknown one is named once and the run goes on.
void WarnUnknownSwitches(int argc, char** argv, std::FILE* errors)
{
    std::set<std::string> warned;
    for (int i = 1; i < argc; ++i)
    {
        if (!LooksLikeSwitch(argv[i]))
            continue;
        const PlayerSwitch* known = FindPlayerSwitch(argv[i]);
        if (known == nullptr)
        {
            // insert reports whether the text is new to the set, so a repeated switch is named
            // once. The comparison is by exact text, so two spellings in different case are each
            // named.
            if (warned.insert(argv[i]).second)
                std::fprintf(errors, "Unknown switch %s (ignored; -help lists the switches)\n", argv[i]);
            continue;
        }
        // The value of a known switch is stepped over, so "-logFile -odd" does not report "-odd".
        // For an unknown switch there is no telling whether a value follows, so the next argument
        // is examined as usual.
        if (known->value && i + 1 < argc)
            ++i;
    }
}

// -logFile: both streams go to the file, appended; false when it cannot be opened.
bool RedirectToLogFile(std::FILE* out, std::FILE* errors)
{
    const std::string path = GetFirstCommandLineValue("logFile");
    // An empty path never reaches open, so errno is consulted below only after a real failure to
    // open.
    const int file = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0)
    {
        std::fprintf(errors, "The log file '%s' cannot be opened: %s\n", path.c_str(),
                     path.empty() ? "no file was given" : std::strerror(errno));
        return false;
    }
    // Text still buffered must go to the old destination; left until after dup2, it would land in
    // the log file.
    std::fflush(out);
    std::fflush(errors);
    // Both standard descriptors now share one open file, so code that writes to either reaches the
    // log without knowing of it. The copies do not inherit O_CLOEXEC, and the original descriptor
    // is no longer needed after them.
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    close(file);
    return true;
}

// A player's log keeps plain script messages to one line each: their trace is the same few
// frames every time, while errors and exceptions need theirs to be found.
bool ApplyStackTraceTypes(std::FILE* errors)
{
    // Same order as kNames, with only log switched off. The loop below casts the index to LogType,
    // so that enumeration has to follow the same order.
    bool carries[5] = {true, true, true, false, true};
    if (HasCommandLineArgument("logStackTrace") && !ParseStackTraceLogTypes(GetFirstCommandLineValue("logStackTrace"), carries))
    {
        std::fprintf(errors, "-logStackTrace takes log types from error, assert, warning, log, exception joined by ',', "
                             "or all or none, not \"%s\"\n",
                     GetFirstCommandLineValue("logStackTrace").c_str());
        return false;
    }
    // Runs without the switch too, which is how the defaults take effect.
    for (int type = 0; type < 5; ++type)
        SetStackTraceLogType(LogType(type), carries[type] ? kStackTraceLogScriptOnly : kStackTraceLogNone);
    return true;
}

// The switches whose value must be there, and be of their form.
bool CheckSwitchValues(std::FILE* errors)
{
    if (HasCommandLineArgument("inputScript") && GetFirstCommandLineValue("inputScript").empty())
    {
        std::fprintf(errors, "-inputScript takes a file, and none was given\n");
        return false;
    }
    if (HasCommandLineArgument("startLevel") && GetFirstCommandLineValue("startLevel").empty())
    {
        std::fprintf(errors, "-startLevel takes a scene name or a level index, and none was given\n");
        return false;
    }
    // The parsed ticks are not used afterwards: the call is made here only to check the form.
    int64_t startTicks = 0;
    if (HasCommandLineArgument("startDateTime") &&
        !ParseHeadlessStartDateTime(GetFirstCommandLineValue("startDateTime"), startTicks))
    {
        std::fprintf(errors, "-startDateTime takes a local date and time YYYY-MM-DDTHH:MM:SS, not \"%s\"\n",
                     GetFirstCommandLineValue("startDateTime").c_str());
        return false;
    }
    // Everything below concerns -writeFrames alone, so a check for another switch belongs above
    // this early return.
    if (!HasCommandLineArgument("writeFrames"))
        return true;
    if (GetFirstCommandLineValue("writeFrames").empty())
    {
        std::fprintf(errors, "-writeFrames takes a folder, and none was given\n");
        return false;
    }
    if (HasCommandLineArgument("nographics"))
    {
        std::fprintf(errors, "-writeFrames needs a graphics device: it cannot run with -nographics\n");
        return false;
    }
    return true;
}
} // namespace

// Returns -1 when the run should go on, otherwise the exit code: 0 after help or version, 1 when
// the log file cannot be opened, 2 for a bad value.
int ReadPlayerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* errors)
{
    // Cleared first, so that an early return leaves the defaults and not the options of a previous
    // call.
    g_Options = PlayerRunOptions();
    if (HasCommandLineArgument("help") || HasCommandLineArgument("h"))
    {
        PrintHelp(out);
        return 0;
    }
    if (HasCommandLineArgument("version"))
    {
        std::fprintf(out, "velto-player %s\n", GetEngineVersionText().c_str());
        return 0;
    }
    // This and the count checks come before -logFile takes effect, so their messages go to the
    // original stream; later messages on standard error go to the log file.
    WarnUnknownSwitches(argc, argv, errors);
    // Collected in a local, so "-frames 10 -writeFramesEvery 0" fails without publishing the 10.
    PlayerRunOptions options;
    if (!CountValue(argc, argv, "frames", options.frames, errors) ||
        !CountValue(argc, argv, "writeFramesEvery", options.writeFramesEvery, errors))
        return 2;
    if (HasCommandLineArgument("logFile") && !RedirectToLogFile(out, errors))
        return 1;
    if (!ApplyStackTraceTypes(errors) || !CheckSwitchValues(errors))
        return 2;
    g_Options = options;
    return -1;
}

void SetPlayerRunFailed(int exitCode)
{
    // The first failure is kept: 3 followed by 5 leaves 3. Passing 0 never clears a failure.
    if (g_RunExitCode == 0)
        g_RunExitCode = exitCode;
}

int GetPlayerRunExitCode()
{
    return g_RunExitCode;
}

void ResetPlayerRunExitCodeForTests()
{
    g_RunExitCode = 0;
}
