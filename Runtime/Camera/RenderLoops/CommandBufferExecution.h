// Running rendering command buffers: one buffer's stream against the camera being rendered, and
// the buffers a camera or light attached to one of its events. Stream bytes are checked as they
// are read, so a stream of any origin runs no further than its valid commands.
#pragma once

class CommandBufferEventTable;
class RenderingCommandBuffer;
class Texture;
namespace Prismor
{
class PropertySheet;
}

// globalProperties null: the global shader property sheet.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, Prismor::PropertySheet* globalProperties);
// Each buffer of the event, in attachment order; an event outside the table runs nothing.
void ExecuteCommandBuffers(const CommandBufferEventTable& table, int event, Prismor::PropertySheet* globalProperties);
// The texture a target names: a built-in texture of the current camera (builtinType 1 to 14),
// the referenced texture (nameID -1, texture as given), or the buffer's temporary of nameID.
bool ResolveCommandBufferTarget(RenderingCommandBuffer& buffer, int builtinType, int nameID, const char* commandName,
                                Texture*& texture);
// True while a command buffer runs.
bool IsExecutingCommandBuffer();
