// Web streams: the header parser, the directory rules and both readers over archives of the
// Tools writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/Crc.h"
#include "Runtime/Web/FileStream.h"
#include "Runtime/Web/WebStreamFormat.h"
#include "Tools/WriteWebStream/WebStreamWriter.h"

namespace
{
// A header by hand: every field can be cut or changed.
struct HeaderBytes
{
    std::vector<uint8_t> bytes;
    // Adds the text and its NUL, as ReadCString expects, and returns the object so that calls
    // chain in field order.
    HeaderBytes& Text(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    HeaderBytes& U32(uint32_t value)
    {
        // The highest byte goes first: 77 is written as 00 00 00 4D.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(value >> shift));
        return *this;
    }
};

// Writes the fields in the order ParseWebStreamHeader reads them. headerSize is written as given,
// not computed, and 0 passes the parser. The result ends after the level table, so the caller
// appends what versions 2 and 3 add. It takes 33 bytes plus 8 per level.
HeaderBytes Header(uint32_t version, uint32_t headerSize, uint32_t before, uint32_t count)
{
    HeaderBytes header;
    header.Text("VeltoRaw").U32(version).Text("a").Text("b").U32(0).U32(headerSize).U32(before).U32(count);
    // Level 0 ends at 100 payload bytes, level 1 at 200, and so on.
    for (uint32_t i = 0; i < count; ++i)
        header.U32(i).U32(100 * (i + 1));
    return header;
}

// Starts from a fresh header on each call, so no case sees fields of the one before. The header is
// copied out whatever the result is.
int32_t Parse(const std::vector<uint8_t>& bytes, WebStreamHeader* out = nullptr)
{
    WebStreamHeader header;
    int32_t result = ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
    if (out)
        *out = header;
    return result;
}

// Covers the three answers of the parser. Bytes that could still grow into a valid header must
// give 1; 2 is kept for those that no further bytes can repair.
TEST(WebStreamFormatTest, HeaderParsesOrAsksForMoreOrRefuses)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    HeaderBytes signatureAndThree;
    // The version needs 4 bytes and only 3 follow the signature.
    signatureAndThree.Text("VeltoRaw");
    signatureAndThree.bytes.insert(signatureAndThree.bytes.end(), {0, 0, 0});
    std::vector<uint8_t> v3 = Header(3, 0, 1, 2).U32(1234).U32(0).bytes;
    // Drops the 4 bytes that version 3 adds at the end; the complete size before them is still
    // there.
    std::vector<uint8_t> v3NoTrailer(v3.begin(), v3.end() - 4);
    // Without a NUL the signature cannot be told from one that is still arriving, so even 5000
    // bytes ask for more. The page with a NUL is refused at once.
    std::vector<uint8_t> noNul(5000, 'V');
    const Case cases[] = {
        {"signature and 3 bytes", signatureAndThree.bytes, 1},
        {"short signature", HeaderBytes().Text("VeltoRa").U32(1).bytes, 2},
        {"long signature", HeaderBytes().Text("VeltoRaww").U32(1).bytes, 2},
        {"page with a NUL", HeaderBytes().Text("<html>").bytes, 2},
        {"no NUL at all", noNul, 1},
        {"more levels needed than listed", Header(1, 0, 3, 2).bytes, 2},
        {"no levels", Header(1, 0, 0, 0).bytes, 0},
        {"version 3", v3, 0},
        {"version 3 without trailer", v3NoTrailer, 1},
        {"header size past the bytes", Header(1, 4000, 0, 0).bytes, 1},
        {"level table cut", std::vector<uint8_t>(v3.begin(), v3.begin() + 40), 1},
    };
    // The cut at 40 bytes lies inside the level table: the fields before it take 33 bytes, so only
    // 7 of its 16 are left.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes), c.result) << c.what;

