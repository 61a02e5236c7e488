// The shadow keywords receivers and casters are built with.
#pragma once

struct ShaderKeywordSet;

// Every shadow keyword off, "SHADOWS_OFF" on.
void DisableShadowKeywords(ShaderKeywordSet& keywords);
// lightType: 0 spot, 1 directional, 2 point; shadowType: 0 none, 1 hard, 2 soft. screenSpace
// chooses "SHADOWS_SCREEN"; "SHADOWS_SINGLE_CASCADE" is left as it is.
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace, bool softAllowed);
// The global keyword set's.
void DisableShadowKeywords();
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);
