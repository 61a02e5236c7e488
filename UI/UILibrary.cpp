#include "UI/UILibrary.h"

void RegisterUILibrary() { LinkUIUnits(); }

VELTO_UI_UNIT(UILibrary)
