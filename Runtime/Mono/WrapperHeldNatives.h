// Native records that only a script wrapper holds: the wrapper lives in the collector's heap, which
// no native owner (nor a leak checker) can see, so each such record is listed here until the
// wrapper lets go of it.
#pragma once

void AddWrapperHeldNative(const void* native);
void RemoveWrapperHeldNative(const void* native);
// Records listed now (for tests).
int GetWrapperHeldNativeCount();
