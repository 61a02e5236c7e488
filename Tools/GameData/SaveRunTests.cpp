// The save across a stop: the recorded round sinks its first hole, a SIGINT ends the run mid-round,
// and the next launch on the same save folders starts with the coins the top bar showed. A saved
// user table with a cell that does not read still starts the round. The home screen's gift is
// given once the gift clock has passed, across launches.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

namespace
{
using namespace playerrun;

constexpr Rgb kInk = {48, 72, 99};
// The recorded round's first ball is in the cup at about frame 484 (three coins for a shot that
// touched nothing); its second shot is released at 978.
constexpr int kAfterHoleFrame = 540;
constexpr int kSecondShotFrame = 950;
// The coin counter's digits at the right of the top bar (frame pixels).
constexpr int kCoinX0 = 520, kCoinY0 = 40, kCoinX1 = 620, kCoinY1 = 100;

// A folder its owner may read and enter but not write into.
constexpr std::filesystem::perms kClosed = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec;

// A run, or why it could not be made.
using Played = std::variant<ProcessRun, std::string>;

class SaveRunTest : public BundleRunTest
{
protected:
    SaveRunTest() : BundleRunTest("save-run") {}
    std::string Script(const char* name) const
    {
        return (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / name).string();
    }
    std::string UserTablePath() const { return m_Work + "/data/velto3d/GolfSaveData/UserData.tsv"; }
    std::string UserTable() const { return ReadText(UserTablePath()); }

    // 300 frames of the recorded round on the data folder given, the last frame written.
    ProcessRun PlayRound(const std::string& data) const
    {
        return Play(data, Script("RecordedRound.input"), 300);
    }
    ProcessRun Play(const std::string& data, const std::string& script, int frames, const std::string& as = std::string(),
                    const std::string& player = VELTO_PLAYER_PROGRAM) const
    {
        return RunShell("cd /tmp && " + as + "env XDG_DATA_HOME='" + data + "' XDG_CONFIG_HOME='" + m_Work +
                        "/config' HOME='" + m_Work + "' '" + player + "' -bundlePath '" + m_Work +
                        "/bundle' -headless -frames " + std::to_string(frames) + " -writeFrames '" + m_Work +
                        "/frames' -inputScript '" + script + "'");
    }
    // The round as a person's player would run it: root writes anywhere, so a root test runs the
    // player as an unprivileged user. That user may not reach the build (a clone in root's home):
    // it runs a link or a copy of the player and of the round's script in the work folder, which is
    // opened to it. The reason instead when that is not possible.
    Played PlayRoundUnprivileged(const std::string& data) const
    {
        if (geteuid() != 0)
            return PlayRound(data);
        const std::string reason = OpenToUnprivileged();
        if (!reason.empty())
            return reason;
        return Play(data, m_Work + "/RecordedRound.input", 300, std::string(kUnprivileged) + SanitizerOptionsInWork(),
                    m_Work + "/velto-player");
    }

