// Script API: the social platform over the platform game network. Requests store the caller's
// callback and call an internal call; native code answers by calling the static methods below by
// name, at once or queued one per frame.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "ScriptApi/SocialPlatforms/SocialPlatforms.h"

namespace VeltoEngine
{
namespace SocialPlatforms
{
namespace GameCenter
{
// Carries the script-facing side of the game network: requests, answers and internal calls in one
// class. Almost everything is static because the answers arrive by name without an object, so all
// instances share one set of callbacks, arrays and one local user. A request writes its callback
// field, the answer methods fill the arrays, and a trigger method joins the two by passing the
// array or a result to the callback. Authenticate and LoadFriends are the two instance methods,
// yet they use the same static state.
struct GameCenterPlatform : ManagedObject
{
    using ProfileArray = System::Array<Ref<Impl::UserProfile>>;
    using StringArray = System::Array<Ref<ManagedString>>;

    // Each callback field holds the latest request of its kind. It is overwritten by the next
    // request and is not cleared when the answer is delivered.
    static Ref<BoolCallback> s_AuthenticateCallback;
    static Ref<BoolCallback> s_FriendsCallback;
    static Ref<DescriptionsCallback> s_DescriptionsCallback;
    static Ref<AchievementsCallback> s_AchievementsCallback;
    static Ref<BoolCallback> s_ProgressCallback;
    static Ref<BoolCallback> s_ScoreCallback;
    // Serves the category form of LoadScores, which delivers an array; the board form answers
    // through s_LeaderboardCallback with a bool.
    static Ref<ScoresCallback> s_ScoresCallback;
    static Ref<BoolCallback> s_LeaderboardCallback;
    static Ref<ProfilesCallback> s_UsersCallback;
    // Filled slot by slot by native code, then passed as it is to the descriptions callback.
    static Ref<System::Array<Ref<Impl::AchievementDescription>>> s_adCache;
    // The same array object is given to the local user when a friends load completes, so later
    // writes to its slots are visible there.
    static Ref<ProfileArray> s_friends;
    static Ref<ProfileArray> s_users;
    static Ref<BoolCallback> s_ResetAchievements;
    // Null until get_localUser is first called.
    static Ref<Impl::LocalUser> m_LocalUser;
    // Holds loads in flight and landed ones that a later load of the same board has not yet
    // released.
    static Ref<System::Collections::Generic::List<Ref<GcLeaderboard>>> m_GcBoards;

    // Back to the values after static initialisation (tests).
    static void ResetStatics();

    // Requests.
    void Authenticate(Ref<Impl::LocalUser> user, Ref<BoolCallback> callback);
    void LoadFriends(Ref<Impl::LocalUser> user, Ref<BoolCallback> callback);
    static void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback);
    static void ReportProgress(Ref<ManagedString> id, double progress, Ref<BoolCallback> callback);
    static void LoadAchievements(Ref<AchievementsCallback> callback);
    static void ReportScore(int64_t score, Ref<ManagedString> board, Ref<BoolCallback> callback);
    static void LoadScores(Ref<ManagedString> category, Ref<ScoresCallback> callback);
    // The board is filled in place, so the caller should read it only after the callback has
    // reported success.
    static void LoadScores(Ref<Impl::Leaderboard> board, Ref<BoolCallback> callback);
    static void LoadUsers(Ref<StringArray> userIds, Ref<ProfilesCallback> callback);
    static void ResetAllAchievements(Ref<BoolCallback> callback);
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
    static void ShowSpecificLeaderboardUI(Ref<ManagedString> id, TimeScope timeScope);
    static void ShowDefaultAchievementBanner(bool value);
    static bool IsLoading(Ref<Impl::Leaderboard> board);
    // May create the user and read its details from native code, so it is more than a plain
    // getter.
    static Ref<Impl::LocalUser> get_localUser();
    static Ref<Impl::Leaderboard> NewLeaderboard();
    static Ref<Impl::Achievement> NewAchievement();

    // Called by name from native code.
    static void AuthenticateCallbackWrapper(int32_t result);
    // The size has to be given before the slots are written, since the setters index into the
    // array made here.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t number);
    static void SetFriendImage(Ref<Texture2D> texture, int32_t number);
    // Also registered as FriendsCallbackWrapper, so both names lead to this method.
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t number);
    static void SetUserImage(Ref<Texture2D> texture, int32_t number);
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
    static void SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t number);
    static void TriggerAchievementDescriptionCallback();
    static void AchievementCallbackWrapper(Ref<System::Array<GcAchievementData>> result);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(Ref<System::Array<GcScoreData>> result);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);

    // Internal calls.
    static void Internal_Authenticate();
    // Reads the native sign-in state directly, while the requests check the copy kept on the local
    // user.
    static bool Internal_Authenticated();
    static Ref<ManagedString> Internal_UserName();
    static Ref<ManagedString> Internal_UserID();
    static bool Internal_Underage();
    static Ref<Texture2D> Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadUsers(Ref<StringArray> userIds);
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(Ref<ManagedString> id, double progress);
    static void Internal_ReportScore(int64_t score, Ref<ManagedString> category);
    static void Internal_LoadScores(Ref<ManagedString> category);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_ShowSpecificLeaderboardUI(Ref<ManagedString> leaderboardId, int32_t timeScope);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
};
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace VeltoEngine
