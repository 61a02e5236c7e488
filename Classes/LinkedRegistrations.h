// The registration entries of every library the player links. Their callers reach them through
// weak references, which do not pull an object file out of a static library; this table does.
#pragma once

void ReferenceLinkedRegistrations();
