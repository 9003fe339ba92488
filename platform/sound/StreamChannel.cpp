// MP3 streams: libmpg123 decodes at the stream's own rate, always to 16-bit
// stereo, reading the file range through our own reader; the mixer gets the
// frames resampled to the output rate by SDL's audio stream (Resampler.h).
#include "platform/sound/Channel.h"
#include "platform/sound/Resampler.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Frames decoded at a time: as many as the resampler takes in one put.
constexpr size_t kDecodeFrames = kMixBlockFrames;

constexpr size_t kReadBlock = 16384;

// The stream's bytes as libmpg123 asks for them. The decoder asks for a few
// bytes at a time while it looks for frames, so the range is read a block at
// a time and small reads are served from the block.
struct ReaderState {
    std::unique_ptr<FileRange> source;
    uint64_t position = 0;
    std::vector<uint8_t> block = std::vector<uint8_t>(kReadBlock);
    uint64_t blockStart = 0;
    size_t blockBytes = 0;
};

// Makes the block hold the byte at the read position; false at the end.
bool FillBlock(ReaderState &reader)
{
    if (reader.position >= reader.blockStart && reader.position < reader.blockStart + reader.blockBytes)
        return true;
    reader.blockStart = reader.position;
    reader.blockBytes = reader.source->ReadAt(reader.position, reader.block.data(), reader.block.size());
    return reader.blockBytes > 0;
}

mpg123_ssize_t ReadFromRange(void *handle, void *destination, size_t count)
{
    auto *reader = static_cast<ReaderState *>(handle);
    auto *out = static_cast<uint8_t *>(destination);
    size_t done = 0;
    if (count >= kReadBlock) { // a large read goes straight to the range
        done = reader->source->ReadAt(reader->position, out, count);
        reader->position += done;
        return static_cast<mpg123_ssize_t>(done);
    }
    while (done < count && FillBlock(*reader)) {
        size_t offset = static_cast<size_t>(reader->position - reader->blockStart);
        size_t take = std::min(count - done, reader->blockBytes - offset);
        std::memcpy(out + done, reader->block.data() + offset, take);
        reader->position += take;
        done += take;
    }
    return static_cast<mpg123_ssize_t>(done);
}

off_t SeekInRange(void *handle, off_t offset, int whence)
{
    auto *reader = static_cast<ReaderState *>(handle);
    int64_t base = whence == SEEK_SET ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(reader->position)
                   : whence == SEEK_END ? static_cast<int64_t>(reader->source->Size())
                                        : -1;
    int64_t target = base + static_cast<int64_t>(offset);
    if (base < 0 || target < 0 || static_cast<uint64_t>(target) > reader->source->Size())
        return -1;
    reader->position = static_cast<uint64_t>(target);
    return static_cast<off_t>(target);
}

mpg123_handle *NewDecoder(long flags)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    mpg123_handle *decoder = mpg123_new(nullptr, nullptr);
    if (decoder == nullptr)
        return nullptr;
    // ID3v2 tags are skipped unread: nothing of them is used, and a tag
    // claims its own length, for which the decoder would otherwise reserve
    // memory (hundreds of megabytes for a damaged one).
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2 | flags, 0.0);
    mpg123_format_none(decoder);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return decoder;
}

void CloseDecoder(mpg123_handle *decoder)
{
    mpg123_close(decoder);
    mpg123_delete(decoder);
}

// The position is counted in the stream's frames: each output frame moves
// it on by the stream's rate over the output rate, in 32.32 fixed point, so
// it runs exactly at the stream's pace whatever the resampler holds back.
class StreamChannel final : public Channel {
public:
    StreamChannel(mpg123_handle *decoder, std::unique_ptr<ReaderState> reader, std::unique_ptr<Resampler> resampler,
                  long rate, int outputRate)
        : decoder_(decoder), reader_(std::move(reader)), resampler_(std::move(resampler)), outputRate_(outputRate),
          pcm_(2 * kDecodeFrames), mixed_(2 * kMixBlockFrames)
    {
        SetRate(rate);
    }
    ~StreamChannel() override { CloseDecoder(decoder_); }