    WebStreamHeader header;
    // Version 1 ends after the level table, so the appended 77 is not read and the complete size
    // stays 0. Version 2 below reads the same number.
    ASSERT_EQ(Parse(Header(1, 0, 1, 2).U32(77).bytes, &header), 0);
    EXPECT_EQ(header.completeFileSize, 0u);
    EXPECT_FALSE(header.compressed);
    ASSERT_EQ(header.levels.size(), 2u);
    EXPECT_EQ(header.levels[1].second, 200u);
    ASSERT_EQ(Parse(Header(2, 0, 0, 0).U32(77).bytes, &header), 0);
    EXPECT_EQ(header.completeFileSize, 77u);
    EXPECT_TRUE(header.parsed);
}

TEST(WebStreamFormatTest, NamesStayInsideTheirFolder)
{
    // In "a/../../b" the first ".." removes "a", the second finds nothing to remove, and "b"
    // remains. "a/b/.." gives "a" without a slash because the text ends in a dot, not in '/'.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.txt", "a/b.txt"},       {"C:\\x\\y", "x/y"},        {"../../etc/passwd", "etc/passwd"},
        {"a/../../b", "b"},           {"/abs//x/./y", "abs/x/y"}, {"dir/", "dir/"},
        {"..", ""},                   {"a/b/..", "a"},
    };
    for (const auto& [raw, normal] : cases)
        EXPECT_EQ(NormalizeWebStreamFileName(raw), normal) << raw;
}

// The directory of files [offset, size) in a payload of the given length.
std::vector<uint8_t> Directory(const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& files)
{
    // The directory uses the same strings and integers as the header, so the header builder serves
    // here too. Only the directory is written; a test that needs file bytes resizes the result.
    HeaderBytes out;
    out.U32(uint32_t(files.size()));
    for (const auto& [name, offset, size] : files)
        out.Text(name).U32(offset).U32(size);
    return out.bytes;
}

TEST(WebStreamFormatTest, DirectoryRangesAreChecked)
{
    std::vector<WebStreamDirectoryEntry> entries;
    // Each call overwrites the shared entries, so a check on them concerns the latest read only.
    auto read = [&](const std::vector<uint8_t>& bytes, uint64_t payload) {
        return ReadWebStreamDirectory(bytes.data(), bytes.size(), payload, entries);
    };
    EXPECT_EQ(read(Directory({}), 100), WebStreamDirectoryResult::Read);
    // File a ends at 60 where b begins, and b ends at 100, exactly the payload length: both limits
    // may be touched.
    EXPECT_EQ(read(Directory({{"a", 50, 10}, {"b", 60, 40}}), 100), WebStreamDirectoryResult::Read);
    EXPECT_EQ(entries.size(), 2u);
    // Wrapping 32 bits, past the payload, overlapping, the same file twice.
    EXPECT_EQ(read(Directory({{"a", 0xFFFFFFF0u, 0x20}}), 100), WebStreamDirectoryResult::Invalid);
    // 50 + 51 is 101, one byte past the payload.
    EXPECT_EQ(read(Directory({{"a", 50, 51}}), 100), WebStreamDirectoryResult::Invalid);
    EXPECT_EQ(read(Directory({{"a", 50, 20}, {"b", 60, 10}}), 100), WebStreamDirectoryResult::Invalid);
    // Both names become "a" once normalised and folded to lower case.
    EXPECT_EQ(read(Directory({{"A", 50, 1}, {"./a", 60, 1}}), 100), WebStreamDirectoryResult::Invalid);
    // The name normalises to nothing, which would be the folder itself.
    EXPECT_EQ(read(Directory({{"a/..", 50, 1}}), 100), WebStreamDirectoryResult::Invalid);
    EXPECT_EQ(read(Directory({{"__LOCK", 50, 1}}), 100), WebStreamDirectoryResult::Invalid);
    // The empty file takes no bytes, so it does not overlap the one at the same offset.
    EXPECT_EQ(read(Directory({{"a", 50, 0}, {"b", 50, 10}}), 100), WebStreamDirectoryResult::Read);
    std::vector<uint8_t> cut = Directory({{"abc", 50, 1}});
    // Six bytes hold the count and "ab" without its NUL. The stated payload is still 100 bytes, so
    // the rest may yet come and the directory is not refused.
    cut.resize(6);
    EXPECT_EQ(read(cut, 100), WebStreamDirectoryResult::Incomplete);
}