    // A sanitized player reads the suppressions its options name, in the clone: each is copied into
    // the work folder, opened to the unprivileged user, and the options given to the run name the
    // copy ("env NAME='options' " for each that names one).
    std::string SanitizerOptionsInWork() const
    {
        namespace fs = std::filesystem;
        std::string assignments;
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"})
        {
            const char* value = std::getenv(name);
            if (!value)
                continue;
            std::string options = value;
            const std::string key = "suppressions=";
            const size_t at = options.find(key);
            if (at == std::string::npos)
                continue;
            const size_t from = at + key.size();
            // Options are parted by ':' or by blanks.
            const size_t end = options.find_first_of(": \t", from);
            const fs::path source = options.substr(from, end == std::string::npos ? std::string::npos : end - from);
            const fs::path copy = fs::path(m_Work) / (std::string(name) + "-" + source.filename().string());
            std::error_code error;
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing, error);
            fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                            error);
            options.replace(from, source.string().size(), copy.string());
            assignments += "env " + std::string(name) + "='" + options + "' ";
        }
        return assignments;
    }

    static constexpr const char* kUnprivileged = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

    // Empty once the unprivileged user can run the player in the work folder on its bundle, with the
    // preferences and the frames open to it; else why not.
    std::string OpenToUnprivileged() const
    {
        if (RunShell("command -v setpriv").exitCode != 0)
            return "no setpriv to run the player unprivileged";
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path player = m_Work + "/velto-player";
        if (!fs::exists(player, error))
        {
            // A link where the build lies on the same file system and its mode lets others run it.
            fs::create_hard_link(VELTO_PLAYER_PROGRAM, player, error);
            if (error || (fs::status(player).permissions() & fs::perms::others_exec) == fs::perms::none)
            {
                fs::remove(player, error);
                if (!fs::copy_file(VELTO_PLAYER_PROGRAM, player, error))
                    return "the player could not be copied into " + m_Work + ": " + error.message();
            }
        }
        std::ofstream(m_Work + "/RecordedRound.input") << ReadText(Script("RecordedRound.input"));
        const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
        fs::create_directories(m_Work + "/frames");
        fs::permissions(m_Work, readable);
        if ((fs::status(player).permissions() & fs::perms::others_exec) == fs::perms::none)
            fs::permissions(player, readable);
        // The bundle as the writer left it under root's file mode mask.
        fs::permissions(m_Work + "/bundle", readable);
        for (const auto& entry : fs::recursive_directory_iterator(m_Work + "/bundle"))
            fs::permissions(entry.path(), entry.is_directory() ? readable : fs::perms::owner_read | fs::perms::owner_write |
                                                                               fs::perms::group_read | fs::perms::others_read);
        for (const std::string& folder : {m_Work + "/config", m_Work + "/config/velto3d", m_Work + "/frames"})
            fs::permissions(folder, fs::perms::all);
        if (fs::exists(PrefsPath(), error))
            fs::permissions(PrefsPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        const ProcessRun reach = RunShell(std::string(kUnprivileged) + "sh -c \"test -x '" + player.string() + "' && test -r '" +
                                          m_Work + "/bundle/Data/mainData' && test -r '" + m_Work + "/RecordedRound.input'\"");
        if (reach.exitCode != 0)
            return "user 65534 cannot run the player in " + m_Work + " (" + reach.output + ")";
        return std::string();
    }
};

// The highest frame number written to the folder, 0 for none.
int LastFrame(const std::string& folder)
{
    int last = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0)
            last = std::max(last, std::atoi(name.c_str() + 6));
    }
    return last;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The lines of the text that hold the part.
size_t LinesNaming(const std::string& text, const std::string& part)
{
    std::istringstream lines(text);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos;
    return count;
}

// The ink pixels of the coin counter that differ between two frames.
int CoinDigitChange(const Picture& a, const Picture& b)
{
    int count = 0;
    for (int y = kCoinY0; y < kCoinY1; ++y)
        for (int x = kCoinX0; x < kCoinX1; ++x)
            count += a.Count(x, y, x + 1, y + 1, kInk, 60) != b.Count(x, y, x + 1, y + 1, kInk, 60);
    return count;
}
} // namespace

