// The player's rendering services: the camera steps in the frame, the shell's frame start (the
// camera registry's window rectangle following the screen, the main display surface made the back
// buffer), the quality settings' preference and resolution calls, the default sprite material,
// the copy of each presented frame into the window when there is one, and the headless frame writer
// ('-writeFrames DIR' writes the last frame as DIR/frame.png; with '-writeFramesEvery N' every
// Nth frame too, as DIR/frame-<number>.png).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Before the engine starts (after the screen services are in).
void InstallPlayerFrameServices();
// Once start-up has installed everything: logs each slot the player needs that is still empty.
void ReportEmptyPlayerSlots();
// Once graphics are up and the built-in resources are loaded: the main display surface. (The
// default sprite material is found by the sprite renderer's hook of engine graphics start-up,
// through the lookup installed above.)
void InitializePlayerFrameGraphics();
// Before the device goes.
void ReleasePlayerFrameGraphics();
// The main display surface and the copy of its presented frames (part of the above).
bool StartPlayerFrameDisplay();
// What the frame writer writes: the folder (none: nothing), every how many frames a numbered
// picture, and the run's last frame (0: none); the frame count starts again.
void SetPlayerFrameOutput(const std::string& folder, int every, int lastFrame);
// A stop asked for before the run's last frame: the frames from the next one on are read back, so
// that the frame the run ends on is the one written at the end.
void KeepPlayerFrameForStop();
// After each present of the main display: the window and the writer get exactly the presented frame
// (RGBA, bottom row first; empty unless the frame start asked to keep it).
void PlayerFramePresented(const std::vector<uint8_t>& rgba, int width, int height);
// After the last frame: writes the last frame's picture when asked to.
void FinishPlayerFrameOutput();
// The camera registry's window rectangle, for a screen of that size (nothing when it is unchanged).
void SetPlayerWindowRect(int width, int height);

// The path of the picture written for frame number 'frame' (0 for the last frame).
std::string FrameOutputPath(const std::string& folder, int frame);
