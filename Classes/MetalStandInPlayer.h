// The player on the Metal stand-in ("-metalStandIn"): the rendering API choice finds Metal over the
// recording stand-in, the shell's frame steps start and commit each frame's command buffer, and
// "-metalTrace FILE" writes the record of every Metal message at exit. Nothing is drawn.
#pragma once

// True when the run asked for the stand-in.
bool UseMetalStandIn();
// The rendering API choice over the stand-in's probes, with Metal as the only entry.
int SelectMetalStandInRenderingAPI();
// The shell's frame steps of a Metal frame, installed when Metal was chosen.
void InstallMetalStandInFrameSteps();
// Writes the trace, when one was asked for; at shutdown.
void FinishMetalStandInRun();