TEST_F(SaveRunTest, AStopSignalAfterAHoleKeepsTheCoinsForTheNextStart)
{
    FirstPlay();
    const std::string frames = m_Work + "/frames", log = m_Work + "/stopped.log";
    const std::string player = VELTO_PLAYER_PROGRAM, script = Script("RecordedRound.input");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        setenv("XDG_DATA_HOME", (m_Work + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_Work + "/config").c_str(), 1);
        setenv("HOME", m_Work.c_str(), 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execl(player.c_str(), player.c_str(), "-bundlePath", (m_Work + "/bundle").c_str(), "-headless", "-frames", "3000",
              "-writeFrames", frames.c_str(), "-writeFramesEvery", "4", "-inputScript", script.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Signal once the frame after the hole is on disk, long before the second shot.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int status = 0;
    bool exited = false;
    while (!std::filesystem::exists(FramePath(frames, kAfterHoleFrame)) && std::chrono::steady_clock::now() < deadline)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited)
    {
        kill(pid, SIGINT);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    ASSERT_FALSE(exited) << "the player ended before the signal\n" << ReadText(log);
    ASSERT_TRUE(WIFEXITED(status)) << ReadText(log);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT) << "a stop signal ends the run through the normal termination";
    const std::string logged = ReadText(log);
    const size_t said = logged.find("Stopped by SIGINT (Ctrl-C)\n");
    EXPECT_NE(said, std::string::npos) << "the log says why the run ended\n" << logged;
    EXPECT_LT(said, logged.find("-> applicationWillTerminate()"));
    ASSERT_LT(LastFrame(frames), kSecondShotFrame) << "the signal came mid-round";

    // The table saved at the stop holds the hole's coins and the new best, as the preferences
    // already hold the hole.
    const std::string user = UserTable();
    EXPECT_NE(user.find("coins\tCoins\t3\n"), std::string::npos) << user;
    EXPECT_NE(user.find("best\tBest score\t1\n"), std::string::npos) << user;
    EXPECT_NE(ReadText(PrefsPath()).find("q\tTotalHoles\t1\n"), std::string::npos);

    Picture stopped, before;
    ASSERT_TRUE(stopped.Read(FramePath(frames, kAfterHoleFrame)));
    ASSERT_TRUE(before.Read(FramePath(frames, 400)));
    std::filesystem::rename(frames, m_Work + "/stopped-frames");

    // The next launch on the same save: START, and the top bar's coin counter reads what it read
    // before the signal (not the 0 of the round's start).
    const ProcessRun again = PlayHeadless(m_Work, player, 360, 4, Script("SecondRun.input"));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    Picture restarted;
    ASSERT_TRUE(restarted.Read(FramePath(frames, 352)));
    EXPECT_GT(restarted.Count(kCoinX0, kCoinY0, kCoinX1, kCoinY1, kInk, 60), 20) << "a digit in the coin counter";
    EXPECT_GT(CoinDigitChange(before, stopped), 20) << "the hole changed the counter";
    EXPECT_LT(CoinDigitChange(stopped, restarted), 5) << "the next start shows the coins of before the signal";
    EXPECT_NE(UserTable().find("coins\tCoins\t3\n"), std::string::npos) << UserTable();
}

// Coins "abc" in the saved user table, as a player editing the file might leave them: the play
// scene comes up and the recorded round sinks its two holes from the default coins; one warning
// names the file, the row and the column; the damaged file is kept beside the rewritten one, and
// the next launch reads the rewritten table without a word.
TEST_F(SaveRunTest, ACoinCellThatDoesNotReadIsTakenAsItsDefaultAndTheRoundPlays)
{
    FirstPlay();
    const std::string file = UserTablePath();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string damaged = "Key\tNote\tValue\nbest\tBest score\t0\ncoins\tCoins\tabc\ngifts\tGifts\t0\n"
                                "giftReady\tGift time\t2026:1:1:0:0:0\nrating\tRating\tNotRated\ncostume\tWorn\t0\nowned\tOwned\t0";
    std::ofstream(file, std::ios::binary) << damaged;

    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 1060, 4, VELTO_RECORDED_ROUND);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Occurrences(run.output, "Saved table "), 1u) << run.output;
    EXPECT_NE(run.output.find("Saved table " + file + ": row 1 (coins), column Value: 'abc' does not read, taken as its "
                              "default '0'; the damaged file is kept as " + file + ".damaged"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    Picture play;
    ASSERT_TRUE(play.Read(FramePath(m_Work + "/frames", 400)));
    EXPECT_GT(play.Count(0, 0, play.width, play.height / 2, colours::kSky), play.width * play.height / 8) << "the play scene";
    EXPECT_NE(ReadText(PrefsPath()).find("q\tTotalHoles\t2\n"), std::string::npos) << "the round sank its two holes";
    EXPECT_NE(UserTable().find("coins\tCoins\t6\n"), std::string::npos) << UserTable();
    EXPECT_NE(UserTable().find("best\tBest score\t2\n"), std::string::npos) << UserTable();
    EXPECT_EQ(ReadText(file + ".damaged"), damaged);

    const ProcessRun again = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 360, 4, Script("SecondRun.input"));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output.find("Saved table "), std::string::npos) << again.output;
    EXPECT_EQ(again.output.find("Exception"), std::string::npos) << again.output;
    EXPECT_NE(UserTable().find("coins\tCoins\t6\n"), std::string::npos) << UserTable();
    EXPECT_EQ(ReadText(file + ".damaged"), damaged);
}

