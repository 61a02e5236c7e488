// Start-up of the player program on the golf game's bundle to the title scene's first frame, in
// ms: the process is started headless with graphics, and the moment counts when the player
// creates the file of its first written frame (it opens the file once frame 1 is drawn and read
// back, before the PNG is encoded), seen through inotify. The run then goes on to exit, outside
// the timed part. Peer in the same program: the same start of the engine's minimal bundle (one
// small scene, no game scripts), so the difference is what the game's bundle, scripts, tables,
// sounds and title scene add.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// The program of arguments[0], its output discarded; -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool ExitedCleanly(pid_t child)
{
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Bundles
{
    std::string work, game, minimal;
    bool ok = false;
};

const Bundles& GetBundles()
{
    static Bundles bundles;
    static bool made = false;
    if (made)
        return bundles;
    made = true;
    char pattern[] = "/tmp/velto-bench-startup-XXXXXX";
    if (!mkdtemp(pattern))
        return bundles;
    bundles.work = pattern;
    bundles.game = bundles.work + "/game";
    bundles.minimal = bundles.work + "/minimal";
    bundles.ok = ExitedCleanly(Spawn({VELTO_WRITE_GAME_DATA, bundles.game})) &&
                 ExitedCleanly(Spawn({VELTO_WRITE_DATA_FOLDER, bundles.minimal}));
    // The preferences of a save that has seen the play scene, and every run's own folders.
    std::filesystem::create_directories(bundles.work + "/config/velto3d");
    if (FILE* prefs = std::fopen((bundles.work + "/config/velto3d/com.velto.golf.prefs").c_str(), "w"))
    {
        std::fputs("q\tFirstPlay\t1\n", prefs);
        std::fclose(prefs);
    }
    setenv("XDG_CONFIG_HOME", (bundles.work + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (bundles.work + "/data").c_str(), 1);
    return bundles;
}

// Milliseconds from the spawn to the first frame's file, -1 when the run failed.
double StartToFirstFrame(const std::string& bundle, const std::string& frames)
{
    std::error_code ignored;
    std::filesystem::remove_all(frames, ignored);
    std::filesystem::create_directories(frames);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, frames.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        return -1.0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn({VELTO_PLAYER_PROGRAM, "-bundlePath", bundle, "-headless", "-frames", "2", "-writeFrames", frames,
                               "-writeFramesEvery", "1"});
    double milliseconds = -1.0;
    // A frame is written beside its name and renamed when complete: its name arrives as a move.
    alignas(inotify_event) char buffer[4096];
    while (child > 0 && milliseconds < 0.0)
    {
        // A player that fails before its first frame makes no file: it is given half a minute.
        pollfd wait = {watch, POLLIN, 0};
        if (poll(&wait, 1, 30000) <= 0)
            break;
        const ssize_t got = read(watch, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;)
        {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::strcmp(event->name, "frame-00001.png") == 0)
                milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return ExitedCleanly(child) ? milliseconds : -1.0;
}

void Start(benchmark::State& state, bool game)
{
    const Bundles& bundles = GetBundles();
    if (!bundles.ok)
    {
        state.SkipWithError("a bundle writer failed");
        return;
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const double ms = StartToFirstFrame(game ? bundles.game : bundles.minimal, bundles.work + "/frames");
        if (ms < 0.0)
        {
            state.SkipWithError("the player did not reach its first frame");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    state.counters["first_frame_ms"] = total / double(state.iterations());
    state.counters["budget_ms"] = kFrameBudgetMs;
}

void BM_GameStartToTitleFirstFrame(benchmark::State& state) { Start(state, true); }
BENCHMARK(BM_GameStartToTitleFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer: the engine's minimal bundle, started the same way.
void BM_MinimalBundleStartToFirstFrame(benchmark::State& state) { Start(state, false); }
BENCHMARK(BM_MinimalBundleStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
