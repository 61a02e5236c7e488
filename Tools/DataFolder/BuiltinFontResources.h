// Packing the built-in font into the built-in resource file: "Arial.ttf" as a dynamic font over
// the installed DejaVu Sans file, with its material on the text shader and its glyph texture,
// under the identifiers the built-in resource table reserves.
#pragma once

#include <string>
#include <vector>

class Object;
class SerializedFileWriter;

// The installed file the built-in font carries.
std::string BuiltinFontFilePath();
// Adds the font, its material and texture to writer; made receives them, to be deleted once the
// file is written. made must already hold the built-in shaders (the material's shader is
// "Font.shader"). False, with the reason, when the font file cannot be read.
bool AddBuiltinFontResources(SerializedFileWriter& writer, std::vector<Object*>& made, std::string& error);
