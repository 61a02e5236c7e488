/*
 * Imitates the Metal object model on the CPU and keeps a textual record of the messages sent to
 * it. Methods named after Metal selectors pass their arguments to Msg first and act only when it
 * returns true. Textures keep their pixels in ordinary memory, and state objects and render
 * encoders copy what their descriptors said when they were made. Committed command buffers go to
 * one background thread, which runs their handlers in commit order. The record, the serial numbers
 * and the hidden class names share one mutex, so completions are drained before that state is
 * reset.
 */
#include "Platform/Metal/MetalObjects.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace mtl
{
// Shader source that contains this text fails in newLibraryWithSource, and the rest of its line
// becomes the error's message.
const char* const kCompileErrorMarker = "#error";
std::atomic<int> g_RecordMode{kRecordMessages};

namespace
{
// The mutex guards lines, serials and hiddenClasses. The two atomics are also read and changed
// without it, so counting a message needs no lock.
struct RecordState
{
    std::mutex mutex;
    std::vector<std::string> lines;
    // Last number given out for each kind of object, which makes names such as "Texture#1" and
    // "Buffer#1" independent of each other.
    std::map<std::string, uint32_t> serials;
    std::set<std::string> hiddenClasses;
    std::atomic<uint64_t> count{0};
    std::atomic<int> failPipelines{0};
};

// The state is allocated once and not deleted, so objects and the completion thread can still
// reach it while statics are being destroyed at exit.
RecordState& State()
{
    static RecordState* state = new RecordState();
    return *state;
}

// Finishes committed command buffers in order on a thread of its own, as the GPU would.
class CompletionThread
{
public:
    void Push(CommandBuffer* buffer)
    {
        // The queue owns a reference of its own, so the caller may drop its last one right after
        // the commit. Whoever takes the buffer out of the queue must release it.
        buffer->Retain();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The thread starts with the first buffer. Doing this under the lock keeps two
            // committing threads from both starting one.
            if (!m_Thread.joinable())
                m_Thread = std::thread([this] { Run(); });
            m_Queue.push_back(buffer);
        }
        m_Wake.notify_all();
    }
    // Holding stops the worker from taking further buffers; one it is already completing still
    // finishes.
    void Hold(bool hold)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Held = hold;
        }
        m_Wake.notify_all();
    }
    bool IsHeld()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Held;
    }
    // Waits for the buffer in progress as well as for an empty queue, but returns at once while
    // held, since a held queue would not empty. A handler running on the worker must not call it:
    // m_Busy stays true until that handler returns.
    void Drain()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Idle.wait(lock, [this] { return m_Held || (m_Queue.empty() && !m_Busy); });
    }
    // Takes one buffer out of the queue, so that its caller finishes it (a wait while held).
    bool Remove(CommandBuffer* buffer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = std::find(m_Queue.begin(), m_Queue.end(), buffer);
        if (found == m_Queue.end())
            return false;
        m_Queue.erase(found);
        return true;
    }
    ~CompletionThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
            // Run leaves on m_Stop only when held or out of work, so clearing the hold here lets
            // it finish the buffers still queued before the join.
            m_Held = false;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
        for (CommandBuffer* b : m_Queue)
            b->Release();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Stop || (!m_Held && !m_Queue.empty()); });
            // A stop with buffers still queued and no hold falls through, so they are completed
            // first.
            if (m_Stop && (m_Held || m_Queue.empty()))
                return;
            CommandBuffer* buffer = m_Queue.front();
            m_Queue.pop_front();
            // Set before the lock is dropped; otherwise Drain could see an empty queue while this
            // buffer's handlers are still running.
            m_Busy = true;
            // Handlers run without the lock because they may commit another buffer, and Push takes
            // this same mutex.
            lock.unlock();
            buffer->Complete();
            buffer->Release();
            lock.lock();
            m_Busy = false;
            if (m_Queue.empty())
                m_Idle.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Idle;
    std::deque<CommandBuffer*> m_Queue;
    std::thread m_Thread;
    // m_Busy covers the time between a buffer leaving the queue and its handlers having finished.
    bool m_Held = false, m_Stop = false, m_Busy = false;
};

CompletionThread& Completions()
{
    static CompletionThread thread;
    return thread;
}

// The class names that classNamed can find; a lookup of a name not listed here gives a null
// reference.
const char* const kKnownClasses[] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
};

