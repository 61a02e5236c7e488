// Stand-in for the share part of the native-features plug-in: the system share sheet. There is no
// such sheet here, so a share is logged ("Share.Media(message, WxH)") and its picture written as
// "shared-<n>.png" (with the message beside it as "shared-<n>.txt") into the picture folder, so a
// user can see what would have been shared. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ShareKitFake
{
// The sheet exists (default true); an absent one logs the call and shows nothing.
void SetAvailable(bool available);
// Where shared pictures go; empty (the default) writes none.
void SetPictureFolder(const std::string& folder);
const std::string& PictureFolder();

// Opens the share sheet with the message and the picture (its PNG bytes; empty when there is none).
// No result comes back.
void ShareMedia(const std::string& message, const std::vector<uint8_t>& png, int width, int height);

// Writes a picture and its message into the picture folder under the next free number; the path
// of the picture, or empty when nothing was written (logged with the reason, unless its folder was
// named already: see ReportFolderRefusal). The social stand-in's posts use it too.
std::string WritePicture(const std::string& message, const std::vector<uint8_t>& png);
// The pictures written since the last reset, oldest first.
const std::vector<std::string>& WrittenPictures();
} // namespace ShareKitFake
