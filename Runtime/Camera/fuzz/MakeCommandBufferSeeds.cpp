// Writes the seed corpus of the command-buffer fuzz target (fuzz_commandbuffer_seeds <folder>,
// run once; committed): streams of our recorder over the fuzz world's objects, one per kind of
// command and a few that mix them.
#include <cstdio>
#include <string>

#include "Runtime/Camera/fuzz/CommandBufferFuzzSetup.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferRecorder.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Runs the callback against a recorder on a fresh command buffer and stores the bytes it leaves as
// one file named after the seed. The lambdas capture main's locals by reference, which holds
// because record is called before WriteSeed returns.
template<class Record>
void WriteSeed(const std::string& folder, const char* name, Record record)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(name);
    CommandBufferRecorder recorder(*buffer);
    record(recorder);
    // A reference into the buffer, so Release has to wait until the bytes are written.
    const std::vector<uint8_t>& stream = buffer->GetStream();
    // Binary mode matters: text mode on Windows would turn each 0x0A byte of the stream into two
    // bytes.
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb"))
    {
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    buffer->Release();
}
} // namespace

int main(int argc, char** argv)
{
    // The folder must already exist, since fopen creates files but no directories.
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    const CommandBufferFuzzWorld& w = StartCommandBufferFuzzWorld();
    const int temporary = w.temporaryName;
    const int value = w.valueName;
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    ShaderPropertyBlock block;
    block.AddFloat(FastPropertyName("_FuzzValue"), 2.0f);
    block.AddVector(FastPropertyName("_FuzzColor"), color);

    WriteSeed(folder, "draws", [&](CommandBufferRecorder& r) {
        r.DrawRenderer(w.renderer, w.material, 0, -1);
        r.DrawMesh(Matrix4x4f::identity, w.mesh, w.material, 0, 1, &block);
        r.DrawProcedural(Matrix4x4f::identity, w.material, -1, kPrimitiveTriangles, 3, 1, &block);
        r.DrawProceduralIndirect(Matrix4x4f::identity, w.material, 0, kPrimitiveTriangles, 1, 0, &block);
    });
    WriteSeed(folder, "targets", [&](CommandBufferRecorder& r) {
        // Recorded first so that the commands after it name a temporary that was already
        // requested.
        r.GetTemporaryRT(temporary, 16, 16, 24, 0, 0, 1, 1);
        r.SetRenderTarget(CommandBufferTarget::Temporary(temporary));
        r.ClearRenderTarget(7, color, 1.0f, 0);
        const CommandBufferTarget colors[2] = {CommandBufferTarget::Texture(w.texture),
                                               CommandBufferTarget::Temporary(temporary)};
        r.SetRenderTarget(2, colors, CommandBufferTarget::Builtin(2));
        r.Blit(CommandBufferTarget::Texture(w.texture), CommandBufferTarget::Temporary(temporary));
        r.Blit(CommandBufferTarget::Temporary(temporary), CommandBufferTarget::Builtin(3), w.material, 1);
        r.ReleaseTemporaryRT(temporary);
        // The second release names a temporary that was just released, so the corpus holds that
        // case from the start.
        r.ReleaseTemporaryRT(temporary);
    });
    // All five commands write the same property name, so its value goes from float to vector to
    // matrix to texture, and then to another texture source.
    WriteSeed(folder, "globals", [&](CommandBufferRecorder& r) {
        r.SetGlobalFloat(value, 1.5f);
        r.SetGlobalVector(value, color);
        r.SetGlobalMatrix(value, Matrix4x4f::identity);
        r.SetGlobalTexture(value, CommandBufferTarget::Texture(w.texture));
        r.SetGlobalTexture(value, CommandBufferTarget::Builtin(1));
    });
    // No command is recorded; the file is still created, even when the stream has no bytes.
    WriteSeed(folder, "empty", [](CommandBufferRecorder&) {});
    return 0;
}
