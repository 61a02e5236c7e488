/*
 * Logs shares and writes each shared picture, with its message, as a numbered pair of files.
 * ShareMedia records the call and, while the sheet is available, hands over to WritePicture, which
 * can also be called directly. Both work on one state object that a reset puts back to its
 * defaults, so the picture folder has to be set again after a reset.
 */
#include "Platform/Services/ShareKitFake.h"

#include <filesystem>
#include <system_error>

#include "Platform/Services/GameServiceFakes.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFolders.h"

namespace ShareKitFake
{
namespace
{
struct State
{
    bool available = true;
    std::string folder;
    std::vector<std::string> written;
    int next = 1;
};

State& Get()
{
    static State state;
    return state;
}

void ResetState() { Get() = State(); }
const int s_Reset = (GameServiceFakes::AddResetHook(&ResetState), 0);
} // namespace

void SetAvailable(bool available) { Get().available = available; }
void SetPictureFolder(const std::string& folder) { Get().folder = folder; }
const std::string& PictureFolder() { return Get().folder; }
const std::vector<std::string>& WrittenPictures() { return Get().written; }

std::string WritePicture(const std::string& message, const std::vector<uint8_t>& png)
{
    State& state = Get();
    if (state.folder.empty() || png.empty())
        return "";
    // The folder's error has its own variable because it comes first as the reported reason: a
    // folder that could not be made explains the failed write after it.
    std::error_code error, made;
    std::filesystem::create_directories(state.folder, made);
    // Numbers already on disk from an earlier run are kept.
    std::filesystem::path picture;
    // With shared-1.png and shared-2.png on disk and next at 1, the loop stops at 3 and next
    // becomes 4. A check that fails reads as "not there" and ends the loop.
    for (;; ++state.next)
    {
        picture = std::filesystem::path(state.folder) / ("shared-" + std::to_string(state.next) + ".png");
        if (!std::filesystem::exists(picture, error))
            break;
    }
    ++state.next;
    std::filesystem::path text = picture;
    text.replace_extension(".txt");
    // Each written beside itself and renamed, so a reader never sees half a file; a share that
    // fails leaves neither.
    FileReplaceFailure failure = ReplaceFileWithBytes(picture.string(), png.data(), png.size());
    if (!failure)
        failure = ReplaceFileWithBytes(text.string(), message.data(), message.size());
    if (failure)
    {
        // When only the text failed, the picture is already in place and must go; removing one
        // that was never written does nothing.
        std::filesystem::remove(picture, error);
        GameServiceFakes::Record("Share.WriteFailed(" + picture.string() + ")");
        // A data folder that refuses it is named once, by whoever met it first.
        const std::string reason = made ? made.message() : std::generic_category().message(failure.error);
        ReportFolderRefusal("Shared picture " + picture.string() + " could not be written: " + reason, state.folder);
        return "";
    }
    state.written.push_back(picture.string());
    return picture.string();
}

void ShareMedia(const std::string& message, const std::vector<uint8_t>& png, int width, int height)
{
    GameServiceFakes::Record("Share.Media(" + message + ", " + std::to_string(width) + "x" + std::to_string(height) + ")");
    if (Get().available)
        WritePicture(message, png);
}
} // namespace ShareKitFake