// Feeds an archive's body to the reader it asks for, in pieces of the given sizes (the last
// repeated), then finishes it.
std::unique_ptr<FileStream> Unpack(const WebStreamArchive& archive, std::vector<uint64_t> pieces, uint32_t crc = 0,
                                   bool finish = true)
{
    WebStreamHeader header;
    EXPECT_EQ(ParseWebStreamHeader(header, archive.bytes.data(), archive.bytes.data() + archive.bytes.size()), 0);
    std::unique_ptr<FileStream> reader;
    if (header.compressed)
        reader = std::make_unique<CompressedFileStreamMemory>();
    else
    {
        auto raw = std::make_unique<UncompressedFileStream>();
        // A raw body does not carry its own length, so the reader is told what the header
        // promises. The compressed reader is given none here.
        raw->SetTotalSize(WebStreamRawPayloadLength(header));
        reader = std::move(raw);
    }
    reader->SetExpectedCrc(crc);
    // The readers take the body only; the header is skipped.
    uint64_t at = header.headerSize;
    size_t k = 0;
    while (at < archive.bytes.size() && reader->GetError().empty())
    {
        // k walks through the sizes and then stays on the last: {5000, 100000, 13, 77777} goes on
        // with 77777. The final piece is cut to what is left. The list must not be empty.
        uint64_t piece = std::min<uint64_t>(pieces[std::min(k++, pieces.size() - 1)], archive.bytes.size() - at);
        reader->FeedData(archive.bytes.data() + at, piece);
        at += piece;
    }
    // Without this call the reader still expects more bytes, which lets a test look at the state
    // before the end.
    if (finish)
        reader->OnDownloadFinished();
    return reader;
}

std::string Contents(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, path.c_str())) << path;
    return text;
}

// The first 32 bytes of every 64 are random and the other 32 repeat the block number, so the data
// compresses but not to almost nothing.
std::vector<uint8_t> Bytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    // Runs of repeats so the LZMA body is smaller than the payload.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (i % 64 < 32) ? uint8_t(random()) : uint8_t(i / 64);
    return bytes;
}

TEST(WebStreamReaderTest, ArchivesRoundTripThroughBothReaders)
{
    // A directory longer than one 262,144-byte piece, a large file spanning pieces, an empty
    // file, names that climb, and the directory listing the files last-first.
    std::vector<WebStreamFile> files;
    // A record takes about 1006 bytes, so 300 of them make a directory of about 302,000 bytes,
    // more than one piece. The letter repeats after 26 names; the number at the end keeps them
    // distinct.
    for (int i = 0; i < 300; ++i)
        files.push_back({"long/" + std::string(990, char('a' + i % 26)) + std::to_string(i), Bytes(7, i)});
    files.push_back({"big.bin", Bytes(700000, 1)});
    files.push_back({"empty", {}});
    files.push_back({"../../up/x.txt", {'x'}});
    for (bool compressed : {true, false})
        for (bool reverse : {false, true})
        {
            SCOPED_TRACE(std::string(compressed ? "compressed" : "raw") + (reverse ? " reversed" : ""));
            WebStreamWriteOptions options;
            options.compressed = compressed;
            options.reverseDirectory = reverse;
            WebStreamArchive archive = WriteWebStream(files, options);
            ASSERT_FALSE(archive.bytes.empty());
            ASSERT_GT(archive.payloadLength, 2 * kWebStreamPieceSize);
            // The uneven sizes cut the directory, the files and the LZMA data at places that match
            // none of their boundaries.
            std::unique_ptr<FileStream> reader = Unpack(archive, {5000, 100000, 13, 77777}, archive.crc);
            ASSERT_EQ(reader->GetError(), "");
            EXPECT_EQ(reader->GetProcessedSize(), archive.payloadLength);
            std::string folder = reader->GetFolder();
            // Every round gets number 1 again because the round before destroyed its reader and so
            // freed the folder.
            EXPECT_EQ(folder, "mem:/VeltoWebStream-1");
            for (const WebStreamFile& file : files)
            {
                // The archive keeps the raw name while the file lies under the normalised one:
                // "../../up/x.txt" is found at "up/x.txt".
                std::string path = folder + "/" + NormalizeWebStreamFileName(file.name);
                ASSERT_EQ(Contents(path), std::string(file.data.begin(), file.data.end())) << path;
            }
            for (const StreamFileEntry& entry : reader->GetEntries())
                EXPECT_FALSE(entry.path.empty()) << entry.name;
            EXPECT_TRUE(IsFileCreated("mem:/VeltoWebStream-1/up/x.txt"));
            reader.reset();
            // The files live exactly as long as their reader.
            EXPECT_FALSE(IsDirectoryCreated(folder.c_str()));
        }
}