// The gift on the home screen (COINS, then GIFT in the coin panel) across launches of one save
// (three games played): a new save's gift is ready at once; the claim sets the next one some
// minutes ahead, so a relaunch within them gives none, and one launched after them does.
TEST_F(SaveRunTest, TheCoinPanelGivesAGiftOnlyOnceTheGiftClockHasPassed)
{
    FirstPlay();
    AddPreference("q\tPlayCount\t3\nq\tLaunchCount\t3\n");
    const std::string script = m_Work + "/gift.input";
    std::ofstream(script) << "300 touch 0 began 60 434\n302 touch 0 ended 60 434\n360 touch 0 began 160 303\n362 touch 0 ended 160 303\n";
    // A user table cell by its key.
    const auto value = [this](const std::string& key) {
        std::istringstream lines(UserTable());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(key + "\t", 0) == 0)
                return line.substr(line.rfind('\t') + 1);
        return std::string();
    };
    const struct
    {
        const char* startDateTime;
        int gifts;
    } launches[] = {{"2025-06-02T09:00:00", 1}, {"2025-06-02T09:00:00", 1}, {"2025-06-02T12:00:00", 2}};
    int coins = 0, gifts = 0;
    for (const auto& launch : launches)
    {
        const ProcessRun run =
            PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 460, 460, script, std::string("-startDateTime ") + launch.startDateTime);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("further ahead"), std::string::npos) << run.output;
        EXPECT_EQ(value("gifts"), std::to_string(launch.gifts)) << launch.startDateTime << "\n" << UserTable();
        const int now = std::atoi(value("coins").c_str());
        if (launch.gifts == gifts)
        {
            EXPECT_EQ(now, coins) << "no gift while the gift clock runs, " << launch.startDateTime;
        }
        else
        {
            EXPECT_GE(now - coins, 200) << "a gift of 200 to 800 coins, " << launch.startDateTime;
            EXPECT_LE(now - coins, 800);
        }
        coins = now;
        gifts = launch.gifts;
    }
}

