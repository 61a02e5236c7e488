// The golf game's own texts: tags, preference keys and markers, scene and object names, animator
// names, table, column and file names, the table patterns and the save-folder name. Every script
// and the bundle writer (Tools/GameData) take them from here; docs/Game.md lists them.
#pragma once

namespace GameLiterals
{
// The game's script image.
inline constexpr const char* kGameImage = "Assembly-CSharp.dll";

// Contact tags of the play scene's objects.
inline constexpr const char* kTagBall = "Ball";
inline constexpr const char* kTagGround = "Ground";
inline constexpr const char* kTagHole = "Hole";
inline constexpr const char* kTagOut = "Out";
inline constexpr const char* kTagOutSecond = "OutSecond";
inline constexpr const char* kTagWater = "Water";
inline constexpr const char* kTagZoneA = "ZoneA";
inline constexpr const char* kTagZoneB = "ZoneB";
inline constexpr const char* kTagBonus = "Bonus";
inline constexpr const char* kTagDebug = "DebugArea";
inline constexpr const char* kTagWind = "WindZone";

// Preference keys.
inline constexpr const char* kPrefPlayCount = "PlayCount";
inline constexpr const char* kPrefTotalHoles = "TotalHoles";
inline constexpr const char* kPrefReached20 = "Reached20";
inline constexpr const char* kPrefContinue = "ContinueFlag";
inline constexpr const char* kPrefSavedGround = "SavedGround";
inline constexpr const char* kPrefSavedScore = "SavedScore";
inline constexpr const char* kPrefFirstPlay = "FirstPlay";
inline constexpr const char* kPrefNewCostumeBadge = "NewCostumeBadge";
inline constexpr const char* kPrefTitleFaded = "TitleFaded";
inline constexpr const char* kPrefLaunchStart = "LaunchStart";
inline constexpr const char* kPrefWind = "Wind";
inline constexpr const char* kPrefStartStage = "StartStage";
inline constexpr const char* kPrefLaunchCount = "LaunchCount";
inline constexpr const char* kPrefWindTutorial = "WindTutorial";
inline constexpr const char* kPrefCleanStageTables = "CleanStageTables1";
inline constexpr const char* kPrefCleanCostumeTable = "CleanCostumeTable1";
inline constexpr const char* kPrefCleanConditionTable = "CleanConditionTable1";

// Preference markers: on/off settings and the way back from the prize machine.
inline constexpr const char* kOnMarker = "ON";
inline constexpr const char* kOffMarker = "OFF";
inline constexpr const char* kContinueMarker = "CONTINUE";

// Scenes and objects.
inline constexpr const char* kPlayScene = "Play";
inline constexpr const char* kPersistentRootName = "DontDestroyManager";

// Animator trigger and state names.
inline constexpr const char* kAppear = "Appear";
inline constexpr const char* kLeave = "Leave";
inline constexpr const char* kZoneIdle = "Idle";
inline constexpr const char* kZoneArmed = "Armed";
inline constexpr const char* kFishRest = "Rest";
inline constexpr const char* kFishJump = "Jump";
inline constexpr const char* kHudIn = "HudIn";
inline constexpr const char* kSlingshotSortingLayer = "Foreground";

// Sound, title scene and characters: preference keys, scenes, notification texts, animator names.
inline constexpr const char* kPrefSound = "Sound";
inline constexpr const char* kPrefTickets = "Tickets";
inline constexpr const char* kPrefSavedDay = "SavedDay";
// The whole date (yyyymmdd) stored beside the day, so a day number of a later month is a new day.
inline constexpr const char* kPrefSavedDate = "SavedDate";
inline constexpr const char* kTitleScene = "Title";
inline constexpr const char* kTutorialScene = "Tutorial";
inline constexpr const char* kPrizeMachineScene = "Gacha";
inline constexpr const char* kMapScene = "Map";
inline constexpr const char* kGiftNotificationTitle = "Free gift";
inline constexpr const char* kGiftNotificationMessage = "Your free gift is ready!";
inline constexpr const char* kCameraHomeLine = "Camera home";
// Player figure triggers 0-7; trigger 0 has the name of the figure's normal state.
inline constexpr const char* kPlayerTriggers[8] = {"Normal", "Enter", "Walk", "SwingSoft", "SwingMedium", "SwingHard", "Cheer", "GameOver"};
inline constexpr const char* kPlayerNormalState = "Normal";
inline constexpr const char* kDwarfShout = "Shout";
inline constexpr const char* kDwarfCheerA = "CheerA";
inline constexpr const char* kDwarfCheerB = "CheerB";

// Screens: preference keys of the menus' switches and the practice notice, animator names.
inline constexpr const char* kPrefFaceCam = "FaceCam";
inline constexpr const char* kPrefAutoRecord = "AutoRecord";
inline constexpr const char* kPrefPracticeInfo = "PracticeInfo";
inline constexpr const char* kHudOut = "HudOut";
inline constexpr const char* kHintTrigger = "Hint";
inline constexpr const char* kCoinTrigger = "Coin";
inline constexpr const char* kGiftTrigger = "Gift";
inline constexpr const char* kStoreBadgeState = "Badge";
inline constexpr const char* kStorePlainState = "Plain";
// Life icons play the normal state (kPlayerNormalState, also the buttons' release trigger) or this.
inline constexpr const char* kLifeEmptyState = "Empty";
inline constexpr const char* kPressTrigger = "Pressed";
inline constexpr const char* kFreeCoinRoll = "Roll";
inline constexpr const char* kPlayButtonTrigger = "Start";
inline constexpr const char* kGainedSecondLife = "GainLife2";
inline constexpr const char* kGainedThirdLife = "GainLife3";

// The seven tables and their key columns.
inline constexpr const char* kUserTable = "UserData";
inline constexpr const char* kBeginnerStageTable = "BeginnerStage";
inline constexpr const char* kStageTable = "Stage";
inline constexpr const char* kGroundTable = "Ground";
inline constexpr const char* kGiftTable = "Gift";
inline constexpr const char* kCostumeTable = "Costume";
inline constexpr const char* kConditionTable = "Condition";

inline constexpr const char* kUserKeyColumn = "Key";
inline constexpr const char* kUserNoteColumn = "Note";
inline constexpr const char* kUserValueColumn = "Value";
inline constexpr const char* kStageKeyColumn = "LastStage";
inline constexpr const char* kGroundKeyColumn = "Ground";
inline constexpr const char* kGiftKeyColumn = "Gift";
inline constexpr const char* kCostumeIdColumn = "Id";
inline constexpr const char* kConditionKeyColumn = "Condition";

// The stage tables' ten columns, in order (the seventh is not read by the game).
inline constexpr const char* kStageColumns[10] = {"LastStage", "GroupA", "ChanceA", "GroupB", "ChanceB",
                                                 "GroupC",    "Note",   "Wind1",   "Wind2",  "Wind3"};
inline constexpr const char* kGroundGroupColumn = "Group";
inline constexpr const char* kGroundWaterfallColumn = "Waterfall";
inline constexpr const char* kWaterfallMarker = "Y";

// Rating states of the user table.
inline constexpr const char* kNotRated = "NotRated";
inline constexpr const char* kRated = "Rated";

// Files: "<prefix><table><suffix>" in the save folder; the built-in copies are text assets.
inline constexpr const char* kFileNamePrefix = "";
inline constexpr const char* kFileNameSuffix = ".tsv";
inline constexpr const char* kSaveFolderName = "GolfSaveData";
inline constexpr const char* kResourcePathPrefix = "Tables/";

// The table text format.
inline constexpr const char* kLinePattern = "[^\\r\\n]+";
inline constexpr const char* kHeaderPrefixPattern = "^";
inline constexpr const char* kCellCleanupPattern = "\\r|\\xEF\\xBB\\xBF";
inline constexpr const char* kLineBreak = "\n";
inline constexpr const char* kCellSeparator = "\t";

// The bundle setting that holds the table cipher's key.
inline constexpr const char* kTableKeySetting = "GameTableKey";

// Log texts.
inline constexpr const char* kStageGroupLogPrefix = "Next ground group: ";
inline constexpr const char* kBallDebugLine = "Ball in the debug area";
} // namespace GameLiterals
