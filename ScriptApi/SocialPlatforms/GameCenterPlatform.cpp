// Script API: GameCenterPlatform, its requests, the result methods native code calls by name, and
// the internal calls of the game-network glue.
#include "ScriptApi/SocialPlatforms/GameCenterPlatform.h"

#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace SocialPlatforms
{
namespace GameCenter
{
using namespace Impl;
using BoardList = System::Collections::Generic::List<Ref<GcLeaderboard>>;

// Requests from scripts go out through this code and the game network's answers come back to
// script callbacks. A request stores its callback in a static field of its own kind and then makes
// an internal call. Native code answers by name: for friends, users and achievement descriptions
// it sizes a static array, fills the slots, adds images and then triggers the callback, while
// other answers arrive in a single call. The requests that need a signed-in user ask
// RequireAuthentication first and answer a refusal at once. Loads into a Leaderboard object also
// keep a GcLeaderboard in m_GcBoards, which IsLoading reads.
Ref<BoolCallback> GameCenterPlatform::s_AuthenticateCallback;
Ref<BoolCallback> GameCenterPlatform::s_FriendsCallback;
Ref<DescriptionsCallback> GameCenterPlatform::s_DescriptionsCallback;
Ref<AchievementsCallback> GameCenterPlatform::s_AchievementsCallback;
Ref<BoolCallback> GameCenterPlatform::s_ProgressCallback;
Ref<BoolCallback> GameCenterPlatform::s_ScoreCallback;
Ref<ScoresCallback> GameCenterPlatform::s_ScoresCallback;
Ref<BoolCallback> GameCenterPlatform::s_LeaderboardCallback;
Ref<ProfilesCallback> GameCenterPlatform::s_UsersCallback;
Ref<System::Array<Ref<AchievementDescription>>> GameCenterPlatform::s_adCache;
Ref<GameCenterPlatform::ProfileArray> GameCenterPlatform::s_friends;
Ref<GameCenterPlatform::ProfileArray> GameCenterPlatform::s_users;
Ref<BoolCallback> GameCenterPlatform::s_ResetAchievements;
Ref<LocalUser> GameCenterPlatform::m_LocalUser;
Ref<BoardList> GameCenterPlatform::m_GcBoards;

namespace
{
// Defines one call object per internal call and builds its lookup name by joining string literals.
// For Internal_UserName and "()" the variable is s_GC_Internal_UserName and the text ends in
// "GameCenterPlatform::Internal_UserName()". The signature text must therefore agree with the
// function pointer type written beside it.
#define GC_CALL(type, name, signature) \
    ManagedInternalCall<type> s_GC_##name("VeltoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #name signature)
GC_CALL(void (*)(), Internal_Authenticate, "()");
// Booleans cross this boundary as int32_t; the public wrapper below turns them back with a
// comparison against zero.
GC_CALL(int32_t (*)(), Internal_Authenticated, "()");
GC_CALL(ManagedString* (*)(), Internal_UserName, "()");
GC_CALL(ManagedString* (*)(), Internal_UserID, "()");
GC_CALL(int32_t (*)(), Internal_Underage, "()");
GC_CALL(Texture2D* (*)(), Internal_UserImage, "()");
GC_CALL(void (*)(), Internal_LoadFriends, "()");
GC_CALL(void (*)(System::Array<Ref<ManagedString>>*), Internal_LoadUsers, "(System.String[])");
GC_CALL(void (*)(), Internal_LoadAchievementDescriptions, "()");
GC_CALL(void (*)(), Internal_LoadAchievements, "()");
GC_CALL(void (*)(ManagedString*, double), Internal_ReportProgress, "(System.String,System.Double)");
// The score is 64 bits wide on both sides, so a value such as 2147483648, one above the int32_t
// maximum, arrives whole.
GC_CALL(void (*)(int64_t, ManagedString*), Internal_ReportScore, "(System.Int64,System.String)");
GC_CALL(void (*)(ManagedString*), Internal_LoadScores, "(System.String)");
GC_CALL(void (*)(), Internal_ShowAchievementsUI, "()");
GC_CALL(void (*)(), Internal_ShowLeaderboardUI, "()");
GC_CALL(void (*)(ManagedString*, int32_t), Internal_ShowSpecificLeaderboardUI, "(System.String,System.Int32)");
GC_CALL(void (*)(), Internal_ResetAllAchievements, "()");
// The managed signature says Boolean while the C++ pointer takes int32_t; a bool argument converts
// to 0 or 1.
GC_CALL(void (*)(int32_t), Internal_ShowDefaultAchievementBanner, "(System.Boolean)");
#undef GC_CALL

void Log(const char* text) { Debug::Log(Ref<ManagedObject>(ManagedStringNew(text))); }

// Invokes a callback that must not be null. The callers test the stored callback first, or go
// through CallIfSet.
template<typename Callback, typename... A>
void Call(const Ref<Callback>& callback, A... args)
{
    // The typed callback is rewrapped as a plain Delegate reference because the invoke helper is
    // shared by all callback types.
    ManagedDelegateCall(Ref<System::Delegate>(callback.Get()), args...);
}
// A refused request with no callback has nobody to tell.
template<typename Callback, typename... A>
void CallIfSet(const Ref<Callback>& callback, A... args)
{
    // The result wrappers use this too, so an answer that arrives while no callback is stored has
    // no effect.
    if (callback)
        Call(callback, args...);
}

// Gate for the requests that need a signed-in user. It reads the flag stored on the LocalUser
// object, and asking for that object may first refresh it from native code. A refusal writes one
// log line, so each refused call, IsLoading included, shows up in the console.
bool RequireAuthentication()
{
    static ManagedVirtualCall<bool()> s_Authenticated("get_authenticated");
    // get_localUser creates the user when there is none, so the flag can be read even before the
    // first Authenticate.
    if (s_Authenticated(GameCenterPlatform::get_localUser()))
        return true;
    Log("Not authenticated to the game network: sign the local user in first");
    return false;
}

// Copies the signed-in state, name, identifier, age flag and picture from native code into the
// shared LocalUser. The object itself stays the same, so scripts that hold a reference to it see
// the new values.
void RefreshLocalUser()
{
    // The user must exist already: get_localUser creates it before coming here, while the
    // authentication answer relies on an earlier get_localUser and raises a null reference
    // otherwise.
    Ref<LocalUser> user = GameCenterPlatform::m_LocalUser;
    if (!user)
        ManagedRaiseNullReference();
    user->SetAuthenticated(GameCenterPlatform::Internal_Authenticated());
    user->SetUserName(GameCenterPlatform::Internal_UserName());
    user->SetUserID(GameCenterPlatform::Internal_UserID());
    user->SetUnderage(GameCenterPlatform::Internal_Underage());
    user->SetImage(GameCenterPlatform::Internal_UserImage());
}

// Gives the array the wanted length ahead of a refill. The array is passed by reference so that a
// new one lands in the static field itself.
void ResizeProfileArray(Ref<GameCenterPlatform::ProfileArray>& array, int32_t size)
{
    // With an equal length the same array object stays, along with its old profiles, until the
    // slots are overwritten. Going from 2 to 2 keeps it; going from 2 to 3 replaces it with a new
    // one.
    if (array && array->get_Length() == size)
        return;
    // A negative size is taken as 0, so the field never receives an array of negative length.
    array = GameCenterPlatform::ProfileArray::New(size < 0 ? 0 : size);
}

// Puts a picture on a profile that is already stored. The profile has to be set before its image,
// because an empty slot raises a null reference.
void SetProfileImageAt(Ref<GameCenterPlatform::ProfileArray>& array, Ref<Texture2D> texture, int32_t number)
{
    if (!array)
        ManagedRaiseNullReference();
    // Valid numbers run from 0 to length - 1. With three profiles, number 3 is logged and dropped
    // and the profiles stay as they were.
    if (number < 0 || number >= array->get_Length())
    {
        Log("Profile image index out of bounds");
        Log("The image is dropped");
        return;
    }
    Ref<UserProfile> profile = (*array)[number];
    if (!profile)
        ManagedRaiseNullReference();
    profile->SetImage(texture);
}

// Refused requests hand this to their callback, so a script can read the length without a null
// test. Each call makes a new array.
template<typename T>
Ref<System::Array<Ref<T>>> Empty()
{
    return System::Array<Ref<T>>::New(0);
}
} // namespace

// Doubles as the class's static constructor through StaticInit, so a field added to the class
// needs its starting value here as well.
void GameCenterPlatform::ResetStatics()
{
    s_AuthenticateCallback = nullptr;
    s_FriendsCallback = nullptr;
    s_DescriptionsCallback = nullptr;
    s_AchievementsCallback = nullptr;
    s_ProgressCallback = nullptr;
    s_ScoreCallback = nullptr;
    s_ScoresCallback = nullptr;
    s_LeaderboardCallback = nullptr;
    s_UsersCallback = nullptr;
    // The arrays start empty, not null, so a trigger that comes before any Clear call still has an
    // array to deliver.
    s_adCache = Empty<AchievementDescription>();
    s_friends = Empty<UserProfile>();
    s_users = Empty<UserProfile>();
    s_ResetAchievements = nullptr;
    // The user is left null on purpose of the lazy path: get_localUser makes one on the first
    // request for it.
    m_LocalUser = nullptr;
    m_GcBoards = ManagedNew<BoardList>();
}

// The user argument is ignored; the outcome is written to the shared m_LocalUser. There is no
// sign-in check here, since this is the request that signs in.
void GameCenterPlatform::Authenticate(Ref<LocalUser>, Ref<BoolCallback> callback)
{
    // The callback is stored before the internal call because native code may answer inside that
    // call, as it does when the network is disabled. In the other order the answer would find the
    // previous callback or none.
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

// Unlike the static loads, this one does not check the sign-in here. Native code refuses it by
// answering 0, which reaches the callback as false.
void GameCenterPlatform::LoadFriends(Ref<LocalUser>, Ref<BoolCallback> callback)
{
    s_FriendsCallback = callback;
    Internal_LoadFriends();
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    if (!RequireAuthentication())
    {
        // The refusal goes straight to the new callback. The stored one is not touched, so a
        // request still in flight keeps its own.
        CallIfSet(callback, Empty<AchievementDescription>());
        return;
    }
    // There is one slot per kind of request, so a later request replaces the callback that an
    // earlier one stored.
    s_DescriptionsCallback = callback;
    Internal_LoadAchievementDescriptions();
}

// A refusal answers false at once. Otherwise the answer comes through ProgressCallbackWrapper,
// also for a report that native code decides not to send.
void GameCenterPlatform::ReportProgress(Ref<ManagedString> id, double progress, Ref<BoolCallback> callback)
{
    if (!RequireAuthentication())
    {
        CallIfSet(callback, false);
        return;
    }
    s_ProgressCallback = callback;
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
{
    if (!RequireAuthentication())
    {
        CallIfSet(callback, Empty<Achievement>());
        return;
    }
    s_AchievementsCallback = callback;
    Internal_LoadAchievements();
}

void GameCenterPlatform::ReportScore(int64_t score, Ref<ManagedString> board, Ref<BoolCallback> callback)
{
    if (!RequireAuthentication())
    {
        CallIfSet(callback, false);
        return;
    }
    s_ScoreCallback = callback;
    Internal_ReportScore(score, board);
}

// Loads records for a category and delivers them as an array through ScoreLoaderCallbackWrapper.
// No entry is added to m_GcBoards, so IsLoading does not see this load.
void GameCenterPlatform::LoadScores(Ref<ManagedString> category, Ref<ScoresCallback> callback)
{
    if (!RequireAuthentication())
    {
        CallIfSet(callback, Empty<Score>());
        return;
    }
    s_ScoresCallback = callback;
    Internal_LoadScores(category);
}

// Loads records into the given board itself; the callback only receives success or failure. A
// GcLeaderboard carries the load and ties it to the board.
void GameCenterPlatform::LoadScores(Ref<Leaderboard> board, Ref<BoolCallback> callback)
{
    if (!RequireAuthentication())
    {
        CallIfSet(callback, false);
        return;
    }
    s_LeaderboardCallback = callback;
    if (!board)
        ManagedRaiseNullReference();
    if (!m_GcBoards)
        m_GcBoards = ManagedNew<BoardList>();
    // Earlier loads of this board that have landed are released and leave the list, so the list
    // holds only loads in flight and the latest one per board.
    for (int32_t i = m_GcBoards->get_Count() - 1; i >= 0; --i)
    {
        // Walking down from the end keeps the remaining indexes valid after RemoveAt. With two
        // landed loads, entry 1 goes first and entry 0 is still at index 0.
        Ref<GcLeaderboard> earlier = (*m_GcBoards)[i];
        // A load that is still running is kept, so a second request for the same board gives two
        // entries until the first has landed.
        if (earlier && earlier->IsFor(board) && !earlier->Loading())
        {
            // Disposed before it leaves the list, so the native loader is released here and not
            // left to whenever the object is collected.
            earlier->Dispose();
            m_GcBoards->RemoveAt(i);
        }
    }
    Ref<GcLeaderboard> load = ManagedNew<GcLeaderboard>(board);
    // Listed before the internal call starts, so that IsLoading can find the load from its first
    // moment.
    m_GcBoards->Add(load);
    // These function-local statics are constructed once, on the first load that gets this far, and
    // serve all later ones.
    static ManagedVirtualCall<Ref<ManagedString>()> s_Id("get_id");
    static ManagedVirtualCall<Range()> s_Range("get_range");
    static ManagedVirtualCall<UserScope()> s_UserScope("get_userScope");
    static ManagedVirtualCall<TimeScope()> s_TimeScope("get_timeScope");
    Ref<System::Array<Ref<ManagedString>>> filter = board->GetUserFilter();
    // Without a user filter the board's range and both scopes are sent: Range(5, 20) asks for 20
    // records from rank 5. With a filter only the identifier, the time scope and the users go out,
    // and the range and user scope have no effect.
    if (!filter || filter->get_Length() == 0)
        load->Internal_LoadScores(s_Id(board), s_Range(board).from, s_Range(board).count, int32_t(s_UserScope(board)),
                                  int32_t(s_TimeScope(board)));
    else
        load->Internal_LoadScoresWithUsers(s_Id(board), int32_t(s_TimeScope(board)), filter);
}

// The profiles come back through ClearUsers, SetUser and SetUserImage into s_users, and
// TriggerUsersCallbackWrapper then delivers that array.
void GameCenterPlatform::LoadUsers(Ref<StringArray> userIds, Ref<ProfilesCallback> callback)
{
    if (!RequireAuthentication())
    {
        CallIfSet(callback, Empty<UserProfile>());
        return;
    }
    s_UsersCallback = callback;
    Internal_LoadUsers(userIds);
}

void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    s_ResetAchievements = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
void GameCenterPlatform::ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }
// The enum travels as its number, so the order of the TimeScope values is part of the contract
// with native code; Today is 0 and Week is 1.
void GameCenterPlatform::ShowSpecificLeaderboardUI(Ref<ManagedString> id, TimeScope timeScope)
{
    Internal_ShowSpecificLeaderboardUI(id, int32_t(timeScope));
}
void GameCenterPlatform::ShowDefaultAchievementBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

// Tells whether a load of this board is in flight. It is false when nobody is signed in and for a
// board that was never loaded.
bool GameCenterPlatform::IsLoading(Ref<Leaderboard> board)
{
    if (!RequireAuthentication() || !m_GcBoards)
        return false;
    for (int32_t i = 0; i < m_GcBoards->get_Count(); ++i)
    {
        Ref<GcLeaderboard> load = (*m_GcBoards)[i];
        // The first entry for the board decides. If a board was requested twice and the first load
        // has landed, the answer is false although the second may still run.
        if (load && load->IsFor(board))
            return load->Loading();
    }
    return false;
}

// Returns one shared user, created on first use. It is filled from native code here only while it
// still has the default identifier, so ordinary reads do not fetch the name and picture again.
Ref<LocalUser> GameCenterPlatform::get_localUser()
{
    if (!m_LocalUser)
        m_LocalUser = ManagedNew<LocalUser>();
    static ManagedVirtualCall<Ref<ManagedString>()> s_Id("get_id");
    if (Internal_Authenticated())
    {
        Ref<ManagedString> id = s_Id(m_LocalUser);
        // The null test comes first because the identifier is converted to a C++ string for the
        // comparison. After a refresh has stored a real identifier this condition stays false.
        if (id && ManagedStringToCpp(id.Get()) == kDefaultUserId)
            RefreshLocalUser();
    }
    return m_LocalUser;
}

Ref<Leaderboard> GameCenterPlatform::NewLeaderboard() { return ManagedNew<Leaderboard>(); }
Ref<Achievement> GameCenterPlatform::NewAchievement() { return ManagedNew<Achievement>(); }

// The refresh runs for a failed sign-in too, so the stored flag follows the native state. Only the
// exact value 1 is reported as success.
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // Without a stored callback the user is not refreshed either.
    if (!s_AuthenticateCallback)
        return;
    // Refreshed before the callback runs, so a script that reads the local user inside it sees the
    // new name and identifier.
    RefreshLocalUser();
    Call(s_AuthenticateCallback, result == 1);
}

// Native code calls this first with the number of friends, then SetFriends per slot, then
// SetFriendImage as pictures arrive, and the trigger last.
void GameCenterPlatform::ClearFriends(int32_t size) { ResizeProfileArray(s_friends, size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number) { data.StoreIn(s_friends, number); }
void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t number) { SetProfileImageAt(s_friends, texture, number); }

// Completes a friends load. The user receives the s_friends array itself, not a copy, and does so
// whatever the result is.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    if (s_friends)
    {
        if (!m_LocalUser)
            ManagedRaiseNullReference();
        // Handed over before the callback, so that the script finds the list on the local user
        // when it is told.
        m_LocalUser->SetFriends(s_friends);
    }
    if (s_FriendsCallback)
        Call(s_FriendsCallback, result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size) { ResizeProfileArray(s_users, size); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number) { data.StoreIn(s_users, number); }
void GameCenterPlatform::SetUserImage(Ref<Texture2D> texture, int32_t number) { SetProfileImageAt(s_users, texture, number); }

// No success flag exists for this kind: the callback receives s_users as it stands, which is an
// empty array when nothing was stored.
void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    if (s_UsersCallback)
        Call(s_UsersCallback, s_users);
}

// Follows the same rule as the profile arrays: an equal length keeps the array and its contents,
// and a negative size gives an empty one.
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    if (s_adCache && s_adCache->get_Length() == size)
        return;
    s_adCache = System::Array<Ref<AchievementDescription>>::New(size < 0 ? 0 : size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    if (!s_adCache)
        ManagedRaiseNullReference();
    (*s_adCache)[number] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t number)
{
    // A missing array is treated like a bad index here: it is logged and the image dropped, where
    // the profile images raise a null reference.
    if (!s_adCache || number < 0 || number >= s_adCache->get_Length())
    {
        Log("Achievement description image index out of bounds");
        return;
    }
    // The description must have been stored at this index before its image comes.
    Ref<AchievementDescription> description = (*s_adCache)[number];
    if (!description)
        ManagedRaiseNullReference();
    description->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    if (!s_DescriptionsCallback || !s_adCache)
        return;
    // An empty result is logged but still delivered, so the script learns that the load has ended.
    if (s_adCache->get_Length() == 0)
        Log("No achievement descriptions returned");
    Call(s_DescriptionsCallback, s_adCache);
}

// Turns the native records into Achievement objects, one for one and in the same order. With no
// callback stored, the records are ignored without being looked at.
void GameCenterPlatform::AchievementCallbackWrapper(Ref<System::Array<GcAchievementData>> result)
{
    if (!s_AchievementsCallback)
        return;
    if (!result)
        ManagedRaiseNullReference();
    if (result->get_Length() == 0)
        Log("No achievements returned");
    Ref<System::Array<Ref<Achievement>>> list = System::Array<Ref<Achievement>>::New(result->get_Length());
    for (int32_t i = 0; i < result->get_Length(); ++i)
        (*list)[i] = (*result)[i].ToAchievement();
    Call(s_AchievementsCallback, list);
}

// The callback stays stored after it has run, so three queued results reach the same callback
// three times.
void GameCenterPlatform::ProgressCallbackWrapper(bool success) { CallIfSet(s_ProgressCallback, success); }
void GameCenterPlatform::ScoreCallbackWrapper(bool success) { CallIfSet(s_ScoreCallback, success); }

// Works like the achievements answer, except that an empty array is delivered without a log line.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<System::Array<GcScoreData>> result)
{
    if (!s_ScoresCallback)
        return;
    if (!result)
        ManagedRaiseNullReference();
    Ref<System::Array<Ref<Score>>> list = System::Array<Ref<Score>>::New(result->get_Length());
    for (int32_t i = 0; i < result->get_Length(); ++i)
        (*list)[i] = (*result)[i].ToScore();
    Call(s_ScoresCallback, list);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(bool success) { CallIfSet(s_LeaderboardCallback, success); }
void GameCenterPlatform::TriggerResetAchievementCallback(bool result) { CallIfSet(s_ResetAchievements, result); }

void GameCenterPlatform::Internal_Authenticate() { s_GC_Internal_Authenticate(); }
// The int32_t from the call becomes a bool here; any value other than 0 counts as true.
bool GameCenterPlatform::Internal_Authenticated() { return s_GC_Internal_Authenticated() != 0; }
Ref<ManagedString> GameCenterPlatform::Internal_UserName() { return s_GC_Internal_UserName(); }
Ref<ManagedString> GameCenterPlatform::Internal_UserID() { return s_GC_Internal_UserID(); }
bool GameCenterPlatform::Internal_Underage() { return s_GC_Internal_Underage() != 0; }
Ref<Texture2D> GameCenterPlatform::Internal_UserImage() { return s_GC_Internal_UserImage(); }
void GameCenterPlatform::Internal_LoadFriends() { s_GC_Internal_LoadFriends(); }
// The call object takes raw pointers, so each wrapper with managed arguments unwraps its
// references with Get().
void GameCenterPlatform::Internal_LoadUsers(Ref<StringArray> userIds) { s_GC_Internal_LoadUsers(userIds.Get()); }
void GameCenterPlatform::Internal_LoadAchievementDescriptions() { s_GC_Internal_LoadAchievementDescriptions(); }
void GameCenterPlatform::Internal_LoadAchievements() { s_GC_Internal_LoadAchievements(); }
void GameCenterPlatform::Internal_ReportProgress(Ref<ManagedString> id, double progress) { s_GC_Internal_ReportProgress(id.Get(), progress); }
void GameCenterPlatform::Internal_ReportScore(int64_t score, Ref<ManagedString> category) { s_GC_Internal_ReportScore(score, category.Get()); }
void GameCenterPlatform::Internal_LoadScores(Ref<ManagedString> category) { s_GC_Internal_LoadScores(category.Get()); }
void GameCenterPlatform::Internal_ShowAchievementsUI() { s_GC_Internal_ShowAchievementsUI(); }
void GameCenterPlatform::Internal_ShowLeaderboardUI() { s_GC_Internal_ShowLeaderboardUI(); }
void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(Ref<ManagedString> id, int32_t timeScope)
{
    s_GC_Internal_ShowSpecificLeaderboardUI(id.Get(), timeScope);
}
void GameCenterPlatform::Internal_ResetAllAchievements() { s_GC_Internal_ResetAllAchievements(); }
void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value) { s_GC_Internal_ShowDefaultAchievementBanner(value); }

namespace
{
void StaticInit() { GameCenterPlatform::ResetStatics(); }

using P = GameCenterPlatform;
// Publishes the class under the names that scripts and native code look up. Some field names
// differ from the C++ ones: s_DescriptionsCallback is registered as
// s_AchievementDescriptionLoaderCallback. LoadScores is overloaded, so a cast picks each version,
// and TriggerFriendsCallbackWrapper is registered under two names. Renaming a string here breaks
// the callers that find the method by that text.
ManagedClassRegistration<GameCenterPlatform> s_GameCenterPlatform(
    kManagedEngineImageName, "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", [](ManagedClassBuilder<GameCenterPlatform>& c) {
        c.Implements<ISocialPlatform>()
            .StaticField("s_AuthenticateCallback", &P::s_AuthenticateCallback, kManagedFieldPrivate)
            .StaticField("s_FriendsCallback", &P::s_FriendsCallback, kManagedFieldPrivate)
            .StaticField("s_AchievementDescriptionLoaderCallback", &P::s_DescriptionsCallback, kManagedFieldPrivate)
            .StaticField("s_AchievementLoaderCallback", &P::s_AchievementsCallback, kManagedFieldPrivate)
            .StaticField("s_ProgressCallback", &P::s_ProgressCallback, kManagedFieldPrivate)
            .StaticField("s_ScoreCallback", &P::s_ScoreCallback, kManagedFieldPrivate)
            .StaticField("s_ScoreLoaderCallback", &P::s_ScoresCallback, kManagedFieldPrivate)
            .StaticField("s_LeaderboardCallback", &P::s_LeaderboardCallback, kManagedFieldPrivate)
            .StaticField("s_UsersCallback", &P::s_UsersCallback, kManagedFieldPrivate)
            .StaticField("s_adCache", &P::s_adCache, kManagedFieldPrivate)
            .StaticField("s_friends", &P::s_friends, kManagedFieldPrivate)
            .StaticField("s_users", &P::s_users, kManagedFieldPrivate)
            .StaticField("s_ResetAchievements", &P::s_ResetAchievements, kManagedFieldPrivate)
            .StaticField("m_LocalUser", &P::m_LocalUser, kManagedFieldPrivate)
            .StaticField("m_GcBoards", &P::m_GcBoards, kManagedFieldPrivate)
            .StaticConstructor(&StaticInit)
            .Method("Authenticate", &P::Authenticate)
            .Method("LoadFriends", &P::LoadFriends)
            .Method("LoadAchievementDescriptions", &P::LoadAchievementDescriptions)
            .Method("ReportProgress", &P::ReportProgress)
            .Method("LoadAchievements", &P::LoadAchievements)
            .Method("ReportScore", &P::ReportScore)
            .Method("LoadScores", static_cast<void (*)(Ref<ManagedString>, Ref<ScoresCallback>)>(&P::LoadScores))
            .Method("LoadScores", static_cast<void (*)(Ref<Leaderboard>, Ref<BoolCallback>)>(&P::LoadScores))
            .Method("LoadUsers", &P::LoadUsers)
            .Method("ResetAllAchievements", &P::ResetAllAchievements)
            .Method("ShowAchievementsUI", &P::ShowAchievementsUI)
            .Method("ShowLeaderboardUI", &P::ShowLeaderboardUI)
            .Method("ShowSpecificLeaderboardUI", &P::ShowSpecificLeaderboardUI)
            .Method("ShowDefaultAchievementBanner", &P::ShowDefaultAchievementBanner)
            .Method("IsLoading", &P::IsLoading)
            .Method("get_localUser", &P::get_localUser)
            .Method("NewLeaderboard", &P::NewLeaderboard)
            .Method("NewAchievement", &P::NewAchievement)
            .Method("AuthenticateCallbackWrapper", &P::AuthenticateCallbackWrapper)
            .Method("ClearFriends", &P::ClearFriends)
            .Method("SetFriends", &P::SetFriends)
            .Method("SetFriendImage", &P::SetFriendImage)
            .Method("TriggerFriendsCallbackWrapper", &P::TriggerFriendsCallbackWrapper)
            .Method("FriendsCallbackWrapper", &P::TriggerFriendsCallbackWrapper)
            .Method("ClearUsers", &P::ClearUsers)
            .Method("SetUser", &P::SetUser)
            .Method("SetUserImage", &P::SetUserImage)
            .Method("TriggerUsersCallbackWrapper", &P::TriggerUsersCallbackWrapper)
            .Method("ClearAchievementDescriptions", &P::ClearAchievementDescriptions)
            .Method("SetAchievementDescription", &P::SetAchievementDescription)
            .Method("SetAchievementDescriptionImage", &P::SetAchievementDescriptionImage)
            .Method("TriggerAchievementDescriptionCallback", &P::TriggerAchievementDescriptionCallback)
            .Method("AchievementCallbackWrapper", &P::AchievementCallbackWrapper)
            .Method("ProgressCallbackWrapper", &P::ProgressCallbackWrapper)
            .Method("ScoreCallbackWrapper", &P::ScoreCallbackWrapper)
            .Method("ScoreLoaderCallbackWrapper", &P::ScoreLoaderCallbackWrapper)
            .Method("LeaderboardCallbackWrapper", &P::LeaderboardCallbackWrapper)
            .Method("TriggerResetAchievementCallback", &P::TriggerResetAchievementCallback)
            .Method("Internal_Authenticate", &P::Internal_Authenticate)
            .Method("Internal_Authenticated", &P::Internal_Authenticated)
            .Method("Internal_UserName", &P::Internal_UserName)
            .Method("Internal_UserID", &P::Internal_UserID)
            .Method("Internal_Underage", &P::Internal_Underage)
            .Method("Internal_UserImage", &P::Internal_UserImage)
            .Method("Internal_LoadFriends", &P::Internal_LoadFriends)
            .Method("Internal_LoadUsers", &P::Internal_LoadUsers)
            .Method("Internal_LoadAchievementDescriptions", &P::Internal_LoadAchievementDescriptions)
            .Method("Internal_LoadAchievements", &P::Internal_LoadAchievements)
            .Method("Internal_ReportProgress", &P::Internal_ReportProgress)
            .Method("Internal_ReportScore", &P::Internal_ReportScore)
            .Method("Internal_LoadScores", &P::Internal_LoadScores)
            .Method("Internal_ShowAchievementsUI", &P::Internal_ShowAchievementsUI)
            .Method("Internal_ShowLeaderboardUI", &P::Internal_ShowLeaderboardUI)
            .Method("Internal_ShowSpecificLeaderboardUI", &P::Internal_ShowSpecificLeaderboardUI)
            .Method("Internal_ResetAllAchievements", &P::Internal_ResetAllAchievements)
            .Method("Internal_ShowDefaultAchievementBanner", &P::Internal_ShowDefaultAchievementBanner);
    });
} // namespace
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace VeltoEngine

// Placed outside all namespaces, so it defines the global function
// LinkScriptApi_GameCenterPlatform that the generated table refers to.
VELTO_SCRIPT_API_UNIT(GameCenterPlatform)
