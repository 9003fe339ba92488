/*
 * Implements a BASS-style sound API over one Mixer and one Output, chosen in BASS_Init: the
 * recording output while recording, a silent output for device 0, and SDL otherwise. Module and
 * stream channels live in the mixer's map under handles from a counter, and every access to that
 * map or the mixer's fields holds the mixer's lock. Calls other than version and device
 * description fail until BASS_Init succeeds; BASS_Free destroys the output, then the mixer.
 */
#include "platform/sound/Bass.h"

#include "platform/record/Recording.h"
#include "platform/sound/Mixer.h"
#include "platform/win/Window.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace {

// The module size limit is passed to ReadAll. BASS_Init refuses any frequency outside 8000 to
// 192000.
constexpr uint64_t kLargestModule = 256u << 20;
constexpr DWORD kLowestRate = 8000;
constexpr DWORD kHighestRate = 192000;

struct SoundDevice {
    std::string name;
    std::string sdlName; // empty: "No sound" (device 0) or SDL's default output
};

// Built once, on first use, and never changed: the names stay valid.
const std::vector<SoundDevice> &Devices()
{
    // Index 0 is always "No sound". A default entry with an empty SDL name comes next when devices
    // exist or SDL names a default, then each named device except the default's. When headless or
    // when SDL audio fails to start, the list holds only "No sound".
    static const std::vector<SoundDevice> devices = [] {
        std::vector<SoundDevice> list{{"No sound", ""}};
        if (PlatformIsHeadless() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return list;
        char *defaultName = nullptr;
        SDL_AudioSpec spec{};
        bool knowsDefault = SDL_GetDefaultAudioInfo(&defaultName, &spec, 0) == 0 && defaultName != nullptr;
        int count = SDL_GetNumAudioDevices(0);
        if (count > 0 || knowsDefault)
            list.push_back({knowsDefault ? defaultName : "Default output", ""});
        for (int i = 0; i < count; ++i) {
            const char *name = SDL_GetAudioDeviceName(i, 0);
            if (name != nullptr && !(knowsDefault && std::string(name) == defaultName))
                list.push_back({name, name});
        }
        // The default's name has already been copied into a std::string, so it can be freed here.
        SDL_free(defaultName);
        return list;
    }();
    return devices;
}

struct Library {
    std::unique_ptr<Mixer> mixer;
    // Declared after the mixer, so that when the library is destroyed the output goes first.
    std::unique_ptr<Output> output; // destroyed before the mixer
    // Handles start at 1 and only increase, so 0 can mean failure from Add and the load calls.
    DWORD nextHandle = 1;
};

Library library;

bool Started()
{
    return library.mixer != nullptr;
}

DWORD Add(std::unique_ptr<Channel> channel)
{
    // A channel that could not be made becomes handle 0. The callers check Started before calling
    // Add.
    if (channel == nullptr)
        return 0;
    std::lock_guard lock(library.mixer->Lock());
    DWORD handle = library.nextHandle++;
    library.mixer->ChannelsLocked()[handle] = std::move(channel);
    return handle;
}

// Runs action on the channel of handle (of the kind wanted) under the mixer's lock.
template <typename Action>
BOOL WithChannel(DWORD handle, bool wantModule, bool anyKind, Action action)
{
    if (!Started())
        return FALSE;
    std::lock_guard lock(library.mixer->Lock());
    auto &channels = library.mixer->ChannelsLocked();
    auto found = channels.find(handle);
    // With anyKind false, the kind must match; for example, BASS_MusicPlay on a stream's handle
    // returns FALSE.
    if (found == channels.end() || (!anyKind && found->second->IsModule() != wantModule))
        return FALSE;
    return action(channels, found) ? TRUE : FALSE;
}

bool ReadSource(BOOL mem, void *file, DWORD offset, DWORD length, FileRange &range)
{
    if (file == nullptr)
        return false;
    if (mem) {
        if (length == 0)
            return false; // memory has no end to read to
        range.Adopt(static_cast<const uint8_t *>(file) + offset, length);
        return true;
    }
    return range.Open(static_cast<const char *>(file), offset, length);
}

} // namespace

DWORD BASS_GetVersion()
{
    return BASS_VERSION_0_8;
}

