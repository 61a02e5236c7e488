// Unused-asset collection: a mark-and-sweep over the object registry that deletes every loaded
// object nothing in use refers to any more.
#pragma once

// Main thread; must not run while the preload thread integrates objects.
void UnloadUnusedAssetsImmediate(bool includeScriptHeap);
