/*
 * Turns PNG and JPEG bytes into pixel rows and back, and fills a texture from encoded bytes. A
 * decoder is used in two steps: setting its reader parses the header and gives the size, then the
 * caller provides memory of that size and Decode streams the remaining bytes through the same
 * reader into it. Errors raised by either library jump back to the setjmp of the method in
 * progress, which frees the library state and marks the decoder failed, so callers test HasError.
 * The encoders first convert the image to a plain RGB or RGBA layout, then append the compressed
 * stream to a byte vector.
 */
#include "Runtime/Graphics/Image/ImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

namespace
{
// Copies what is left when asked for more, so a short count is how the callers learn of the end.
// With 10 bytes remaining, a request for 16 gives 10 and the next one gives 0.
size_t MemoryReader(void* userData, uint8_t* destination, size_t count)
{
    ImageDecoder::MemorySource* source = static_cast<ImageDecoder::MemorySource*>(userData);
    size_t n = count < source->remaining ? count : source->remaining;
    memcpy(destination, source->data, n);
    source->data += n;
    source->remaining -= n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// libpng callbacks

void PngError(png_structp png, png_const_charp)
{
    // libpng does not allow its error callback to return, so control leaves through the jump
    // buffer that the calling method armed with setjmp. The message is dropped.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length)
{
    // The pointer was stored as an ImageDecoder*, so it must be cast back to exactly that type.
    // libpng's read callback has no return value, so a short read has to be raised as an error.
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->Read(data, length) < length)
        png_error(png, "Read Error");
}

void AppendBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t length)
{
    // Grows the capacity by at least half, so that a long run of small writes does not reallocate
    // each time. With size 4000 and capacity 4096, adding 200 bytes needs 4200 but reserves 6144.
    const size_t needed = out.size() + length;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    out.insert(out.end(), data, data + length);
}

void PngWrite(png_structp png, png_bytep data, size_t length)
{
    AppendBytes(*static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png)), data, length);
}

// PngWrite has already put the bytes in the vector when it returns, so nothing is pending.
void PngFlush(png_structp) {}
} // namespace

void ImageDecoder::SetReader(void* userData, Reader reader)
{
    // Both fields must be set before ReadHeader, which pulls bytes through them at once. The user
    // data has to stay alive until Decode is done, because Decode goes on reading from where the
    // header ended.
    m_ReaderData = userData;
    m_Reader = reader;
    ReadHeader();
}

void InitImageDecoder(ImageDecoder& decoder, const uint8_t* bytes, uint32_t size)
{
    if (!bytes)
    {
        // No reader is installed on this path, so the header is not parsed and a later Decode
        // returns at its first check.
        decoder.Fail();
        return;
    }
    // The bytes are borrowed, not copied, and must outlive the decoding. The reader gets the
    // address of a member of the decoder, so the decoder must not move either.
    decoder.GetMemorySource().data = bytes;
    decoder.GetMemorySource().remaining = size;
    decoder.SetReader(&decoder.GetMemorySource(), &MemoryReader);
}

// ---------------------------------------------------------------------------------------------
// PNG

PngDecoder::~PngDecoder()
{
    DestroyStructures();
}