BOOL BASS_GetDeviceDescription(int device, char **description)
{
    const auto &devices = Devices();
    // The pointer handed out points into the static list, which never changes.
    if (description == nullptr || device < 0 || static_cast<size_t>(device) >= devices.size())
        return FALSE;
    *description = const_cast<char *>(devices[static_cast<size_t>(device)].name.c_str());
    return TRUE;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD, HWND)
{
    const auto &devices = Devices();
    if (device == -1)
        device = devices.size() > 1 ? 1 : 0;
    if (Started() || device < 0 || static_cast<size_t>(device) >= devices.size() || frequency < kLowestRate ||
        frequency > kHighestRate)
        return FALSE;
    // A recording mixes at its own rate, for the recorder, whatever the device.
    bool recording = RecordingRequested();
    // The frequency is still checked above even though a recording ignores it.
    auto mixer = std::make_unique<Mixer>(recording ? kRecordingSampleRate : static_cast<int>(frequency));
    std::unique_ptr<Output> output;
    if (recording) {
        output = MakeRecordingOutput(*mixer);
    } else if (device == 0) {
        output = MakeSilentOutput(*mixer);
    } else {
        const std::string &name = devices[static_cast<size_t>(device)].sdlName;
        output = MakeSdlOutput(*mixer, name.empty() ? nullptr : name.c_str());
    }
    // If the output fails, the mixer is dropped and nothing is stored, so Started stays false and
    // BASS_Init can be called again.
    if (output == nullptr)
        return FALSE;
    library.mixer = std::move(mixer);
    library.output = std::move(output);
    return TRUE;
}

DWORD BASS_GetVolume()
{
    if (!Started())
        return BASS_POSITION_ERROR;
    std::lock_guard lock(library.mixer->Lock());
    return library.mixer->volume;
}

BOOL BASS_SetVolume(DWORD volume)
{
    if (!Started() || volume > 100)
        return FALSE;
    std::lock_guard lock(library.mixer->Lock());
    library.mixer->volume = volume;
    return TRUE;
}

BOOL BASS_Start()
{
    if (!Started())
        return FALSE;
    std::lock_guard lock(library.mixer->Lock());
    library.mixer->running = true;
    return TRUE;
}

BOOL BASS_Stop()
{
    if (!Started())
        return FALSE;
    // Sync runs before the lock is taken.
    library.output->Sync(); // what was due before the stop is heard
    std::lock_guard lock(library.mixer->Lock());
    library.mixer->running = false;
    return TRUE;
}

HMUSIC BASS_MusicLoad(BOOL mem, void *file, DWORD offset, DWORD length, DWORD)
{
    FileRange range;
    std::vector<uint8_t> bytes;
    if (!Started() || !ReadSource(mem, file, offset, length, range) || !range.ReadAll(bytes, kLargestModule))
        return 0;
    return Add(MakeModuleChannel(bytes, library.mixer->Rate()));
}

BOOL BASS_MusicPlay(HMUSIC handle)
{
    return WithChannel(handle, true, false, [](auto &, auto found) {
        found->second->Rewind();
        found->second->playing = true;
        return true;
    });
}

BOOL BASS_MusicFree(HMUSIC handle)
{
    // Declared outside the lambda, so the channel outlives WithChannel's lock_guard and is
    // destroyed after the lock is released.
    std::unique_ptr<Channel> freed; // destroyed after the lock is let go
    BOOL result = WithChannel(handle, true, false, [&](auto &channels, auto found) {
        freed = std::move(found->second);
        channels.erase(found);
        return true;
    });
    return result;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, void *file, DWORD offset, DWORD length, DWORD)
{
    auto range = std::make_unique<FileRange>();
    if (!Started() || !ReadSource(mem, file, offset, length, *range))
        return 0;
    return Add(MakeStreamChannel(std::move(range), library.mixer->Rate()));
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD)
{
    return WithChannel(handle, false, false, [&](auto &, auto found) {
        Channel &channel = *found->second;
        // heard is reset only when seeking to 0 succeeds; Rewind runs either way.
        if (flush && channel.SetPosition(0))
            channel.heard = 0;
        channel.Rewind();
        channel.playing = true;
        return true;
    });
}

BOOL BASS_StreamFree(HSTREAM handle)
{
    // As in BASS_MusicFree, the channel is destroyed only after the lock is released.
    std::unique_ptr<Channel> freed;
    return WithChannel(handle, false, false, [&](auto &channels, auto found) {
        freed = std::move(found->second);
        channels.erase(found);
        return true;
    });
}

DWORD BASS_ChannelGetPosition(DWORD handle)
{
    if (!Started())
        return BASS_POSITION_ERROR;
    // Sync runs before heard is read.
    library.output->Sync();
    DWORD position = BASS_POSITION_ERROR;
    // Works for both kinds. For an unknown handle, position stays BASS_POSITION_ERROR.
    WithChannel(handle, false, true, [&](auto &, auto found) {
        position = found->second->heard;
        return true;
    });
    return position;
}

BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position)
{
    if (!Started())
        return FALSE;
    library.output->Sync();
    return WithChannel(handle, false, true, [&](auto &, auto found) {
        Channel &channel = *found->second;
        if (!channel.SetPosition(position))
            return false;
        // heard takes the channel's own Position after the seek, not the requested value.
        channel.heard = channel.Position();
        return true;
    });
}

BOOL BASS_Free()
{
    if (!Started())
        return FALSE;
    // After this Started is false, and every call fails until BASS_Init runs again.
    library.output.reset(); // no more mixing after this
    library.mixer.reset();
    return TRUE;
}
