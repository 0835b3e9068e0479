/*
 * Two lookups from kit codes: ResultText gives a message for a result code, SpeakerModeChannels a
 * channel count for a speaker mode. Both are stateless switches with a default, so an unlisted
 * value still gets an answer.
 */
#include "Platform/Audio/AudioKitTypes.h"

namespace AudioKit
{
// The strings are literals with static lifetime: callers may keep the pointer and must not free
// it. The result is never null, since unlisted codes fall to the default text.
const char* ResultText(int result)
{
    switch (result)
    {
        case kOK: return "No errors.";
        case kErrChannelAlloc: return "Error trying to allocate a channel.";
        case kErrDSPConnection: return "The DSP connection would form a loop or joins a unit to itself.";
        case kErrFileBad: return "Error loading file.";
        case kErrFileCouldNotSeek: return "Couldn't perform seek operation.";
        case kErrFileEOF: return "End of file reached while reading.";
        case kErrFileNotFound: return "File not found.";
        case kErrFormat: return "Unsupported file or audio format.";
        case kErrInvalidFileHandle: return "The file handle is null or not open.";
        case kErrInitialized: return "The system is started; this call is allowed only before System::init.";
        case kErrInvalidFloat: return "A gain, mix or parameter value is NaN or infinite.";
        case kErrInvalidHandle: return "An invalid object handle was used.";
        case kErrInvalidParam: return "An invalid parameter was passed to this function.";
        case kErrInvalidPosition: return "An invalid seek position was passed to this function.";
        case kErrMemory: return "Not enough memory or resources.";
        case kErrNeedsSoftware: return "The sound is not open: it is still opening or it failed to open.";
        case kErrNotReady: return "Operation could not be performed because specified sound/DSP connection is not ready.";
        case kErrUninitialized: return "The system is not started; call System::init first.";
        case kErrOutputInit: return "Error initializing output device.";
        case kErrUnsupported: return "A requested output, unit type or operation is not supported.";
        default: return "Unknown error.";
    }
}

// Stereo has no case of its own and takes the default, as does a mode the switch does not name.
// The result therefore lies between 1 and 8 and is never 0, so buffer sizes can be computed from
// it.
int SpeakerModeChannels(int speakerMode)
{
    switch (speakerMode)
    {
        case kSpeakerModeMono: return 1;
        case kSpeakerModeQuad: return 4;
        case kSpeakerModeSurround: return 5;
        case kSpeakerMode5Point1: return 6;
        case kSpeakerMode7Point1: return 8;
        default: return 2;
    }
}
} // namespace AudioKit