void PngDecoder::DestroyStructures()
{
    // Serves every failure path and the destructor. Clearing the members makes a second call do
    // nothing, and the info pointer may still be null if only the first allocation succeeded.
    if (m_Png)
    {
        png_structp png = static_cast<png_structp>(m_Png);
        png_infop info = static_cast<png_infop>(m_Info);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Stored before setjmp so that the error path can release them through DestroyStructures.
    m_Png = png;
    m_Info = info;
    if (!png || !info)
    {
        DestroyStructures();
        Fail();
        return;
    }
    // A bad signature, a damaged header chunk or a short read in the calls below comes back here
    // with a nonzero value.
    if (setjmp(png_jmpbuf(png)))
    {
        DestroyStructures();
        Fail();
        return;
    }
    png_set_read_fn(png, static_cast<ImageDecoder*>(this), PngRead);
    // Reads the chunks in front of the pixel data and stops there. The pixel transforms are left
    // to Decode, which knows the target format.
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    m_Width = int(width);
    m_Height = int(height);
}

void PngDecoder::Decode(uint8_t* data, int rowBytes, bool flip, int format)
{
    if (m_Error || !m_Png)
        return;
    png_structp png = static_cast<png_structp>(m_Png);
    png_infop info = static_cast<png_infop>(m_Info);
    // Allocated before the jump point: nothing with a destructor lives across it.
    png_bytep* rows = static_cast<png_bytep*>(calloc(size_t(m_Height > 0 ? m_Height : 1), sizeof(png_bytep)));
    // At least one element is requested, because calloc may answer null for zero elements and that
    // would look like a failed allocation.
    if (!rows)
    {
        DestroyStructures();
        Fail();
        return;
    }
    // The jump buffer armed in ReadHeader belongs to a frame that has returned, so it must be
    // armed again before the next libpng call. The row array is not reassigned after this point,
    // which keeps its value defined after a jump.
    if (setjmp(png_jmpbuf(png)))
    {
        free(rows);
        DestroyStructures();
        Fail();
        return;
    }
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    // Comes from the header's colour type alone, so a palette or grey file whose transparency is
    // in a tRNS chunk counts as having no alpha here.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
    case kTexFormatBGRA32:
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kTexFormatARGB32:
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        // The two settings act on different rows. The filler puts 0xFF in front of rows that are
        // still RGB, while the swap moves alpha to the front in rows that have it, including alpha
        // that png_set_expand makes from tRNS.
        png_set_swap_alpha(png);
        break;
    case kTexFormatRGBA32:
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    default:
        // Does not return: it jumps to the handler above, which also frees the row array.
        png_error(png, "unsupported target format");
    }
    // Samples of 16 bits are cut to 8, and samples of 1, 2 or 4 bits are spread to one byte each,
    // so the rest deals with whole bytes.
    png_set_strip_16(png);
    png_set_packing(png);
    // With checking off, which is the constructor's default, chunks with a wrong checksum are used
    // without a warning.
    if (!m_CheckCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Expanding turns palette entries into RGB, widens low-depth grey to the full range and makes
    // alpha from tRNS. Unpacking alone would leave a 4-bit grey of 3 as 3, while expanding gives 3
    // * 17 = 0x33.
    if (colorType == PNG_COLOR_TYPE_PALETTE || ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    // Grey needs two more channels to reach four bytes per pixel. Palette images are already RGB
    // after expansion.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double gamma = 0.0;
    // Only a file with a gAMA chunk is corrected, for a display exponent of 2.0. A file gamma of
    // 0.5 gives 0.5 * 2.0 = 1 and changes nothing; files without the chunk keep their stored
    // values.
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    // Must come before png_read_update_info. It answers 7 passes for an interlaced file and 1
    // otherwise.
    const int passes = png_set_interlace_handling(png);
    // Applies the chosen transforms to the info, so that the row size tested next is that of the
    // output and not that of the file.
    png_read_update_info(png, info);
    // The transforms must give 4 bytes per pixel, or the rows would overrun the target.
    if (png_get_rowbytes(png, info) > size_t(rowBytes) || png_get_rowbytes(png, info) < size_t(width) * 4)
        png_error(png, "row size");
    // When flipping, the first file row goes to the last memory row. For 3 rows of 20 bytes,
    // rows[0] is data + 40 and rows[2] is data.
    for (int i = 0; i < m_Height; ++i)
        rows[i] = data + int64_t(rowBytes) * (flip ? (m_Height - 1 - i) : i);
    // Each pass of an interlaced file fills in more pixels of the same rows, so all passes get the
    // same row array.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, png_uint_32(m_Height));
    // Reads the chunks after the pixels. An error here still fails the decode, although the rows
    // have been written.
    png_read_end(png, nullptr);
    free(rows);
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace
{
const size_t kJpegBufferSize = 65536;

struct JpegError
{
    // Must stay the first member: libjpeg only knows the jpeg_error_mgr, and JpegErrorExit casts
    // that pointer back to the whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

struct JpegSource
{
    jpeg_source_mgr manager;
    ImageDecoder* decoder;
    // The two extra bytes hold the end marker that JpegFillInput adds. The longest short read is
    // 65535 bytes, which makes 65537 with the marker.
    JOCTET buffer[kJpegBufferSize + 2];
};

void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    // libjpeg's error_exit must not return, so this goes back to the setjmp of the running method.
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    WarningString(text);
}

// ReadHeader fills the buffer before jpeg_read_header calls this, so it must leave the buffer as
// it is.
void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

boolean JpegFillInput(j_decompress_ptr info)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    size_t n = source->decoder->Read(source->buffer, kJpegBufferSize);
    // A short read is taken as the end of the file and is closed with an end marker, so truncated
    // data finishes as a picture instead of failing. Past the end, each call supplies just these
    // two bytes, which keeps the promise of new data that TRUE makes to libjpeg.
    if (n < kJpegBufferSize)
    {
        source->buffer[n++] = 0xFF;
        source->buffer[n++] = JPEG_EOI;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    // Skips may span several buffers. With 100 bytes buffered, a skip of 70000 uses those, then a
    // full refill of 65536, and takes the last 4364 from the next one. Past the end each refill
    // still gives two bytes, so the loop ends.
    while (count > long(source->manager.bytes_in_buffer))
    {
        count -= long(source->manager.bytes_in_buffer);
        JpegFillInput(info);
    }
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= size_t(count);
}
} // namespace

struct JpegDecoder::Records
{
    jpeg_decompress_struct info;
    JpegError error;
    // Set once jpeg_CreateDecompress has returned; before that DestroyRecords frees the memory
    // without calling into libjpeg.
    bool created;
};

JpegDecoder::~JpegDecoder()
{
    DestroyRecords();
}

void JpegDecoder::DestroyRecords()
{
    if (!m_Records)
        return;
    // Has to come before the free, since the memory pools, with the JpegSource inside, are reached
    // through this struct.
    if (m_Records->created)
        jpeg_destroy_decompress(&m_Records->info);
    free(m_Records);
    m_Records = nullptr;
}

void JpegDecoder::ReadHeader()
{
    // Kept on the heap because libjpeg stores pointers into it that must stay valid from here to
    // Decode. The zero fill starts created as false.
    m_Records = static_cast<Records*>(calloc(1, sizeof(Records)));
    if (!m_Records)
    {
        Fail();
        return;
    }
    jpeg_decompress_struct& info = m_Records->info;
    // The handlers must be in place before the struct is created, because creation can already
    // raise an error.
    info.err = jpeg_std_error(&m_Records->error.manager);
    m_Records->error.manager.error_exit = JpegErrorExit;
    m_Records->error.manager.output_message = JpegOutputMessage;
    if (setjmp(m_Records->error.jump))
    {
        DestroyRecords();
        Fail();
        return;
    }
    jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    m_Records->created = true;
    // Taken from the permanent pool, so it lasts until jpeg_destroy_decompress and needs no free
    // of its own.
    JpegSource* source = static_cast<JpegSource*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSource)));
    source->manager.init_source = JpegInitSource;
    source->manager.fill_input_buffer = JpegFillInput;
    source->manager.skip_input_data = JpegSkipInput;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = JpegTermSource;
    source->decoder = this;
    info.src = &source->manager;
    JpegFillInput(&info);
    // TRUE makes a stream that has tables but no image an error.
    const int result = jpeg_read_header(&info, TRUE);
    if (result != JPEG_HEADER_OK || info.image_height == 0)
    {
        DestroyRecords();
        Fail();
        return;
    }
    m_Width = int(info.image_width);
    m_Height = int(info.image_height);
}