// Block width, height and bytes of the block-compressed formats; false for the others.
bool BlockInfo(uint64_t f, uint32_t& bw, uint32_t& bh, uint32_t& bytes, uint32_t& minW, uint32_t& minH)
{
    if (f >= 160 && f <= 167)
    {
        const bool twoBpp = f == 160 || f == 161 || f == 164 || f == 165;
        bw = twoBpp ? 8 : 4;
        bh = 4;
        // 8 bytes are 64 bits: over 8x4 texels that makes 2 bits each, over 4x4 texels 4 bits
        // each.
        bytes = 8;
        minW = twoBpp ? 16 : 8;
        minH = 8;
        return true;
    }
    if (f >= 170 && f <= 183)
    {
        bw = bh = 4;
        // Single-channel EAC and the ETC2 RGB kinds take 8 bytes a block, the others 16.
        bytes = (f == 170 || f == 171 || f == 180 || f == 181 || f == 182 || f == 183) ? 8 : 16;
        minW = minH = 4;
        return true;
    }
    return false;
}
} // namespace

// Gives 0 for block-compressed and unlisted formats alike. Callers take 0 to mean that texels
// cannot be addressed one by one, so a new uncompressed format needs an entry here before its
// pixels can be stored.
uint32_t BytesPerPixel(uint64_t f)
{
    switch (f)
    {
    case 1: case 10: case 11: case 253: return 1;
    case 20: case 25: case 40: case 41: case 42: return 2;
    case 53: case 55: case 65: case 70: case 71: case 80: case 81: case 90: case 92: case 252: return 4;
    case 103: case 105: case 115: return 8;
    case 123: case 125: return 16;
    default: return 0;
    }
}

// Partial blocks count as whole ones, and small images are raised to the format's minimum size. A
// 4x4 image of format 160 is treated as 16x8, so it takes 2 * 2 blocks of 8 bytes, 32 in all. A
// format without a known size gives 0 and thus an empty image.
size_t ImageBytes(uint64_t f, uint32_t w, uint32_t h)
{
    uint32_t bw, bh, bytes, minW, minH;
    if (BlockInfo(f, bw, bh, bytes, minW, minH))
    {
        const uint32_t W = std::max(w, minW), H = std::max(h, minH);
        return (size_t)((W + bw - 1) / bw) * ((H + bh - 1) / bh) * bytes;
    }
    return (size_t)w * h * BytesPerPixel(f);
}

void SetRecordMode(RecordMode mode) { g_RecordMode.store(mode); }
RecordMode GetRecordMode() { return (RecordMode)g_RecordMode.load(); }

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> GetRecord()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().lines;
}

// Leaves the serials alone, so objects made afterwards continue the numbering; ResetStandIn is
// what starts it again at 1.
void ClearRecord()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().lines.clear();
    State().count = 0;
}

uint64_t GetMessageCount() { return State().count.load(); }
// Relaxed is enough because the count does not order any other data.
void CountMessage() { State().count.fetch_add(1, std::memory_order_relaxed); }

void RecordLine(std::string&& line)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().lines.push_back(std::move(line));
}

void ResetStandIn()
{
    // Has to come before the lock: handlers still to run may record lines, which takes the same
    // mutex, and lines they added after the clearing would leak into the next record. While
    // completions are held this returns at once and the queued buffers stay.
    DrainCompletions();
    std::lock_guard<std::mutex> lock(State().mutex);
    State().lines.clear();
    // Objects still alive keep their old serials, so a new object can get the same name as one
    // made before the reset.
    State().serials.clear();
    State().hiddenClasses.clear();
    State().count = 0;
    State().failPipelines = 0;
}

// The name stays hidden until ResetStandIn, and classNamed then reports it as absent even if it is
// listed in kKnownClasses.
void HideClass(const char* name)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().hiddenClasses.insert(name);
}

// Sets the number of failures still to come instead of adding to it, so a count of 0 cancels those
// left.
void FailNextPipelines(int count) { State().failPipelines = count; }
void HoldCompletions(bool hold) { Completions().Hold(hold); }
void DrainCompletions() { Completions().Drain(); }

namespace
{
// "%g" keeps six significant digits and drops trailing zeros: 1.0 prints as "1" and 16777217 as
// "1.67772e+07", so values that differ only beyond that look equal in the record.
std::string FormatDouble(double v)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", v);
    return text;
}
} // namespace

