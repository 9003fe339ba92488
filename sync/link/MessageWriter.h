// Writing the live link's messages: each call appends one whole message, its
// length first, to the bytes waiting to be sent. Texts longer than the
// protocol allows are cut at a character's start, and control characters in
// them become spaces, so that every message written reads back.
#pragma once

#include "sync/link/Protocol.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

void AppendHello(std::vector<uint8_t> &out, const HelloMessage &hello);
void AppendSetKey(std::vector<uint8_t> &out, uint32_t track, const SyncKey &key);
void AppendDeleteKey(std::vector<uint8_t> &out, uint32_t track, const RowPosition &position);
void AppendSeek(std::vector<uint8_t> &out, uint32_t playedRow);
void AppendPause(std::vector<uint8_t> &out, bool paused);
void AppendForgetTrack(std::vector<uint8_t> &out, uint32_t track);
void AppendSave(std::vector<uint8_t> &out);
void AppendTrack(std::vector<uint8_t> &out, uint32_t track, bool asked, std::string_view name);
// At most kMostKeysPerMessage keys, in increasing position.
void AppendKeys(std::vector<uint8_t> &out, uint32_t track, std::span<const SyncKey> keys);
void AppendPosition(std::vector<uint8_t> &out, double playedRow, bool paused);
void AppendSaved(std::vector<uint8_t> &out, bool ok, std::string_view message);
void AppendAnnounced(std::vector<uint8_t> &out, uint32_t trackCount);

// Any message again, as it was decoded.
void AppendMessage(std::vector<uint8_t> &out, const LinkMessage &message);
