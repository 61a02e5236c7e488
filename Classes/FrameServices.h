// The player's rendering services: the camera steps in the frame, the camera registry's window
// rectangle following the screen, the quality settings' preference and resolution calls, the
// default sprite material, the render-texture pool's ageing, the copy of each frame into the
// window when there is one, and the headless frame writer
// ('-writeFrames DIR' writes the last frame as DIR/frame.png; with '-writeFramesEvery N' every
// Nth frame too, as DIR/frame-<number>.png).
#pragma once

#include <string>

// Before the engine starts (after the screen services are in).
void InstallPlayerFrameServices();
// Once graphics are up and the built-in resources are loaded.
void InitializePlayerFrameGraphics();
// After the last frame: writes the last frame's picture when asked to.
void FinishPlayerFrameOutput();

// The path of the picture written for frame number 'frame' (0 for the last frame).
std::string FrameOutputPath(const std::string& folder, int frame);