// Twenty players launched at once on one save: the title scene of each counts its launch, and the
// preferences file ends with every one of them counted.
TEST_F(SaveRunTest, TwentyPlayersLaunchedAtOnceEachCountALaunch)
{
    FirstPlay();
    const std::string player = VELTO_PLAYER_PROGRAM;
    const ProcessRun run = RunShell("cd '" + m_Work + "' && for i in $(seq 20); do env XDG_DATA_HOME='" + m_Work +
                                    "/data' XDG_CONFIG_HOME='" + m_Work + "/config' HOME='" + m_Work + "' '" + player +
                                    "' -bundlePath '" + m_Work + "/bundle' -headless -nographics -frames 3 > run$i.log "
                                    "2>&1 || echo \"launch $i failed\" & done; wait");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
    const std::string prefs = ReadText(PrefsPath());
    EXPECT_NE(prefs.find("q\tLaunchCount\t20\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("q\tFirstPlay\t1\n"), std::string::npos) << prefs;
}

// The data folder cannot be made: a file stands where it goes (whoever runs the player), or the
// player may not write into the folder it goes in. One error names it with the cause, whatever
// else meets it (the saves, the service stand-in's file, each with a reason of its own), the
// round plays on, and the run ends with exit code 1 since its saves are lost.
TEST_F(SaveRunTest, AnUnwritableDataFolderIsNamedOnceAndFailsTheRun)
{
    FirstPlay();
    const std::string data = m_Work + "/data", folder = data + "/velto3d";
    const struct
    {
        const char* what;
        bool closed;
        std::string cause;
    } cases[] = {
        {"a file where the data folder goes", false, "'" + folder + "' is a file"},
        {"a data folder the player may not write into", true, "Permission denied"},
    };
    namespace fs = std::filesystem;
    std::string skipped;
    for (const auto& c : cases)
    {
        std::error_code ignored;
        fs::remove_all(data, ignored);
        fs::create_directories(data);
        if (c.closed)
            fs::permissions(data, kClosed);
        else
            std::ofstream(folder) << "x";
        const Played played = c.closed ? PlayRoundUnprivileged(data) : Played(PlayRound(data));
        fs::permissions(data, fs::perms::owner_all);
        if (const std::string* reason = std::get_if<std::string>(&played))
        {
            skipped = *reason;
            continue;
        }
        const ProcessRun& run = std::get<ProcessRun>(played);
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
        const std::string named = "The persistent data folder '" + folder + "' cannot be made (" + c.cause + ")";
        EXPECT_EQ(Occurrences(run.output, named), 1u) << c.what << "\n" << run.output;
        EXPECT_EQ(LinesNaming(run.output, folder), 1u) << c.what << "\n" << run.output;
        EXPECT_EQ(Occurrences(run.output, "save folder"), 0u) << c.what << "\n" << run.output;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// The data folder is there but its save folder cannot be made or written: a file stands where the
// folder goes (whoever runs the player), the player may not write into the data folder or into
// the save folder, or a launch made the save and its folder is then another user's (the old tables
// the next launch deletes are the first to meet it). Each time one error names the save folder and
// the reason, the round plays on, and the run ends with exit code 1.
TEST_F(SaveRunTest, ASaveFolderThatCannotBeMadeOrWrittenIsNamedOnceAndFailsTheRun)
{
    FirstPlay();
    const std::string data = m_Work + "/data";
    const std::string saves = data + "/velto3d/GolfSaveData";
    // closed: the folder below the data folder the player may not write into, if any; saved: a
    // launch made the save first.
    const struct
    {
        const char* what;
        const char* closed;
        bool saved;
        const char* line;
        const char* reason;
    } cases[] = {
        {"a file where the save folder goes", nullptr, false, "Could not create the save folder ", "Not a directory"},
        {"a data folder the player may not write into", "velto3d", false, "Could not create the save folder ",
         "Permission denied"},
        {"a save folder the player may not write into", "velto3d/GolfSaveData", false, "Could not write in the save folder ",
         "Permission denied"},
        {"a save another user's", "velto3d/GolfSaveData", true,
         "Could not delete the old table BeginnerStage.tsv in the save folder ", "Permission denied"},
    };
    namespace fs = std::filesystem;
    std::string skipped;
    for (const auto& c : cases)
    {
        std::error_code ignored;
        fs::remove_all(data, ignored);
        fs::create_directories(data + "/velto3d");
        if (c.saved)
        {
            const ProcessRun first = PlayRound(data);
            ASSERT_EQ(first.exitCode, 0) << c.what << "\n" << first.output;
            ASSERT_TRUE(fs::exists(saves + "/BeginnerStage.tsv")) << c.what << "\n" << first.output;
        }
        fs::remove_all(m_Work + "/frames", ignored);
        if (c.closed)
        {
            fs::create_directories(data + "/" + c.closed);
            fs::permissions(data + "/" + c.closed, kClosed);
        }
        else
            std::ofstream(saves) << "x";
        const Played played = c.closed ? PlayRoundUnprivileged(data) : Played(PlayRound(data));
        if (c.closed)
            fs::permissions(data + "/" + c.closed, fs::perms::owner_all);
        if (const std::string* reason = std::get_if<std::string>(&played))
        {
            skipped = *reason;
            continue;
        }
        const ProcessRun& run = std::get<ProcessRun>(played);
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
        EXPECT_EQ(Occurrences(run.output, c.line + saves + ": " + c.reason), 1u) << c.what << "\n" << run.output;
        EXPECT_EQ(LinesNaming(run.output, saves), 1u) << c.what << "\n" << run.output;
        EXPECT_EQ(Occurrences(run.output, "save folder"), 1u) << c.what << "\n" << run.output;
        EXPECT_EQ(Occurrences(run.output, c.reason), 1u) << c.what << "\n" << run.output;
        // The service stand-in's file beside the saves, refused too, is not named again.
        EXPECT_EQ(Occurrences(run.output, "could not be written"), 0u) << c.what << "\n" << run.output;
        // The round still reached the play scene.
        Picture play;
        ASSERT_TRUE(play.Read(m_Work + "/frames/frame.png")) << c.what;
        EXPECT_GT(play.Count(0, 0, play.width, play.height / 2, colours::kSky), play.width * play.height / 8) << c.what;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// A quit by the content (the lesson's YES) on a save folder that cannot be made fails the run as the
// frame limit's end does, and writes its last frame.
TEST_F(SaveRunTest, AQuitOnASaveFolderThatCannotBeMadeFailsTheRunAndWritesItsLastFrame)
{
    FirstPlay();
    const std::string data = m_Work + "/data";
    std::filesystem::create_directories(data + "/velto3d");
    std::ofstream(data + "/velto3d/GolfSaveData") << "x";
    // The lesson's quit question at 400, its YES (pixels 70-300 x 625-710) at 430.
    const std::string script = m_Work + "/quit.input";
    std::ofstream(script) << ReadText(Script("TutorialQuit.input")) << "430 touch 0 began 92 334\n432 touch 0 ended 92 334\n";
    const ProcessRun run = Play(data, script, 900);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const size_t said = run.output.find("Quit by the content (Application.Quit)");
    ASSERT_NE(said, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()", said), std::string::npos) << run.output;
    EXPECT_EQ(Occurrences(run.output, "Could not create the save folder "), 1u) << run.output;
    Picture last;
    EXPECT_TRUE(last.Read(m_Work + "/frames/frame.png")) << run.output;
}

// A data folder on a full file system: one error names the save folder and the cause, the run ends
// with exit code 1, and no file half made (a table's, the service stand-in's) is left beside the
// saves.
TEST_F(SaveRunTest, AFullDiskIsNamedOnceAndLeavesNoNewFileBehind)
{
    FirstPlay();
    const std::string data = m_Work + "/data";
    std::filesystem::create_directories(data);
    // A file system of one page, in a mount namespace of the run's own.
    const std::string mount = "mount -t tmpfs -o size=4k tmpfs '" + data + "'";
    if (RunShell("unshare -m sh -c \"" + mount + "\"").exitCode != 0)
        GTEST_SKIP() << "no right to mount a small file system here";
    const std::string play = "cd /tmp && env XDG_DATA_HOME='" + data + "' XDG_CONFIG_HOME='" + m_Work + "/config' HOME='" + m_Work +
                             "' '" + VELTO_PLAYER_PROGRAM + "' -bundlePath '" + m_Work + "/bundle' -headless -frames 300 -inputScript '" +
                             Script("RecordedRound.input") + "'";
    const ProcessRun run =
        RunShell("unshare -m sh -c \"" + mount + " && " + play + "; code=\\$?; echo; echo left: \\$(cd '" + data +
                 "' && find . -type f | sort); exit \\$code\"");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string saves = data + "/velto3d/GolfSaveData";
    EXPECT_EQ(Occurrences(run.output, "Could not write in the save folder " + saves + ": No space left on device"), 1u) << run.output;
    EXPECT_EQ(Occurrences(run.output, "No space left on device"), 1u) << run.output;
    // The one page holds the first table written.
    EXPECT_NE(run.output.find("\nleft: ./velto3d/GolfSaveData/UserData.tsv\n"), std::string::npos) << run.output;
}
