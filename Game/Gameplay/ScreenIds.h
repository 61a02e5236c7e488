// The ids gameplay names the screens' parts by in its round events: the numbered elements, the
// pop-ups, the play modes and the costume unlock conditions. Plain numbers, so that gameplay needs
// no screen class to name them.
#pragma once

#include <cstdint>

namespace Golf
{
// Element ids (UITYPE).
namespace UITYPE
{
enum : int32_t
{
    TITLE_MENU = 0, FIRST_PLAY, TITLE_COMMON, PLAY_HUD, PLAY_HUD_TOP, SCORE_PANEL, BEST_SCORE, NEW_BEST, SPARE,
    RESULT_A, RESULT_FEATURE, TITLE_A, RESULT_B, TITLE_B, TITLE_C, STORE_BUTTON, STAGE_INFO, RESULT_HEADER,
    SHARE_REPLAY, MESSAGE_BALLOON, TITLE_D, RESULT_NO_REPLAY, EXTRA_LIFE_BUTTON, RECORDING_MARK, PRACTICE_RESULT,
    PRACTICE_HUD, COUNT
};
}
// Pop-up ids (POPUP_TYPE); 8 is none and 2 is never opened.
namespace POPUP_TYPE
{
enum : int32_t
{
    PAUSE = 0, COINS = 1, QUIT = 3, FIRST_GAME = 4, PRACTICE_INFO = 5, WIND_TUTORIAL = 6, SNAPSHOT = 7, NONE = 8,
    AD_FAILED = 9, STORE = 10, COSTUME_GET = 11, AD_GOD = 12, SETTINGS = 13, CREDITS = 14, SIGNING_IN = 15
};
}
// Side menus (EXPAND_MENU_TYPE); 5 is none.
namespace EXPAND_MENU_TYPE
{
enum : int32_t { MENU_0 = 0, MENU_1, MENU_2, MENU_3, MENU_4, NONE };
}
// Play modes of SetPlayModeUI (UI_ANIM_TYPE).
namespace UI_ANIM_TYPE
{
enum : int32_t { SCENE_START = 0, PLAY = 1, LABEL = 2, PRACTICE = 3 };
}

enum class COSTUME_UNLOCK_CONDITION_TYPE : int32_t
{
    NONE = 0,
    PRIZE_MACHINE = 1,
    STORE = 2,
    HOLE_STREAK = 3,
    OUT_AREA = 4,
    SECOND_OUT_AREA = 5,
    SPECIAL_AREA = 6,
    WATER_HAZARD = 7,
    UNUSED_8 = 8,
    TOTAL_HOLES = 9,
    UNUSED_10 = 10,
    STREAK_SCORE = 11,
};
} // namespace Golf
