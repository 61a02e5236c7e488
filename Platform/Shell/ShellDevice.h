// Device information: identifiers, system name and version, model, generation and screen density,
// the rendering size of the target-resolution setting and the install mode. On Linux the facts a
// phone would report come from the bundle's settings file ("DeviceSystemName", default "Linux";
// "DeviceSystemVersion", default "8.2"; "DeviceModel", default the machine name of uname;
// "DeviceIdentifierForVendor", default a UUID digested from /etc/machine-id and the bundle
// identifier, so the machine's own identifier is not handed out). Each answer is asked
// once and kept; a lookup that found nothing is asked again.
#pragma once

#include <string>

const char* ShellGetVendorIdentifier();
const char* ShellGetSystemName();
const char* ShellGetSystemVersion();
const char* ShellGetDeviceModel();
// iOS 7 and later use the vendor identifier; the hardware-address digest of older systems is not
// made here.
const char* ShellGetDeviceUniqueIdentifier();
int ShellGetDeviceGeneration();
// Dots per inch of the generation; -1 until one was found.
float ShellGetScreenDPI();

// The tables behind the two above.
int DeviceGenerationForModel(const char* model);
// fallback for a generation without a known density.
float ScreenDPIForGeneration(int generation, float fallback);

// The rendering size for the "targetResolution" player setting.
void ShellComputeTargetResolution(int setting, int generation, int screenWidth, int screenHeight, int& width,
                                  int& height);

// 0: no embedded provisioning profile exists in a Linux bundle.
int GetInstallMode();

// Numeric comparison of dotted versions ("8.10" after "8.2"): -1, 0 or 1.
int CompareVersionStrings(const char* a, const char* b);
// The four start-up version flags: the system version does not order before 7.0, 8.0, 8.1, 8.2.
struct ShellVersionFlags
{
    bool atLeast70, atLeast80, atLeast81, atLeast82;
};
ShellVersionFlags ComputeShellVersionFlags(const char* systemVersion);

// Forgets every kept answer (tests, after the bundle's settings changed).
void ShellResetDeviceInfoForTests();