void AppendArg(std::string& s, double v) { s += FormatDouble(v); }
void AppendArg(std::string& s, const Origin& v)
{
    s += "{" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + "}";
}
void AppendArg(std::string& s, const Size& v)
{
    s += "{" + std::to_string(v.width) + "," + std::to_string(v.height) + "," + std::to_string(v.depth) + "}";
}
// Origin and size follow each other without a separator, as in "{0,0,0}{4,4,1}".
void AppendArg(std::string& s, const Region& v)
{
    AppendArg(s, v.origin);
    AppendArg(s, v.size);
}
void AppendArg(std::string& s, const Viewport& v)
{
    s += "{" + FormatDouble(v.originX) + "," + FormatDouble(v.originY) + "," + FormatDouble(v.width) + "," +
         FormatDouble(v.height) + "," + FormatDouble(v.znear) + "," + FormatDouble(v.zfar) + "}";
}
void AppendArg(std::string& s, const ScissorRect& v)
{
    s += "{" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.width) + "," +
         std::to_string(v.height) + "}";
}
void AppendArg(std::string& s, const ClearColor& v)
{
    s += "{" + FormatDouble(v.red) + "," + FormatDouble(v.green) + "," + FormatDouble(v.blue) + "," +
         FormatDouble(v.alpha) + "}";
}

// ---- Object ----------------------------------------------------------------------------------
Object::Object(const char* kind) : m_Kind(kind)
{
    // Serials are drawn only while messages are being recorded. Objects made in another mode use
    // up no number, so they do not shift the names that a record shows.
    if (g_RecordMode.load(std::memory_order_relaxed) != kRecordMessages)
        return;
    std::lock_guard<std::mutex> lock(State().mutex);
    m_Serial = ++State().serials[kind];
}

// Takes no serial, since Name prints "nil" for such an object whatever its kind.
Object::Object(const char* kind, NilTag) : m_Kind(kind), m_Nil(true) {}
Object::~Object() {}

void Object::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes the other owners' writes visible to the thread that deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::string Object::Name() const
{
    if (m_Nil)
        return "nil";
    return std::string(m_Kind) + "#" + std::to_string(m_Serial);
}

void Object::setLabel(const std::string& label)
{
    if (Msg("setLabel:", label))
        m_Label = label;
}

Ref<Class> Bundle::classNamed(const char* name)
{
    if (!Msg("classNamed:", name))
        return Ref<Class>();
    {
        // The lock must end before MakeObject below, because constructing an Object may take the
        // same non-recursive mutex for its serial.
        std::lock_guard<std::mutex> lock(State().mutex);
        if (State().hiddenClasses.count(name))
            return Ref<Class>();
    }
    for (const char* known : kKnownClasses)
        if (strcmp(known, name) == 0)
            return MakeObject<Class>(name);
    return Ref<Class>();
}

Ref<TextureDescriptor> TextureDescriptor::copy() const
{
    if (!Msg("copy"))
        return Ref<TextureDescriptor>();
    Ref<TextureDescriptor> c = MakeObject<TextureDescriptor>();
    // Fields are copied one by one, so a field added to the descriptor has to be added here and in
    // Texture's constructor to be carried over.
    c->textureType = textureType;
    c->pixelFormat = pixelFormat;
    c->width = width;
    c->height = height;
    c->depth = depth;
    c->mipmapLevelCount = mipmapLevelCount;
    c->arrayLength = arrayLength;
    c->sampleCount = sampleCount;
    return c;
}

void RenderPipelineDescriptor::setVertexFunction(const Ref<Function>& f)
{
    if (Msg("setVertexFunction:", f))
        vertexFunction = f;
}
void RenderPipelineDescriptor::setFragmentFunction(const Ref<Function>& f)
{
    if (Msg("setFragmentFunction:", f))
        fragmentFunction = f;
}
void RenderPassAttachmentDescriptor::setTexture(const Ref<Texture>& t)
{
    if (Msg("setTexture:", t))
        texture = t;
}
void RenderPassAttachmentDescriptor::setResolveTexture(const Ref<Texture>& t)
{
    if (Msg("setResolveTexture:", t))
        resolveTexture = t;
}