    bool IsModule() const override { return false; }

    // In pieces of at most the mixer's block, for a caller that asks more.
    void MixInto(int32_t *accumulator, int frames) override
    {
        for (int done = 0; done < frames; done += kMixBlockFrames) {
            size_t piece = static_cast<size_t>(std::min(frames - done, kMixBlockFrames));
            if (!MixPiece(accumulator + 2 * done, piece))
                return;
        }
    }

    DWORD Position() const override
    {
        uint64_t frame = std::min(frame_, decodedEnd_);
        return static_cast<DWORD>(std::min<uint64_t>(frame * 4, kLargestPosition));
    }

    double SecondsLeft() const override
    {
        off_t length = mpg123_length(decoder_);
        if (length < 0 || rate_ <= 0 || static_cast<uint64_t>(length) <= frame_)
            return 0;
        return double(static_cast<uint64_t>(length) - frame_) / double(rate_);
    }

    bool SetPosition(DWORD position) override
    {
        off_t frame = static_cast<off_t>(position / 4);
        off_t length = mpg123_length(decoder_);
        if (length >= 0 && frame > length)
            return false;
        off_t reached = mpg123_seek(decoder_, frame, SEEK_SET);
        if (reached < 0)
            return false;
        resampler_->Restart();
        frame_ = static_cast<uint64_t>(reached);
        fraction_ = 0;
        decodedEnd_ = frame_;
        endOfData_ = false;
        finished = false;
        return true;
    }

private:
    // The last byte position below the error value 0xFFFFFFFF.
    static constexpr uint64_t kLargestPosition = 0xFFFFFFFCu;

    void SetRate(long rate)
    {
        rate_ = rate;
        step_ = (static_cast<uint64_t>(rate) << 32) / static_cast<uint64_t>(outputRate_);
    }

    // False when the stream has ended within the piece. Once the stream is
    // decoded to its end, the piece stops at the last output frame before
    // it: what the resampler gives beyond is its silence, and what it lacks
    // by then (nothing, unless SDL ran out of memory) plays as silence.
    bool MixPiece(int32_t *accumulator, size_t wanted)
    {
        DecodeFor(wanted);
        size_t count = endOfData_ ? std::min(wanted, FramesBeforeEnd()) : wanted;
        size_t got = resampler_->Get(mixed_.data(), count);
        for (size_t i = 0; i < 2 * got; ++i)
            accumulator[i] += mixed_[i];
        MoveOn(count);
        if (count == wanted)
            return true;
        playing = false;
        finished = true;
        return false;
    }

    // Decodes until the resampler has frames output frames ready or the
    // stream has ended.
    void DecodeFor(size_t frames)
    {
        while (!endOfData_ && resampler_->Available() < frames)
            DecodeSome();
    }

    void DecodeSome()
    {
        size_t done = 0;
        int result = mpg123_read(decoder_, reinterpret_cast<unsigned char *>(pcm_.data()), kDecodeFrames * 4, &done);
        resampler_->Put(pcm_.data(), done / 4);
        decodedEnd_ += done / 4;
        if (result == MPG123_NEW_FORMAT)
            ChangeRate();
        else if (result != MPG123_OK || done == 0)
            EndData(); // the end, or data that cannot be decoded further
    }

