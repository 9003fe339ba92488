#include "music/MusicPlayers.h"

#include "base/FatalError.h"
#include "platform/sound/Bass.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

MusicPlayer TheModPlayer;
MusicPlayer TheMp3Player;

namespace {

// The archive member the sound library is to read, or null when the archive
// holds no member of that name. The library reads the stored bytes as they
// are, so a compressed member ends the process with refusal.
const VirtualDiskEntry *FindMusicMember(const char *name, const char *refusal)
{
    int32_t index = FindDiskEntry(name);
    if (index < 0)
        return nullptr;
    const VirtualDiskEntry &entry = TheFileAccess.Disk.entries[index];
    if (entry.storage == kStorageCompressed)
        FatalError(refusal);
    return &entry;
}

// A member is read as its own byte range of the archive file. An empty
// member has no range (a length of 0 would read on to the end of the file),
// so nothing is loaded for it.
template <typename Load>
DWORD LoadMember(const VirtualDiskEntry &entry, Load load)
{
    if (entry.unpackedSize == 0)
        return 0;
    return load(TheFileAccess.Disk.fileName, entry.offset, entry.unpackedSize);
}

// A player takes a new handle; the one it held can no longer be reached and
// is freed, silencing it.
void Replace(MusicPlayer &player, DWORD handle, BOOL (*free)(DWORD))
{
    if (player.handle != 0)
        free(player.handle);
    player.handle = handle;
    player.playing = 0;
}

void Stop(MusicPlayer &player, BOOL (*free)(DWORD))
{
    if (player.playing == 1)
        BASS_Stop();
    player.playing = 0;
    if (player.handle != 0)
        free(player.handle);
    player.handle = 0;
}

void StartOutput(MusicPlayer &player)
{
    BASS_Start();
    BASS_SetVolume(player.initialVolume);
    player.playing = 1;
}

void QueryModulePosition()
{
    DWORD position = BASS_ChannelGetPosition(TheModPlayer.handle);
    TheModPlayer.order = static_cast<uint16_t>(position & 0xFFFF);
    TheModPlayer.row = static_cast<uint16_t>(position >> 16);
}

} // namespace

void StartSound(uint32_t device, HWND window)
{
    if (!BASS_Init(static_cast<int>(device), 44100, 0, window))
        FatalError("Can't Init BASS");
    SetMusicStartVolume(BASS_GetVolume());
}

void SetMusicStartVolume(uint32_t volume)
{
    TheModPlayer.initialVolume = volume;
    TheMp3Player.initialVolume = volume;
}

void LoadModule(const char *name)
{
    HMUSIC music = 0;
    if (TheFileAccess.Mode != PlainFiles) {
        const VirtualDiskEntry *entry = FindMusicMember(name, "Can't Play A Compressed Module From Virtual Disk");
        if (entry == nullptr)
            FatalError("Can't Find Module");
        music = LoadMember(*entry, [](const char *archive, DWORD offset, DWORD length) {
            return BASS_MusicLoad(FALSE, const_cast<char *>(archive), offset, length, BASS_MUSIC_RAMP);
        });
    } else {
        music = BASS_MusicLoad(FALSE, const_cast<char *>(name), 0, 0, 0);
    }
    if (music == 0)
        FatalError("Can't Load Module");
    Replace(TheModPlayer, music, BASS_MusicFree);
}

void PlayModule()
{
    StartOutput(TheModPlayer);
    BASS_MusicPlay(TheModPlayer.handle);
}

void StopModPlayer()
{
    Stop(TheModPlayer, BASS_MusicFree);
}

uint16_t ModuleRow()
{
    QueryModulePosition();
    return TheModPlayer.row;
}

uint16_t ModuleOrder()
{
    QueryModulePosition();
    return TheModPlayer.order;
}

bool SetModulePosition(uint16_t order, uint16_t row)
{
    if (TheModPlayer.handle == 0 || !BASS_ChannelSetPosition(TheModPlayer.handle, DWORD(order) | DWORD(row) << 16))
        return false;
    QueryModulePosition();
    return TheModPlayer.order == order && TheModPlayer.row == row;
}

void LoadMp3Stream(const char *name)
{
    HSTREAM stream = 0;
    if (TheFileAccess.Mode != PlainFiles) {
        const VirtualDiskEntry *entry = FindMusicMember(name, "Can't Play A Compressed Mp3 From Virtual Disk");
        if (entry == nullptr)
            return;
        stream = LoadMember(*entry, [](const char *archive, DWORD offset, DWORD length) {
            return BASS_StreamCreateFile(FALSE, const_cast<char *>(archive), offset, length, BASS_MP3_SETPOS);
        });
    } else {
        stream = BASS_StreamCreateFile(FALSE, const_cast<char *>(name), 0, 0, BASS_MP3_SETPOS);
    }
    if (stream == 0)
        FatalError("Can't Load Mp3");
    Replace(TheMp3Player, stream, BASS_StreamFree);
}

void PlayMp3Stream()
{
    StartOutput(TheMp3Player);
    BASS_StreamPlay(TheMp3Player.handle, FALSE, 0);
}

void StopMp3Player()
{
    Stop(TheMp3Player, BASS_StreamFree);
}

uint32_t Mp3StreamPosition()
{
    DWORD position = BASS_ChannelGetPosition(TheMp3Player.handle);
    return position == BASS_POSITION_ERROR ? 0 : position;
}

bool SetMp3StreamPosition(uint32_t position)
{
    return BASS_ChannelSetPosition(TheMp3Player.handle, position) != FALSE;
}

void SetMusicVolumeUp(uint32_t volume)
{
    BASS_SetVolume(volume < 100 ? volume : 100);
}

void SetMusicVolumeDown(const MusicPlayer &player, uint32_t amount)
{
    BASS_SetVolume(player.initialVolume - amount);
}