// ---- Texture ---------------------------------------------------------------------------------
Texture::Texture(const TextureDescriptor& desc) : Object("Texture")
{
    m_Desc.textureType = desc.textureType;
    m_Desc.pixelFormat = desc.pixelFormat;
    m_Desc.width = desc.width;
    m_Desc.height = desc.height;
    m_Desc.depth = desc.depth;
    // A count of 0 is stored as 1, so a texture has at least its base level.
    m_Desc.mipmapLevelCount = std::max<uint64_t>(desc.mipmapLevelCount, 1);
    m_Desc.arrayLength = desc.arrayLength;
    m_Desc.sampleCount = desc.sampleCount;
    // A cube has six faces for each array element: arrayLength 0 or 1 gives 6 slices, arrayLength
    // 2 gives 12.
    m_Slices = (desc.textureType == kTextureTypeCube ? 6 : 1) * std::max<uint64_t>(desc.arrayLength, 1);
    for (uint64_t level = 0; level < m_Desc.mipmapLevelCount; ++level)
    {
        // Images lie in one flat list, level after level, and this notes where each level begins.
        // Within a level all slices of layer 0 come first, then those of layer 1; ImageIndex
        // relies on that order.
        m_ImageStart.push_back(m_Images.size());
        // Depth halves with each level of a 3D texture, down to 1: a depth of 8 gives 8, 4, 2 and
        // 1 layers. Other types have a single layer.
        const uint64_t layers = desc.textureType == kTextureType3D ? std::max<uint64_t>(desc.depth >> level, 1) : 1;
        for (uint64_t i = 0; i < m_Slices * layers; ++i)
            m_Images.emplace_back(ImageBytes(desc.pixelFormat, LevelWidth(level), LevelHeight(level)), 0);
    }
}

// Halves with each level but stays at least 1: a width of 5 gives 5, 2, 1, 1.
uint32_t Texture::LevelWidth(uint64_t level) const { return (uint32_t)std::max<uint64_t>(m_Desc.width >> level, 1); }
uint32_t Texture::LevelHeight(uint64_t level) const { return (uint32_t)std::max<uint64_t>(m_Desc.height >> level, 1); }

size_t Texture::ImageIndex(uint64_t level, uint64_t slice, uint64_t layer) const
{
    if (level >= m_ImageStart.size() || slice >= m_Slices)
        return (size_t)-1;
    // The end of this level's images stops a layer that is too large from reaching into the next
    // level. For a 3D texture of depth 4 with three levels the starts are 0, 4 and 6, so level 1,
    // layer 2 gives index 6 and is refused.
    const size_t end = level + 1 < m_ImageStart.size() ? m_ImageStart[level + 1] : m_Images.size();
    const size_t index = m_ImageStart[level] + layer * m_Slices + slice;
    return index < end ? index : (size_t)-1;
}

const std::vector<uint8_t>& Texture::LevelBytes(uint64_t level, uint64_t slice, uint64_t layer) const
{
    // Levels, slices or layers that do not exist share this empty vector, so callers test for
    // empty and need no separate error value.
    static const std::vector<uint8_t> empty;
    const size_t i = ImageIndex(level, slice, layer);
    return i == (size_t)-1 ? empty : m_Images[i];
}

std::vector<uint8_t>& Texture::WritableLevelBytes(uint64_t level, uint64_t slice, uint64_t layer)
{
    static std::vector<uint8_t> scratch;
    const size_t i = ImageIndex(level, slice, layer);
    if (i == (size_t)-1)
    {
        // Emptied on each failed lookup, so that whatever an earlier caller put into the shared
        // vector is not mistaken for an image.
        scratch.clear();
        return scratch;
    }
    return m_Images[i];
}

void Texture::Replace(const Region& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow)
{
    // Counts the calls that reach this point, including those that then write nothing.
    ++m_ReplaceCount;
    // The region's z origin picks the layer of a 3D texture.
    std::vector<uint8_t>& image = WritableLevelBytes(level, slice, region.origin.z);
    if (image.empty() || !bytes)
        return;
    const uint32_t bpp = BytesPerPixel(m_Desc.pixelFormat);
    if (bpp == 0)
    {
        // Block-compressed levels arrive whole.
        memcpy(image.data(), bytes, std::min(image.size(), ImageBytes(m_Desc.pixelFormat, (uint32_t)region.size.width,
                                                                         (uint32_t)region.size.height)));
        return;
    }
    const uint64_t w = LevelWidth(level), h = LevelHeight(level);
    // Besides refusing regions that start outside the level, this keeps the unsigned subtractions
    // below from wrapping round.
    if (region.origin.x >= w || region.origin.y >= h)
        return;
    const uint64_t cw = std::min(region.size.width, w - region.origin.x);
    const uint64_t ch = std::min(region.size.height, h - region.origin.y);
    // A bytesPerRow of 0 means that the source rows are tightly packed.
    const uint64_t pitch = bytesPerRow ? bytesPerRow : region.size.width * bpp;
    // Rows in the image are always w texels apart, whatever the source pitch. With w = 8, 4 bytes
    // a texel and origin (2,1), the first row lands at (1 * 8 + 2) * 4 = 40.
    for (uint64_t row = 0; row < ch; ++row)
        memcpy(image.data() + ((region.origin.y + row) * w + region.origin.x) * bpp,
               (const uint8_t*)bytes + row * pitch, cw * bpp);
}