    // A stream whose rate changes midway (files joined together) goes on
    // through a new resampler; the few frames the old one held are lost.
    void ChangeRate()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(decoder_, &rate, &channels, &encoding);
        if (rate == rate_)
            return;
        std::unique_ptr<Resampler> resampler = Resampler::Make(rate, outputRate_);
        if (resampler == nullptr) {
            EndData();
            return;
        }
        resampler_ = std::move(resampler);
        SetRate(rate);
    }

    void EndData()
    {
        endOfData_ = true;
        resampler_->Finish();
    }

    // Once the whole stream is decoded: the output frames whose place in the
    // stream, frame_ + (fraction_ + n * step_) / 2^32, lies before its end.
    size_t FramesBeforeEnd() const
    {
        if (decodedEnd_ <= frame_)
            return 0;
        uint64_t room = ((decodedEnd_ - frame_) << 32) - fraction_;
        return static_cast<size_t>((room + step_ - 1) / step_);
    }

    void MoveOn(size_t outputFrames)
    {
        uint64_t phase = fraction_ + step_ * outputFrames;
        frame_ += phase >> 32;
        fraction_ = phase & 0xFFFFFFFFu;
    }

    mpg123_handle *decoder_;
    std::unique_ptr<ReaderState> reader_;
    std::unique_ptr<Resampler> resampler_;
    int outputRate_;
    std::vector<int16_t> pcm_;   // decoded frames on their way to the resampler
    std::vector<int16_t> mixed_; // resampled frames on their way to the mixer
    uint64_t frame_ = 0;         // the position: a stream frame and the
    uint64_t fraction_ = 0;      // fraction of the next one, in 2^-32
    uint64_t decodedEnd_ = 0;    // the stream frame after the last one decoded
    uint64_t step_ = 1ull << 32;
    long rate_ = 0; // the stream's own sample rate
    bool endOfData_ = false;
};

// A decoder with the stream open from its start and the format of its first
// frame read; null when no frame is found.
mpg123_handle *OpenDecoder(ReaderState &reader, long flags, long &rate)
{
    mpg123_handle *decoder = NewDecoder(flags);
    if (decoder == nullptr)
        return nullptr;
    reader.position = 0;
    if (mpg123_replace_reader_handle(decoder, ReadFromRange, SeekInRange, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder, &reader) != MPG123_OK) {
        mpg123_delete(decoder);
        return nullptr;
    }
    int channels = 0, encoding = 0;
    if (mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK && rate > 0)
        return decoder;
    CloseDecoder(decoder);
    return nullptr;
}

// True when the first frame decodes and ends where the stream ends, or where
// an ID3v1 tag (the last 128 bytes, beginning "TAG") begins.
bool IsSingleFrameStream(mpg123_handle *decoder, const FileRange &source)
{
    off_t samples = 0;
    unsigned char *audio = nullptr;
    size_t bytes = 0;
    if (mpg123_decode_frame(decoder, &samples, &audio, &bytes) != MPG123_OK || bytes == 0)
        return false;
    off_t end = mpg123_tell_stream(decoder);
    if (end < 0)
        return false;
    uint64_t frameEnd = static_cast<uint64_t>(end);
    if (frameEnd == source.Size())
        return true;
    char tag[3];
    return frameEnd + 128 == source.Size() && source.ReadAt(frameEnd, tag, sizeof tag) == sizeof tag &&
           std::memcmp(tag, "TAG", sizeof tag) == 0;
}

// The decoder trusts a frame only once the header of the next one confirms
// it, so a stream of a single frame shows none. Such a stream is opened
// again without that look-ahead, and taken when its frame decodes and fills
// the stream to its end: random bytes that merely look like a frame header
// are still refused.
mpg123_handle *OpenStream(ReaderState &reader, long &rate)
{
    if (mpg123_handle *decoder = OpenDecoder(reader, 0, rate))
        return decoder;
    mpg123_handle *decoder = OpenDecoder(reader, MPG123_NO_READAHEAD, rate);
    if (decoder == nullptr || IsSingleFrameStream(decoder, *reader.source))
        return decoder;
    CloseDecoder(decoder);
    return nullptr;
}

} // namespace

std::unique_ptr<Channel> MakeStreamChannel(std::unique_ptr<FileRange> source, int outputRate)
{
    auto reader = std::make_unique<ReaderState>();
    reader->source = std::move(source);
    long rate = 0;
    mpg123_handle *decoder = OpenStream(*reader, rate);
    if (decoder == nullptr)
        return nullptr;
    // The scan indexes every frame for exact seeking and returns to the start.
    auto resampler = mpg123_scan(decoder) == MPG123_OK ? Resampler::Make(rate, outputRate) : nullptr;
    if (resampler != nullptr)
        return std::make_unique<StreamChannel>(decoder, std::move(reader), std::move(resampler), rate, outputRate);
    CloseDecoder(decoder);
    return nullptr;
}
