// The engine's touch table: 128 slots with stable identifiers, phases, pixel positions,
// per-frame deltas and tap counts; a snapshot published once per rendered frame for scripts,
// and the emulated mouse (three buttons, position, delta and GUI events) derived from it.
// Main thread only.
#pragma once

#include <cstdint>

#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Math/Vector2.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum { kMaxTouchCount = 128 };

// The record scripts receive.
struct Touch
{
    int32_t id = 0;
    Vector2f position{0, 0};
    Vector2f rawPosition{0, 0};
    Vector2f positionDelta{0, 0};
    float timeDelta = 0;
    int32_t tapCount = 0;
    int32_t phase = 0;
};

void UpdateTouchTable(const ShellTouchSet& changed, const ShellTouchSet& all);
// Ends with the game-controller poll.
void PublishTouchFrame();
int GetTouchCount();
bool GetTouch(int index, Touch& touch);
int GetActiveTouchCount();
void ResetTouchTable();
void InitTouchInput();
void ShutdownTouchInput();
uint32_t GetTouchFrameStamp();

// Mode 0: touches on the view never enter the table; mode 1: they are measured in the main view.
void SetViewTouchMode(ShellView* view, int mode);
void ClearViewTouchMode(ShellView* view);
Vector2f ViewPointToScreenPixels(const ShellView* view, float x, float y);
bool IsMousePresent();

// The main view touches are measured in when their view asks for it.
void SetTouchMainView(ShellView* view);
ShellView* GetTouchMainView();

void EngineTouchesBegan(const ShellTouchSet& changed, const ShellTouchSet& all);
void EngineTouchesMoved(const ShellTouchSet& changed, const ShellTouchSet& all);
void EngineTouchesEnded(const ShellTouchSet& changed, const ShellTouchSet& all);
void EngineTouchesCancelled(const ShellTouchSet& changed, const ShellTouchSet& all);
void EngineSetViewTouchMode(ShellView* view, int mode);
void EngineClearViewTouchMode(ShellView* view);
