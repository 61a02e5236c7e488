/*
 * Turns the stored sign-in, achievements and best scores into tab-separated text and back. Saving
 * formats the whole state and replaces the file; loading parses strictly, and one bad line rejects
 * the whole file, which then counts as empty. The first line holds a marker and version 1, and
 * each later line is one record, whose names are escaped so that tabs and line feeds can serve as
 * separators.
 */
#include "Platform/Services/ServiceFakesFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace GameServiceFakes
{
namespace
{
// A file whose first line starts with another word is rejected, so changing this drops what
// existing files hold.
constexpr const char* kHeader = "VeltoServiceFakes";

// The backslash is escaped too; otherwise a real backslash followed by t would come back as a tab.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is malformed.
        if (++i == text.size())
            return false;
        switch (text[i])
        {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// Keeps empty fields: a, tab, tab, b gives three. Even an empty line gives one empty field, so the
// parser can read fields[0] without checking the size.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

template<typename T>
bool Number(const std::string& text, T& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used: 12 passes, 12x stops early and fails, and a value out of the
    // type's range sets error.
    return error == std::errc() && stop == end;
}

bool Fail(std::string* error, std::string why, size_t line)
{
    if (error)
        *error = why + " at line " + std::to_string(line);
    return false;
}
} // namespace

bool ParseStoredServices(const std::string& bytes, StoredServices& out, std::string* error)
{
    out = StoredServices();
    if (bytes.empty())
        return true;
    if (bytes.back() != '\n')
        return Fail(error, "truncated file", 0);
    // Results gather here and are moved to out only after the last line, so a failure leaves out
    // empty, not half filled.
    StoredServices read;
    size_t start = 0;
    for (size_t number = 1; start < bytes.size(); ++number)
    {
        const size_t end = bytes.find('\n', start);
        const std::vector<std::string> fields = Split(bytes.substr(start, end - start));
        start = end + 1;
        if (number == 1)
        {
            if (fields.size() != 2 || fields[0] != kHeader)
                return Fail(error, "not a service stand-in file", number);
            if (fields[1] != "1")
                return Fail(error, "unknown version " + fields[1], number);
            continue;
        }
        const std::string& kind = fields[0];
        if (kind == "signedin" && fields.size() == 2 && (fields[1] == "0" || fields[1] == "1"))
            read.signedIn = fields[1] == "1";
        else if (kind == "achievement" && fields.size() == 3)
        {
            std::string id;
            double percent = 0;
            // from_chars accepts inf and nan, so finiteness needs its own check.
            if (!Unescape(fields[1], id) || !Number(fields[2], percent) || !std::isfinite(percent))
                return Fail(error, "bad achievement", number);
            read.achievements[id] = percent;
        }
        else if (kind == "score" && fields.size() == 3)
        {
            std::string board;
            int64_t score = 0;
            if (!Unescape(fields[1], board) || !Number(fields[2], score))
                return Fail(error, "bad score", number);
            read.bestScores[board] = score;
        }
        else
            return Fail(error, "unknown record", number);
    }
    out = std::move(read);
    return true;
}

std::string FormatStoredServices(const StoredServices& stored)
{
    std::string text = std::string(kHeader) + "\t1\n";
    text += std::string("signedin\t") + (stored.signedIn ? "1" : "0") + "\n";
    for (const auto& [id, percent] : stored.achievements)
    {
        char number[64];
        // 17 significant digits bring a finite double back exactly; 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(number, sizeof(number), "%.17g", percent);
        text += "achievement\t" + Escape(id) + "\t" + number + "\n";
    }
    for (const auto& [board, score] : stored.bestScores)
        text += "score\t" + Escape(board) + "\t" + std::to_string(score) + "\n";
    return text;
}

StoredServices LoadStoredServices(const std::string& path)
{
    StoredServices stored;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened, such as one not written yet, gives the defaults without a log
    // message.
    if (!file)
        return stored;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    if (!ParseStoredServices(bytes, stored, &error))
        LogString("Service stand-in file " + path + " is damaged (" + error + "); it is read as empty");
    return stored;
}

bool SaveStoredServices(const std::string& path, const StoredServices& stored)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Passing an error code keeps create_directories from throwing when it cannot make the folder.
    // The write is tried even so, and if it fails, this earlier error is reported as the reason.
    std::error_code made;
    if (!folder.empty())
        std::filesystem::create_directories(folder, made);
    const std::string text = FormatStoredServices(stored);
    const FileReplaceFailure failure = ReplaceFileWithBytes(path, text.data(), text.size());
    if (!failure)
        return true;
    // A folder that refuses files (the persistent data folder that could not be made, or that the
    // saves also failed in) is named once, whoever met it first and whatever the reason.
    const std::string reason = made ? made.message() : std::generic_category().message(failure.error);
    ReportFolderRefusal("Service stand-in file " + path + " could not be written: " + reason, folder.string());
    return false;
}
} // namespace GameServiceFakes
