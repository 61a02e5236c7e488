// Packing the built-in GUI skin into the built-in resource file: "GameSkin/GameSkin.guiskin", a
// script object of the engine's GUISkin class whose twenty styles draw with the skin images
// "GameSkin/*.png" (small generated frames), under the identifiers the built-in resource table
// reserves. Styles name no font, so they draw with the built-in "Arial.ttf".
#pragma once

#include <string>
#include <vector>

class Object;
class SerializedFileWriter;

// Adds the skin, its script and its images to writer; made receives them, to be deleted once the
// file is written. Needs the scripting runtime awake over the engine's image; without it nothing
// is added (the player then draws with default styles and says so). False, with the reason, when
// the skin cannot be made.
bool AddBuiltinSkinResources(SerializedFileWriter& writer, std::vector<Object*>& made, std::string& error);
