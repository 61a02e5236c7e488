// The screen size in pixels, from its own unit: the screen's script header and the texture's both
// define the render-buffer record, so no unit may include the two.
#pragma once

#include <cstdint>

int32_t GameScreenWidth();
int32_t GameScreenHeight();