void Texture::replaceRegion(const Region& region, uint64_t level, const void* bytes, uint64_t bytesPerRow)
{
    if (Msg("replaceRegion:mipmapLevel:withBytes:bytesPerRow:", region, level,
            BytesArg{bytesPerRow * region.size.height}, bytesPerRow))
        Replace(region, level, 0, bytes, bytesPerRow);
}

void Texture::replaceRegion(const Region& region, uint64_t level, uint64_t slice, const void* bytes,
                            uint64_t bytesPerRow, uint64_t bytesPerImage)
{
    // bytesPerImage is recorded, but the copy itself does not depend on it.
    if (Msg("replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:", region, level, slice,
            BytesArg{bytesPerImage}, bytesPerRow, bytesPerImage))
        Replace(region, level, slice, bytes, bytesPerRow);
}

void Texture::getBytes(void* bytes, uint64_t bytesPerRow, const Region& region, uint64_t level) const
{
    if (!Msg("getBytes:bytesPerRow:fromRegion:mipmapLevel:", BytesArg{bytesPerRow * region.size.height},
             bytesPerRow, region, level) || !bytes)
        return;
    const std::vector<uint8_t>& image = LevelBytes(level, 0, region.origin.z);
    const uint32_t bpp = BytesPerPixel(m_Desc.pixelFormat);
    const uint64_t w = LevelWidth(level), h = LevelHeight(level);
    for (uint64_t row = 0; row < region.size.height; ++row)
    {
        uint8_t* out = (uint8_t*)bytes + row * bytesPerRow;
        const uint64_t y = region.origin.y + row;
        // Rows that lie outside the level read as zeros. For a block-compressed format bpp is 0,
        // so the length cleared is 0 as well and the output stays untouched.
        if (image.empty() || bpp == 0 || y >= h || region.origin.x >= w)
        {
            memset(out, 0, region.size.width * bpp);
            continue;
        }
        const uint64_t cw = std::min(region.size.width, w - region.origin.x);
        memcpy(out, image.data() + (y * w + region.origin.x) * bpp, cw * bpp);
    }
}

// ---- Library ---------------------------------------------------------------------------------
Ref<Function> Library::newFunctionWithName(const std::string& name)
{
    if (!Msg("newFunctionWithName:", name))
        return Ref<Function>();
    // Searches the source text without parsing it: the name must start a word and be followed by
    // optional spaces and "(". For "main", "main (" matches, while "xmain(" and "mainVS(" do not,
    // and the search then resumes one character further on.
    for (size_t at = m_Source.find(name); at != std::string::npos; at = m_Source.find(name, at + 1))
    {
        const bool startsWord = at == 0 || !(isalnum((unsigned char)m_Source[at - 1]) || m_Source[at - 1] == '_');
        size_t after = at + name.size();
        while (after < m_Source.size() && m_Source[after] == ' ')
            ++after;
        if (startsWord && after < m_Source.size() && m_Source[after] == '(')
            return MakeObject<Function>(name);
    }
    return Ref<Function>();
}

