// Screenshot capture: one pending request (a file name and a super-size factor), captured from the
// frame just rendered when the main display prepares its present, and written as a PNG (colour
// only) by a writer thread. A factor N of 2 or more renders the frame N x N times with sub-pixel
// projection offsets and interleaves the reads into an image N times the window's size.
#pragma once

// Replaces a pending request; an empty name clears it. Factors below 2 mean 1.
void RequestScreenshot(const char* fileName, int superSize);
bool IsScreenshotRequested();
// Performs and clears the pending request; logs "Failed to capture screen shot" when the
// device cannot read the frame back.
void CaptureRequestedScreenshot();
// Waits for the writer to finish the file it is writing.
void WaitForScreenshotWriter();
// Tests that read back a scripted device render nothing between the reads (null: the frame).
void SetScreenshotTileRendererForTests(void (*render)());
