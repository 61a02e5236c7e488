// The movies' clock: every display-link frame moves the full-screen movie and every video player
// on by the shell clock's time since the frame before (the movies run while the engine is paused).
// Main thread only.
#pragma once

// From the running application's clock; the first frame moves nothing.
void AdvanceMediaClocks();
void AdvanceMediaClocks(double seconds);
// The next frame starts the count again.
void ResetMediaClock();
