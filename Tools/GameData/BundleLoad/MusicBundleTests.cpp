// The music of the running play scene across a return home: the mix the audio kit's null output
// captures (a headless run mixes on the game clock), recorded without a break from before PAUSE's
// HOME (or the prize machine's BACK) to after the play scene it loads, follows the main track as
// the writer renders it from one place on: the track goes on rather than starting over at its
// first bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/SoundManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "ScriptApi/Application/Application.h"
#include "Tools/GameData/BundleLoad/BundleLoadSupport.h"
#include "Tools/GameData/MusicTracks.h"

using namespace bundleload;
using GolfSound = Golf::SoundManager;

namespace
{
constexpr int kOutputRate = 48000;
// The mix is read every half second of the game clock (the null output keeps the newest second).
constexpr int kTurnsPerBlock = 30;
constexpr int kBlockFrames = kOutputRate * kTurnsPerBlock / 60;
// Both signals are compared at an eighth of the track's rate, each sample the mean of eight.
constexpr int kStep = 8;
constexpr double kRate = double(musictracks::kRate) / kStep;
constexpr size_t kBlock = size_t(kRate / 2);

std::vector<float> Reduce(const std::vector<float>& x)
{
    std::vector<float> out(x.size() / kStep);
    for (size_t i = 0; i < out.size(); ++i)
    {
        float sum = 0;
        for (int k = 0; k < kStep; ++k)
            sum += x[i * kStep + k];
        out[i] = sum / kStep;
    }
    return out;
}

// The mix from now on without a break: turns of the run loop, the newest half second of the
// output taken after every thirty (half a second of the headless clock).
class Recorder
{
public:
    void Turns(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Turn();
            if (++m_Turns % kTurnsPerBlock == 0)
                Take();
        }
    }
    void Until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Turns(1);
    }
    // The record at the track's rate, down to one channel, reduced.
    std::vector<float> Reduced() const
    {
        std::vector<float> mono(size_t(double(m_Stereo.size() / 2) * musictracks::kRate / kOutputRate));
        for (size_t i = 0; i < mono.size(); ++i)
        {
            const double at = double(i) * kOutputRate / musictracks::kRate;
            const size_t j = std::min(size_t(at), m_Stereo.size() / 2 - 2);
            const float f = float(at - double(j));
            mono[i] = (m_Stereo[j * 2] + m_Stereo[j * 2 + 1]) * (1 - f) + (m_Stereo[j * 2 + 2] + m_Stereo[j * 2 + 3]) * f;
        }
        return Reduce(mono);
    }

private:
    void Take()
    {
        std::vector<float> block(kBlockFrames * 2);
        unsigned got = 0;
        GetAudioManager().GetFMODSystem()->getCapturedOutput(block.data(), kBlockFrames, &got);
        EXPECT_EQ(got, unsigned(kBlockFrames)) << "the null output captured the mix";
        m_Stereo.insert(m_Stereo.end(), block.begin(), block.end());
    }
    int m_Turns = 0;
    std::vector<float> m_Stereo;
};

// How closely a stretch follows the looping track from a place on (normalised correlation).
double Follows(const std::vector<float>& track, size_t place, const std::vector<float>& x, size_t from, size_t count)
{
    double dot = 0, own = 0, energy = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const double t = track[(place + i) % track.size()];
        dot += t * x[from + i];
        own += t * t;
        energy += double(x[from + i]) * x[from + i];
    }
    return own > 0 && energy > 0 ? dot / std::sqrt(own * energy) : 0;
}
// Records the mix from three seconds before a return home to three seconds after the play scene
// it loads came up, and finds every half second of it following the main track from one place on.
void ExpectTheTrackToGoOn(const char* how, const std::vector<float>& track, const std::function<void(Recorder&)>& goHome)
{
    SCOPED_TRACE(how);
    // A second of play first, so that the output holds a whole second of mix.
    for (int i = 0; i < 60; ++i)
        Turn();
    Recorder recorder;
    recorder.Turns(3 * 60);
    Golf::GameManager* before = Game();
    goHome(recorder);
    recorder.Until([&] { return Game() && Game() != before && Game()->stageManager && Game()->stageManager->groups; }, 1200);
    ASSERT_NE(Game(), before) << "the play scene loaded again";
    recorder.Turns(3 * 60);
    const std::vector<float> mix = recorder.Reduced();
    ASSERT_GT(mix.size(), 12 * kBlock);

    // Where in the track the first two seconds lie (the tune repeats some bars: two seconds tell
    // them apart).
    size_t place = 0;
    double best = 0;
    for (size_t offset = 0; offset < track.size(); ++offset)
        if (const double c = Follows(track, offset, mix, 0, 4 * kBlock); c > best)
            best = c, place = offset;
    ASSERT_GT(best, 0.9) << "the mix holds the main track";
    for (size_t from = 0; from + kBlock <= mix.size(); from += kBlock)
    {
        const double c = Follows(track, place + from, mix, from, kBlock);
        EXPECT_GT(c, 0.8) << "the half second at " << double(from) / kRate << " s of the record is not the track from "
                          << double(place + from) / kRate << " s (" << track.size() / kRate << " s round)";
    }
    EXPECT_EQ(GolfSound::instance->CurrentTrack(), 0);
}
} // namespace

// PAUSE's HOME loads the play scene again; the prize machine's BACK loads it from the machine's
// scene, which holds no sound of its own.
TEST(MusicBundle, TheMainTrackGoesOnAcrossEachReturnHome)
{
    EnsurePlayScene();
    ASSERT_NE(Game(), nullptr) << "the play scene did not start";
    ASSERT_TRUE(GolfSound::instance);
    ASSERT_EQ(GolfSound::instance->CurrentTrack(), 0) << "the main track plays";
    ASSERT_TRUE(GolfSound::instance->musicSource->get_loop()) << "and goes round on a new save";
    const std::vector<float> track = Reduce(musictracks::Render(0).samples);
    // The music alone: the pop-up's and the buttons' sounds would blur the half seconds they fall in.
    GolfSound::instance->effectSource->set_volume(0.0f);

    ExpectTheTrackToGoOn("PAUSE's HOME", track, [](Recorder& recorder) {
        Golf::UIManager& ui = Ui();
        ui.OpenPopup(Golf::POPUP_TYPE::PAUSE);
        recorder.Until([&] { return !ui.popupBusy; }, 300);
        const Ref<ManagedString> home = ManagedStringNew(Golf::kButtonNames[int(Golf::Button::HomePause) - 1]);
        ui.PointerDown(home);
        ui.PointerUp(home);
    });
    ExpectTheTrackToGoOn("the prize machine's BACK", track, [](Recorder& recorder) {
        VeltoEngine::Application::LoadLevel(ManagedStringNew(GameLiterals::kPrizeMachineScene));
        recorder.Until([] { return bool(Golf::GotchaManager::instance); }, 600);
        ASSERT_TRUE(Golf::GotchaManager::instance) << "the prize machine's scene came up";
        recorder.Turns(60);
        Golf::GotchaManager::instance->ReturnToGame();
    });
    GolfSound::instance->ApplySoundSetting();
}
