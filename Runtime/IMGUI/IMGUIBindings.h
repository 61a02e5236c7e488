// Registration of the GUI module's internal calls (the screen-space elements and the layer).
#pragma once

void RegisterBindings_GUIElement();