void JpegDecoder::Decode(uint8_t* data, int rowBytes, bool flip, int format)
{
    if (m_Error || !m_Records)
        return;
    jpeg_decompress_struct& info = m_Records->info;
    // Armed again because the frame that armed it in ReadHeader is gone.
    if (setjmp(m_Records->error.jump))
    {
        DestroyRecords();
        Fail();
        return;
    }
    int components = 0;
    // The output colour space must be chosen after the header is read, which sets a default, and
    // before decompression starts. The JCS_EXT values with alpha are libjpeg-turbo extensions that
    // fill alpha with 0xFF.
    switch (format)
    {
    case kTexFormatRGB24: info.out_color_space = JCS_RGB; components = 3; break;
    case kTexFormatRGBA32: info.out_color_space = JCS_EXT_RGBA; components = 4; break;
    case kTexFormatARGB32: info.out_color_space = JCS_EXT_ARGB; components = 4; break;
    case kTexFormatBGR24: info.out_color_space = JCS_EXT_BGR; components = 3; break;
    case kTexFormatBGRA32: info.out_color_space = JCS_EXT_BGRA; components = 4; break;
    default:
        DestroyRecords();
        Fail();
        return;
    }
    // Compares the real output size with the one the caller allocated for, and the row with its
    // stride. A row of 64 pixels in RGB24 needs 192 bytes.
    if (!jpeg_start_decompress(&info) || info.output_width != JDIMENSION(m_Width) ||
        info.output_height != JDIMENSION(m_Height) || int64_t(info.output_width) * components > rowBytes)
    {
        DestroyRecords();
        Fail();
        return;
    }
    while (info.output_scanline < info.output_height)
    {
        // libjpeg advances output_scanline itself, so the target row is worked out from it before
        // each read.
        const int k = int(info.output_scanline);
        JSAMPROW row = data + int64_t(rowBytes) * (flip ? (m_Height - 1 - k) : k);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // Released on success too, so one decoder gives one picture and a further Decode returns
    // without writing.
    DestroyRecords();
}

// ---------------------------------------------------------------------------------------------
// Encoders

namespace
{
bool WritePng(const ImageReference& view, std::vector<uint8_t>* out, bool alpha)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    // The lowest compressing zlib level: quicker to write but larger, with the same pixels after
    // decoding.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(view.GetWidth()), png_uint_32(view.GetHeight()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row 0 is the bottom of the image and PNG starts at the top, so the highest row goes first.
    // The rows must already be RGB or RGBA bytes in agreement with the alpha argument.
    for (int row = view.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, view.GetRowPtr(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct JpegDestination
{
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* out;
    JOCTET* buffer;
    size_t remainder;
};
const size_t kJpegStagingSize = 65535;

void JpegInitDestination(j_compress_ptr info)
{
    JpegDestination* d = reinterpret_cast<JpegDestination*>(info->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kJpegStagingSize;
}

boolean JpegEmptyOutput(j_compress_ptr info)
{
    JpegDestination* d = reinterpret_cast<JpegDestination*>(info->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says at that moment.
    AppendBytes(*d->out, d->buffer, kJpegStagingSize);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kJpegStagingSize;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info)
{
    JpegDestination* d = reinterpret_cast<JpegDestination*>(info->dest);
    // The last buffer is usually only partly full: with 65000 bytes free, 535 are left for
    // WriteJpeg to append.
    d->remainder = kJpegStagingSize - d->manager.free_in_buffer;
}

bool WriteJpeg(const ImageReference& view, std::vector<uint8_t>* out, int quality, JOCTET* staging)
{
    jpeg_compress_struct info;
    JpegError error;
    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation fails
    // and jumps back.
    memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&error.manager);
    // A library error during encoding comes back here and fails the encode.
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegOutputMessage;
    JpegDestination destination;
    memset(&destination, 0, sizeof(destination));
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    destination.manager.init_destination = JpegInitDestination;
    destination.manager.empty_output_buffer = JpegEmptyOutput;
    destination.manager.term_destination = JpegTermDestination;
    destination.out = out;
    destination.buffer = staging;
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(view.GetWidth());
    info.image_height = JDIMENSION(view.GetHeight());
    // Component count and colour space must be set before jpeg_set_defaults, which derives its
    // settings from them.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // libjpeg limits quality to 1 to 100. FALSE lets low qualities use quantisation steps above
    // 255.
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    for (int row = view.GetHeight() - 1; row >= 0; --row)
    {
        JSAMPROW pointer = view.GetRowPtr(row);
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // Only valid after jpeg_finish_compress, which calls JpegTermDestination to set the remainder.
    AppendBytes(*out, staging, destination.remainder);
    jpeg_destroy_compress(&info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& out)
{
    if (!image.IsValid())
        return false;
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    const int target = alpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    Image converted;
    const ImageReference* view = &image;
    // An image already in the target layout is written from its own memory. Otherwise a copy of
    // the same size is made, so the blit converts without scaling.
    if (image.GetFormat() != target)
    {
        converted.AssignFrom(ImageReference(image.GetWidth(), image.GetHeight(), 0, target, nullptr));
        converted.ResizeBuffer(image.GetWidth(), image.GetHeight(), target, true);
        converted.BlitImage(image, kImageBlitCopy);
        view = &converted;
    }
    out.reserve(4096);
    // The stream goes after anything out already holds, and a failed encode can leave part of it
    // there.
    return WritePng(*view, &out, alpha) && !out.empty();
}

bool EncodeImageToJPG(const ImageReference& image, std::vector<uint8_t>& out, int quality)
{
    if (!image.IsValid())
        return false;
    Image converted;
    const ImageReference* view = &image;
    // JPEG has no alpha, so each other format is reduced to RGB24 first.
    if (image.GetFormat() != kTexFormatRGB24)
    {
        converted.ResizeBuffer(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, true);
        converted.BlitImage(image, kImageBlitCopy);
        view = &converted;
    }
    // Owned here and not in WriteJpeg, so that a jump out of libjpeg cannot skip its destructor.
    std::vector<JOCTET> staging(kJpegStagingSize);
    return WriteJpeg(*view, &out, quality, staging.data()) && !out.empty();
}

bool WriteImageToPNGFile(const ImageReference& image, const char* path)
{
    std::vector<uint8_t> bytes;
    // Encoded in full before the file is opened, so a failed encode neither creates nor truncates
    // it.
    if (!EncodeImageToPNG(image, bytes))
        return false;
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts,
    // because buffered bytes may fail only at that point.
    return fclose(file) == 0 && written;
}

// ---------------------------------------------------------------------------------------------
// Loading into a texture

namespace
{
// Rows from the bottom (row 0) up: white with a red question mark.
const char* const kPlaceholderRows[8] = {"...RR...", "...RR...", "........", "...RR...",
                                         "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR.."};

bool DecodeIntoTexture(ImageDecoder& decoder, Texture2D& texture, const uint8_t* bytes, size_t size, int format)
{
    InitImageDecoder(decoder, bytes, uint32_t(size));
    if (decoder.HasError())
        return false;
    const int w = decoder.GetWidth(), h = decoder.GetHeight();
    const bool hasMips = texture.HasMipMap();
    // Existing storage is reused only when size, format and pixels all match; otherwise the
    // texture is re-created and keeps only its choice of having mips.
    if (!(texture.GetDataWidth() == w && texture.GetDataHeight() == h && texture.GetTextureFormat() == format &&
          texture.GetTextureData()))
    {
        if (!texture.InitTexture(w, h, format, (hasMips ? kTextureCreateMipmap : 0) | kTextureCreateNoInitialize, 1))
            return false;
    }
    ImageReference view;
    if (!texture.GetWriteImageReference(&view, 0, 0))
        return false;
    // If this fails the texture may already have its new shape, so the caller has to replace the
    // contents.
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    return !decoder.HasError();
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t size, bool compress, bool markNonReadable)
{
    // Without a block compressor the texture is never made DXT here: a DXT texture is re-made in
    // the decoded format and filled, instead of keeping a DXT shape with unfilled pixels.
    const bool useDXT = compress && GetTextureCaps().hasDXT;
    (void)useDXT;
    texture.UnshareTextureData();
    bool decoded = false;
    const bool hasBytes = bytes && size != 0;
    // InitImageDecoder takes a 32-bit size, so larger input is left undecoded. The first byte
    // alone picks the decoder, 0xFF for a JPEG marker and 0x89 for the PNG signature, and the
    // header parse rejects the rest.
    if (hasBytes && size <= UINT32_MAX)
    {
        if (bytes[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoded = DecodeIntoTexture(decoder, texture, bytes, size, kTexFormatRGB24);
        }
        else if (bytes[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = DecodeIntoTexture(decoder, texture, bytes, size, kTexFormatARGB32);
        }
    }
    if (!decoded)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
            return false;
        ImageReference view;
        if (!texture.GetWriteImageReference(&view, 0, 0))
            return false;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                uint8_t* p = view.GetRowPtr(y) + x * 3;
                const bool red = kPlaceholderRows[y][x] == 'R';
                // Red and white share a full red byte, so only green and blue differ.
                p[0] = 0xFF;
                p[1] = p[2] = red ? 0x00 : 0xFF;
            }
        if (hasBytes)
            ErrorStringObject("Could not decode the image data (not a valid PNG or JPEG); the texture shows a placeholder",
                              texture.GetInstanceID());
    }
    // Both marks are set before UpdateImageData so that they are in force when it runs.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetReleased();
    }
    texture.UpdateImageData();
    return decoded || !hasBytes;
}