// ---- States ----------------------------------------------------------------------------------
RenderPipelineState::RenderPipelineState(const RenderPipelineDescriptor& d)
    : Object("RenderPipelineState"), pipelineLabel(d.label()), depthPixelFormat(d.depthPixelFormat),
      stencilPixelFormat(d.stencilPixelFormat), sampleCount(d.sampleCount)
{
    // Values are copied out of the descriptor, so it can be changed and reused for the next
    // pipeline. Slots without an attachment descriptor keep their defaults.
    for (int i = 0; i < kMaxColorAttachments; ++i)
        if (const RenderPipelineColorAttachmentDescriptor* a = d.colorAttachments[i].Get())
            attachments[i] = {a->pixelFormat, a->blendingEnabled, a->rgbBlendOperation, a->alphaBlendOperation,
                              a->sourceRGBBlendFactor, a->sourceAlphaBlendFactor, a->destinationRGBBlendFactor,
                              a->destinationAlphaBlendFactor, a->writeMask};
    if (const VertexDescriptor* v = d.vertexDescriptor.Get())
    {
        for (int i = 0; i < kMaxVertexAttributes; ++i)
            if (const VertexAttributeDescriptor* a = v->attributes[i].Get())
                attributes[i] = {true, a->format, a->offset, a->bufferIndex};
        for (int i = 0; i < kMaxBufferLayouts; ++i)
            if (const VertexBufferLayoutDescriptor* l = v->layouts[i].Get())
                layouts[i] = {true, l->stride, l->stepFunction, l->stepRate};
    }
    // Stores the name and not the reference, so the state does not keep the function alive.
    if (d.vertexFunction)
        vertexFunction = d.vertexFunction->name();
    if (d.fragmentFunction)
        fragmentFunction = d.fragmentFunction->name();
}

DepthStencilState::DepthStencilState(const DepthStencilDescriptor& d)
    : Object("DepthStencilState"), stateLabel(d.label()), depthCompare(d.depthCompare), depthWrite(d.depthWrite)
{
    // A null face returns early and leaves the target at its defaults; the leading true marks a
    // face that was given.
    auto copyFace = [](const Ref<StencilDescriptor>& s, Face& f) {
        if (!s)
            return;
        f = {true, s->compare, s->failOp, s->depthFailOp, s->passOp, s->readMask, s->writeMask};
    };
    copyFace(d.front, front);
    copyFace(d.back, back);
}

SamplerState::SamplerState(const SamplerDescriptor& d)
    : Object("SamplerState"), stateLabel(d.label()), minFilter(d.minFilter), magFilter(d.magFilter),
      mipFilter(d.mipFilter), maxAnisotropy(d.maxAnisotropy), rAddressMode(d.rAddressMode),
      sAddressMode(d.sAddressMode), tAddressMode(d.tAddressMode)
{
}

// ---- Encoders and command buffers ------------------------------------------------------------
RenderCommandEncoder::RenderCommandEncoder(const RenderPassDescriptor& pass) : Object("RenderCommandEncoder")
{
    // Textures are noted by name, so the snapshot does not keep them alive. An attachment without
    // a texture says "nil" but is still present, unlike one that was missing from the pass.
    auto snap = [](const RenderPassAttachmentDescriptor* a, AttachmentSnapshot& s) {
        if (!a)
            return;
        s.present = true;
        s.texture = a->texture ? a->texture->Name() : "nil";
        s.resolveTexture = a->resolveTexture ? a->resolveTexture->Name() : "nil";
        s.level = a->level;
        s.slice = a->slice;
        s.loadAction = a->loadAction;
        s.storeAction = a->storeAction;
    };
    for (int i = 0; i < kMaxColorAttachments; ++i)
        snap(pass.colorAttachments[i].Get(), color[i]);
    snap(pass.depthAttachment.Get(), depth);
    snap(pass.stencilAttachment.Get(), stencil);
}

void BlitCommandEncoder::copyFromTexture(const Ref<Texture>& source, uint64_t sourceSlice, uint64_t sourceLevel,
                                         const Origin& sourceOrigin, const Size& sourceSize,
                                         const Ref<Texture>& destination, uint64_t destinationSlice,
                                         uint64_t destinationLevel, const Origin& destinationOrigin)
{
    // Msg is evaluated first, so a copy with a null texture is still handed to it before the call
    // gives up.
    if (!Msg("copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:"
             "destinationLevel:destinationOrigin:",
             source, sourceSlice, sourceLevel, sourceOrigin, sourceSize, destination, destinationSlice,
             destinationLevel, destinationOrigin) ||
        !source || !destination)
        return;
    const uint32_t bpp = BytesPerPixel(source->Desc().pixelFormat);
    // Pixels move only between formats with the same non-zero texel size; a block-compressed copy
    // goes no further than its message.
    if (bpp == 0 || bpp != BytesPerPixel(destination->Desc().pixelFormat))
        return;
    // The zero fill matters when a row runs past the source's right edge: getBytes writes just the
    // part inside, and the rest arrives as zeros.
    std::vector<uint8_t> rows(sourceSize.width * sourceSize.height * bpp);
    Region from = MakeRegion(sourceOrigin.x, sourceOrigin.y, 0, sourceSize.width, sourceSize.height, 1);
    // Saved so that the caller's own mode comes back afterwards, whichever it was.
    const RecordMode mode = GetRecordMode();
    // The inner reads and writes are part of this one message.
    SetRecordMode(kRecordOff);
    source->getBytes(rows.data(), sourceSize.width * bpp, from, sourceLevel);
    destination->replaceRegion(MakeRegion(destinationOrigin.x, destinationOrigin.y, 0, sourceSize.width,
                                          sourceSize.height, 1),
                               destinationLevel, destinationSlice, rows.data(), sourceSize.width * bpp, 0);
    SetRecordMode(mode);
}