TEST(WebStreamReaderTest, BundleNamesTheFolderOnceItIsFree)
{
    std::vector<WebStreamFile> files = {{"CAB-x", {'a', 'b', 'c'}}};
    WebStreamArchive archive = WriteWebStream(files, WebStreamWriteOptions());
    // The first reader has to stay alive while the second unpacks, since it is what keeps the name
    // CAB-x taken. Pieces of 1 MiB hold the whole body.
    std::unique_ptr<FileStream> first = Unpack(archive, {1 << 20});
    std::unique_ptr<FileStream> second = Unpack(archive, {1 << 20});
    EXPECT_EQ(first->GetFolder(), "mem:/CAB-x");
    EXPECT_EQ(second->GetFolder(), "mem:/VeltoWebStream-1");
    EXPECT_EQ(Contents("mem:/CAB-x/CAB-x"), "abc");
    EXPECT_EQ(Contents("mem:/VeltoWebStream-1/CAB-x"), "abc");
}

TEST(WebStreamReaderTest, ChecksTheCrcOfTheWrittenBytes)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    // Pins the checksum to a fixed number, so that an error shared by the writer and the reader
    // would still show.
    EXPECT_EQ(CrcFinalize(CrcUpdate(CrcInit(), abc, 3)), 0xD9D5C2DBu);
    WebStreamArchive archive = WriteWebStream({{"f", {'a', 'b', 'c'}}}, WebStreamWriteOptions());
    // The value is the one for the three file bytes alone, so the directory is not part of it.
    EXPECT_EQ(archive.crc, 0xD9D5C2DBu);
    std::unique_ptr<FileStream> good = Unpack(archive, {64}, 0xD9D5C2DBu);
    EXPECT_EQ(good->GetError(), "");
    // The message prints both values in hexadecimal, without a prefix.
    std::unique_ptr<FileStream> bad = Unpack(archive, {64}, 0x1234u);
    EXPECT_EQ(bad->GetError(), "CRC Mismatch. Provided 1234, calculated d9d5c2db from downloaded data. Will not "
                               "load AssetBundle");
    // The files stay; the owner decides.
    EXPECT_EQ(Contents(bad->GetFolder() + "/f"), "abc");
}

TEST(WebStreamReaderTest, BrokenBodiesFailWithTheirTexts)
{
    WebStreamArchive archive = WriteWebStream({{"f", Bytes(1000, 3)}}, WebStreamWriteOptions());
    // The first piece must hold the whole LZMA header; here it is one byte short.
    EXPECT_EQ(Unpack(archive, {12})->GetError(), "Invalid Velto Web File (LZMA header to short, got 12, needed 13).");

    // A dictionary of 1 GiB is refused before anything is allocated; so are impossible lc/lp/pb.
    WebStreamArchive huge = archive;
    // The first property byte packs lc, lp and pb, and the next four are the dictionary size,
    // lowest byte first. Setting the last of them makes 00 00 10 40, which is 0x40100000, just
    // over 1 GiB.
    huge.bytes[huge.headerSize + 4] = 0x40;
    EXPECT_EQ(Unpack(huge, {4096})->GetError(),
              "Invalid Velto Web File (Couldn't Decode LZMA Header, Error 8, props: 5d00001040)");
    WebStreamArchive props = archive;
    // The packed byte is (pb * 5 + lp) * 9 + lc and can be 224 at most, so 255 stands for no valid
    // setting.
    props.bytes[props.headerSize] = 0xFF;
    // rfind with position 0 answers 0 only when the text begins with this prefix; the rest of the
    // message is left open.
    EXPECT_EQ(Unpack(props, {4096})->GetError().rfind("Invalid Velto Web File (Couldn't Decode LZMA Header", 0), 0u);

    WebStreamArchive corrupt = archive;
    // The first 20 bytes stay intact, so the 13-byte LZMA header is accepted and the failure comes
    // from the compressed data itself.
    for (size_t i = corrupt.headerSize + 20; i < corrupt.bytes.size(); ++i)
        corrupt.bytes[i] ^= 0x5A;
    EXPECT_EQ(Unpack(corrupt, {4096})->GetError(), "Invalid Velto Web File (Decompression Failure).");

    // A directory cut inside a name is an error only once no more payload can come.
    WebStreamWriteOptions raw;
    raw.compressed = false;
    WebStreamArchive cut = WriteWebStream({{"name", {'x'}}}, raw);
    // Six bytes leave the count and "na", so the name has no end.
    cut.bytes.resize(cut.headerSize + 6);
    std::unique_ptr<FileStream> waiting = Unpack(cut, {3}, 0, false);
    EXPECT_EQ(waiting->GetError(), "");
    waiting->OnDownloadFinished();
    EXPECT_EQ(waiting->GetError(), "Invalid Velto Web File (Can't read Directory).");
}

