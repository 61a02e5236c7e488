// The kit's texts for its result codes.
#include "Platform/AudioKit/AudioKit.h"

namespace AudioKit
{
namespace
{
// Turns the kit's plain numbers into something a caller can use: a result code into an English
// sentence, and a speaker mode into a channel count. The sentences sit in a table where an entry's
// position is its code, so the numbers at the line ends are only a reading aid. ResultText checks
// the code and then reads the table, while SpeakerModeChannels works alone from a switch. Neither
// keeps state that changes, so they need no lock and no order of calls, and both answer an unknown
// number with a fallback instead of failing.
const char* const kTexts[kErrorCount] = {
    "No error.",                                                                  // 0
    "The command is not allowed for this object.",                                // 1
    "The audio device is already in use by another program.",                     // 2
    "The audio device did not answer.",                                           // 3
    "The audio device rejected the settings.",                                    // 4
    "The audio device is busy.",                                                  // 5
    "The audio device cannot be used with this format.",                          // 6
    "The output could not lay out its buffers.",                                  // 7
    "The output is not running.",                                                 // 8
    "A value sent to the output was refused.",                                    // 9
    "No free channel is left to play on.",                                        // 10
    "Recording is not supported by this output.",                                 // 11
    "The media could not be read.",                                               // 12
    "The units could not be connected.",                                          // 13
    "The unit's channel layout does not fit its connection.",                     // 14
    "The unit was not found among the connections.",                              // 15
    "The unit is already running.",                                               // 16
    "The unit graph is too deep.",                                                // 17
    "The data of an instrument set is damaged.",                                  // 18
    "The file could not be read or closed.",                                      // 19
    "The file does not allow seeking.",                                           // 20
    "The file's media was removed.",                                              // 21
    "The end of the file was reached before the read completed.",                 // 22
    "The file was not found.",                                                    // 23
    "The file cannot be read without being unpacked first.",                      // 24
    "The sound data is of a format this kit cannot read.",                        // 25
    "The remote server answered with an error.",                                  // 26
    "The remote server denied access.",                                           // 27
    "The remote server was not found.",                                           // 28
    "The system was already started.",                                            // 29
    "An internal step of the kit failed.",                                        // 30
    "The kit does not support this output format.",                               // 31
    "A buffer handed to the kit is too small.",                                   // 32
    "The file handle is not valid.",                                              // 33
    "A value is not a finite number.",                                            // 34
    "The object does not support this operation.",                                // 35
    "The object is no longer valid; a channel may have stopped or been reused.",  // 36
    "A parameter is outside its valid range.",                                    // 37
    "The position is outside the data.",                                          // 38
    "The speaker setting is not valid.",                                          // 39
    "The sync point does not belong to this sound.",                              // 40
    "No listener is set up for the 3D call.",                                     // 41
    "The sound is too large for the reserved memory.",                            // 42
    "Memory could not be allocated.",                                             // 43
    "The pool of reserved memory is exhausted.",                                  // 44
    "A sound in memory cannot be used this way.",                                 // 45
    "The call needs a 3D sound.",                                                 // 46
    "The call needs a 2D sound.",                                                 // 47
    "A socket could not be connected.",                                           // 48
    "The connection was refused.",                                                // 49
    "A host name could not be resolved.",                                         // 50
    "Sockets are not available; the kit opens no network connection.",           // 51
    "The network operation timed out.",                                           // 52
    "The object is not yet loaded.",                                              // 53
    "The operation cannot run until the sound has finished opening.",             // 54
    "The output device's plug-in could not be loaded.",                           // 55
    "The plug-in is missing an entry point.",                                     // 56
    "A plug-in of this kind is not available.",                                   // 57
    "The plug-in's resources could not be found.",                                // 58
    "The plug-in was built for another version of the kit.",                      // 59
    "Recording could not be started.",                                            // 60
    "The reverb instance is not valid.",                                          // 61
    "The output device could not be initialised.",                                // 62
    "The sound cannot be played on this channel.",                                // 63
    "The sub-sound is already in use elsewhere.",                                 // 64
    "The sub-sound could not be attached.",                                       // 65
    "The sub-sound cannot be used in this way.",                                  // 66
    "The tag was not found.",                                                     // 67
    "Too many channels were asked for.",                                          // 68
    "The sound is not ready for the call.",                                       // 69
    "The event could not be found.",                                              // 70
    "The event file is damaged.",                                                 // 71
    "The event is playing and cannot be changed.",                                // 72
    "The event was not loaded.",                                                  // 73
    "The event's data is out of date.",                                           // 74
    "The event group is busy.",                                                   // 75
    "The music data is damaged.",                                                 // 76
    "No free music channel is left.",                                             // 77
    "The music file is of an unknown version.",                                   // 78
    "The system has not been started.",                                           // 79
    "This kit does not support the call.",                                        // 80
    "A read was attempted on an object with no data.",                            // 81
    "The call is not supported by this output.",                                  // 82
    "The version of the data is not supported.",                                  // 83
    "The data version is newer than the kit.",                                    // 84
    "The event has not been set up.",                                             // 85
    "The event's instance is not valid.",                                         // 86
    "The event sound-bank could not be found.",                                   // 87
    "The event has too many instances.",                                          // 88
    "The project file is damaged.",                                               // 89
    "The project's file could not be found.",                                     // 90
    "The kit's memory is in an inconsistent state.",                              // 91
    "The call was made from the wrong thread.",                                   // 92
    "The reverb effect could not be created.",                                    // 93
    "The audio device was lost.",                                                 // 94
    "The recording device was lost.",                                             // 95
};
} // namespace

// The returned text is a string literal or a table entry that points to one, so it lives as long
// as the program and the caller must not free or change it. Code 0 also has a text, "No error.",
// so a caller can log any result without first testing for success. For example, 23 gives "The
// file was not found.", while -1 gives "Unknown error."
const char* ResultText(Result result)
{
    // Both ends are tested before the table is indexed, because a value cast from a plain integer
    // could otherwise read outside the array. The last valid code is kErrorCount - 1: with the 96
    // texts listed here that is 95, the lost recording device, and 96 already takes the fallback.
    if (result < 0 || result >= kErrorCount)
        return "Unknown error.";
    // This read relies on the table being full. The array's length comes from kErrorCount, so too
    // many texts fail to compile, but too few leave null pointers at the end without an error, and
    // this line would hand one to the caller. A new code therefore needs its text at the same
    // position, and a text inserted in the middle shifts the meaning of every later entry.
    return kTexts[result];
}

// Gives the number of samples in one frame of interleaved output for a speaker mode. The parameter
// is a plain int, so values outside the named modes can arrive here and are not reported as
// errors. The result is at least 1 and at most 8, which stays within kMaxOutputChannels, the size
// of the per-channel filter state in a unit. A mode with more channels would need that constant
// raised as well.
int SpeakerModeChannels(int mode)
{
    // The counts are spelled out because they do not follow from the order or the value of the
    // modes: the step from quad to surround adds one channel, the step from 5.1 to 7.1 adds two.
    switch (mode)
    {
    case kSpeakerModeMono: return 1;
    case kSpeakerModeStereo: return 2;
    case kSpeakerModeQuad: return 4;
    // Five full channels without a separate low-frequency one; the next mode differs from it by
    // exactly that channel.
    case kSpeakerModeSurround: return 5;
    // The low-frequency channel counts like any other, so 5.1 is 5 + 1 = 6 and 7.1 below is 7 + 1
    // = 8.
    case kSpeakerMode5Point1: return 6;
    case kSpeakerMode7Point1: return 8;
    // An unknown mode is treated as stereo, which agrees with the defaults of System::Impl: stereo
    // mode and two output channels. The result is never 0, so a caller may divide by it.
    default: return 2;
    }
}

} // namespace AudioKit
