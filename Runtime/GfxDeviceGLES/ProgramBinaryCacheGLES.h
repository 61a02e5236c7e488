// The binary program cache of the OpenGL ES device: linked programs kept on disk as driver
// binaries under "<caches>/VeltoShaderCache/<key>", loaded instead of compiled when created again.
// A file is the 4-byte binary format word followed by the binary. Every unreadable, short or
// refused file is a miss and the program is compiled (and the file rewritten).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class GlLayerGLES;

// Switches the cache on for the layer's context: answers whether it is usable. Off for the
// renderers that mishandle binaries, without the two entry points, with no binary format, and
// without a caches folder.
bool InitProgramBinaryCache(GlLayerGLES& gl);
// The directory the cache uses ("" while off).
const std::string& GetProgramBinaryCacheDirectory();

// 32 hexadecimal digits naming a program: a digest of its stage texts as compiled, with the
// renderer, version and driver strings, so another driver never loads this one's binaries.
std::string MakeProgramBinaryKey(const GlLayerGLES& gl, const std::string& vertex, const std::string& fragment,
                                 const std::string& geometry = std::string());

// Hands a whole cache file to the driver for a program whose attributes are bound: false for a
// file shorter than the format word or a binary the driver does not link.
bool LoadProgramBinaryBytes(GlLayerGLES& gl, uint32_t program, const uint8_t* bytes, size_t size);
// Reads the key's file and loads it into the program; false on any miss.
bool LoadCachedProgramBinary(GlLayerGLES& gl, const std::string& key, uint32_t program);
// Whether a loaded program's active inputs and uniforms are all named in its texts.
bool ProgramMatchesTexts(GlLayerGLES& gl, uint32_t program, const std::string& vertex, const std::string& fragment);
// Writes the linked program's binary under the key; failures are ignored.
void StoreProgramBinary(GlLayerGLES& gl, const std::string& key, uint32_t program);