TEST(WebStreamReaderTest, OverlappingFilesAreRefused)
{
    // Two files over the same bytes would make the write pass wait on itself.
    std::vector<uint8_t> payload = Directory({{"a", 30, 10}, {"b", 35, 10}});
    // The directory takes 24 bytes, so both ranges lie behind it and inside the 60-byte payload.
    // Only the overlap from 35 to 40 is left to refuse.
    payload.resize(60, 'z');
    UncompressedFileStream reader;
    reader.SetTotalSize(payload.size());
    reader.FeedData(payload.data(), payload.size());
    EXPECT_EQ(reader.GetError(), "Invalid Velto Web File (Can't read Directory).");
    // The directory is refused before any folder is made.
    EXPECT_EQ(reader.GetFolder(), "");
}

TEST(WebStreamReaderTest, RawBodyPastItsLengthDropsTheNextPiece)
{
    std::vector<uint8_t> payload = Directory({{"a", 20, 10}});
    // The file covers 20 to 30. All 30 bytes are fed, but the stated length is 25, so its range
    // ends past the payload.
    payload.resize(30, 'q');
    UncompressedFileStream reader;
    reader.SetTotalSize(25);
    TestConsoleCapture console;
    // The piece that crosses the length is written whole; the file range is still checked
    // against the length, so nothing past it reaches a file.
    reader.FeedData(payload.data(), payload.size());
    EXPECT_EQ(reader.GetError(), "Invalid Velto Web File (Can't read Directory).");

    std::vector<uint8_t> fits = Directory({{"a", 14, 10}});
    fits.resize(24, 'q');
    UncompressedFileStream past;
    past.SetTotalSize(20);
    // The directory takes 14 bytes, so after 10 it is merely incomplete. The second piece
    // completes it and crosses the length of 20, and the file's end at 24 is then refused.
    past.FeedData(fits.data(), 10);
    past.FeedData(fits.data() + 10, 14);
    EXPECT_EQ(past.GetError(), "Invalid Velto Web File (Can't read Directory).");

    // This file ends at 19, exactly the stated length, so the directory is accepted and the extra
    // bytes can be tried.
    std::vector<uint8_t> body = Directory({{"a", 14, 5}});
    body.resize(19, 'q');
    UncompressedFileStream crossing;
    crossing.SetTotalSize(19);
    crossing.FeedData(body.data(), 19);
    std::vector<uint8_t> extra(10, 'e');
    // The count stands at 19, not past the length, so this piece is still taken and brings it to
    // 29. The next one finds 29 above 19 and is dropped with a message, so the count does not
    // move.
    crossing.FeedData(extra.data(), 10);
    EXPECT_EQ(crossing.GetProcessedSize(), 29u);
    crossing.FeedData(extra.data(), 10);
    EXPECT_TRUE(console.Contains("Processing more than expected, 29 < 19"));
    EXPECT_EQ(crossing.GetProcessedSize(), 29u);
    // The surplus is not an error at the end either, and the file keeps just its own 5 bytes.
    crossing.OnDownloadFinished();
    EXPECT_EQ(crossing.GetError(), "");
    EXPECT_EQ(Contents(crossing.GetFolder() + "/a"), "qqqqq");
}
} // namespace
