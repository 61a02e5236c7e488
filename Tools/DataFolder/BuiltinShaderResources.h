// Packing the built-in shaders into the built-in resource file: each built-in shader text becomes a
// stored Shader under the local identifier the built-in resource table reserves for its file name,
// and the default sprite material refers to the sprite shader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;
class SerializedFileWriter;

// Adds the objects to writer; made receives them, to be deleted once the file is written. The
// engine's classes must be registered. Built-in texts the table has no row for are left out.
void AddBuiltinShaderResources(SerializedFileWriter& writer, std::vector<Object*>& made);
// The built-in textures the table reserves a place for that the player looks up: the spot lights'
// fallback cookie "Soft.psd" (a generated soft round falloff).
void AddBuiltinTextureResources(SerializedFileWriter& writer, std::vector<Object*>& made);
// The whole built-in resource file with the shaders alone. False, with the reason, when it
// cannot be written.
bool WriteBuiltinShaderResourceFile(const std::string& path, std::string& error);
// The local identifier the built-in resource table reserves for (name, class), or 0. Fills the
// table when it is not ready yet.
int64_t BuiltinResourceLocalIdentifier(const char* name, int classID);
// That of the default sprite material the packed file holds.
int64_t DefaultSpriteMaterialLocalIdentifier();