Ref<RenderCommandEncoder> CommandBuffer::renderCommandEncoderWithDescriptor(const Ref<RenderPassDescriptor>& pass)
{
    if (!Msg("renderCommandEncoderWithDescriptor:", pass) || !pass)
        return Ref<RenderCommandEncoder>();
    return MakeObject<RenderCommandEncoder>(*pass.Get());
}

Ref<BlitCommandEncoder> CommandBuffer::blitCommandEncoder()
{
    if (!Msg("blitCommandEncoder"))
        return Ref<BlitCommandEncoder>();
    return MakeObject<BlitCommandEncoder>();
}

void CommandBuffer::addCompletedHandler(std::function<void()> handler)
{
    // Handlers must be added before commit: the list has no lock, the completion thread walks it,
    // and one added after completion would not run.
    if (Msg("addCompletedHandler:"))
        m_Handlers.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    // The exchange lets just the first commit through, so a buffer is not queued twice and its
    // handlers do not run twice.
    if (!Msg("commit") || m_Committed.exchange(true))
        return;
    Completions().Push(this);
}

void CommandBuffer::waitUntilCompleted()
{
    // A buffer that was not committed would not complete, so waiting for it returns at once.
    if (!Msg("waitUntilCompleted") || !m_Committed.load())
        return;
    // Held completions would never come: the waiting buffer finishes out of turn.
    if (Completions().IsHeld() && Completions().Remove(this))
    {
        Complete();
        // Drops the reference that Push took. The caller's own reference has to keep this object
        // alive through the call.
        Release();
        return;
    }
    // Must not be reached from one of this buffer's own handlers, since m_Completed is set only
    // after they have all returned.
    while (!m_Completed.load())
        std::this_thread::yield();
}

void CommandBuffer::Complete()
{
    for (std::function<void()>& handler : m_Handlers)
        handler();
    // Destroys the handlers along with whatever they captured, which may include a reference back
    // to this buffer that would otherwise keep it alive.
    m_Handlers.clear();
    // Set last, so a thread that sees it true knows that the handlers have finished.
    m_Completed.store(true);
}

Ref<CommandBuffer> CommandQueue::commandBuffer()
{
    if (!Msg("commandBuffer"))
        return Ref<CommandBuffer>();
    return MakeObject<CommandBuffer>();
}

// ---- Device ----------------------------------------------------------------------------------
Ref<Buffer> Device::newBufferWithBytes(const void* bytes, uint64_t length, uint64_t options)
{
    if (!Msg("newBufferWithBytes:length:options:", BytesArg{length}, length, options))
        return Ref<Buffer>();
    Ref<Buffer> b = MakeObject<Buffer>((size_t)length);
    // A null source or a length of 0 skips the copy but still yields a buffer of the requested
    // length.
    if (bytes && length)
        memcpy(const_cast<uint8_t*>(b->Bytes()), bytes, (size_t)length);
    return b;
}

Ref<Buffer> Device::newBufferWithLength(uint64_t length, uint64_t options)
{
    if (!Msg("newBufferWithLength:options:", length, options))
        return Ref<Buffer>();
    return MakeObject<Buffer>((size_t)length);
}

Ref<Texture> Device::newTextureWithDescriptor(const Ref<TextureDescriptor>& desc)
{
    if (!Msg("newTextureWithDescriptor:", desc) || !desc)
        return Ref<Texture>();
    const TextureDescriptor& d = *desc.Get();
    // An invalid format or an empty size makes no texture, as the platform refuses them.
    if (d.pixelFormat == kPixelFormatInvalid || d.width == 0 || d.height == 0 || d.width > 16384 ||
        d.height > 16384 || d.depth > 2048)
        return Ref<Texture>();
    return MakeObject<Texture>(d);
}

