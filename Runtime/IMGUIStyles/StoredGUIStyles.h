// The script-field serializer's conversions between the stored form of offsets and styles and the
// GUI's native records; installed with the GUI's internal calls.
#pragma once

void InstallStoredGUIStyleHooks();