Ref<Library> Device::newLibraryWithSource(const std::string& source, const void* options, Ref<Error>* error)
{
    (void)options;
    // Cleared before anything can return, so an error left from an earlier call is not taken for
    // this one's.
    if (error)
        *error = Ref<Error>();
    if (!Msg("newLibraryWithSource:options:error:", BytesArg{source.size()}, (const Object*)nullptr))
        return Ref<Library>();
    const size_t marker = source.find(kCompileErrorMarker);
    if (marker != std::string::npos)
    {
        // The message runs from the first non-space after the marker to the end of that line:
        // "#error bad type" followed by a newline gives "bad type". On the last line it runs to
        // the end of the source.
        size_t start = marker + strlen(kCompileErrorMarker);
        while (start < source.size() && source[start] == ' ')
            ++start;
        const size_t end = source.find('\n', start);
        if (error)
            *error = MakeObject<Error>("Compilation failed",
                                       source.substr(start, end == std::string::npos ? std::string::npos : end - start));
        return Ref<Library>();
    }
    return MakeObject<Library>(source);
}

Ref<RenderPipelineState> Device::newRenderPipelineStateWithDescriptor(const Ref<RenderPipelineDescriptor>& desc,
                                                                     Ref<Error>* error)
{
    if (error)
        *error = Ref<Error>();
    if (!Msg("newRenderPipelineStateWithDescriptor:error:", desc) || !desc)
        return Ref<RenderPipelineState>();
    int pending = State().failPipelines.load();
    // Takes one failure off the count and does not go below 0. After FailNextPipelines(2) the next
    // two calls fail; a call with a null descriptor returns earlier and uses none up.
    const bool forced = pending > 0 && State().failPipelines.compare_exchange_strong(pending, pending - 1);
    if (forced || !desc->vertexFunction)
    {
        if (error)
            *error = MakeObject<Error>("Render pipeline creation failed",
                                       forced ? "forced by the test" : "no vertex function");
        return Ref<RenderPipelineState>();
    }
    return MakeObject<RenderPipelineState>(*desc.Get());
}

Ref<DepthStencilState> Device::newDepthStencilStateWithDescriptor(const Ref<DepthStencilDescriptor>& desc)
{
    if (!Msg("newDepthStencilStateWithDescriptor:", desc) || !desc)
        return Ref<DepthStencilState>();
    return MakeObject<DepthStencilState>(*desc.Get());
}

Ref<SamplerState> Device::newSamplerStateWithDescriptor(const Ref<SamplerDescriptor>& desc)
{
    if (!Msg("newSamplerStateWithDescriptor:", desc) || !desc)
        return Ref<SamplerState>();
    return MakeObject<SamplerState>(*desc.Get());
}

Ref<CommandQueue> Device::newCommandQueue()
{
    if (!Msg("newCommandQueue"))
        return Ref<CommandQueue>();
    return MakeObject<CommandQueue>();
}

// ---- System ----------------------------------------------------------------------------------
namespace
{
// Returns the pointer by reference, so GetStandInSystem can fill the same slot that
// ReleaseStandInSystem empties.
StandInSystem*& SystemSlot()
{
    static StandInSystem* system = nullptr;
    return system;
}
} // namespace

// Built on first use and again after a release. Nothing locks the slot, so the first call must not
// race with another.
StandInSystem& GetStandInSystem()
{
    StandInSystem*& system = SystemSlot();
    if (!system)
    {
        system = new StandInSystem();
        system->bundle = MakeObject<Bundle>();
        system->device = MakeObject<Device>("Stand-in Metal GPU");
        // Made through the device's own method, so creating the queue passes through Msg like a
        // caller's request.
        system->queue = system->device->newCommandQueue();
        system->physicalMemoryBytes = 1024ull * 1024 * 1024;
    }
    return *system;
}

void ReleaseStandInSystem()
{
    // Handlers still queued may use the system's objects, so they have to finish before it is
    // deleted; while completions are held this does not wait. Without a system the delete acts on
    // null and does nothing.
    DrainCompletions();
    delete SystemSlot();
    SystemSlot() = nullptr;
}
} // namespace mtl
