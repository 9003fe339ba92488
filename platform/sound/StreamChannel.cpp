// MP3 streams: libmpg123 decodes at the stream's own rate, always to 16-bit
// stereo, reading the file range through our own reader; the mixer gets the
// frames resampled to the output rate by linear interpolation.
#include "platform/sound/Channel.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kDecodeFrames = 8192;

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

class StreamChannel final : public Channel {
public:
    StreamChannel(mpg123_handle *decoder, std::unique_ptr<ReaderState> reader, long rate, int outputRate)
        : decoder_(decoder), reader_(std::move(reader)), outputRate_(outputRate), pcm_(2 * kDecodeFrames)
    {
        SetRate(rate);
    }
    ~StreamChannel() override { CloseDecoder(decoder_); }

    bool IsModule() const override { return false; }

    void MixInto(int32_t *accumulator, int frames) override
    {
        for (int out = 0; out < frames; ++out) {
            size_t index = phase_ >> 32;
            if (index + 1 >= bufferedFrames_ && !endOfData_) {
                Refill();
                index = phase_ >> 32;
            }
            if (index >= bufferedFrames_) {
                playing = false;
                finished = true;
                return;
            }
            size_t next = index + 1 < bufferedFrames_ ? index + 1 : index;
            int64_t weight = static_cast<int64_t>((phase_ >> 16) & 0xFFFF);
            for (int side = 0; side < 2; ++side) {
                int32_t a = pcm_[2 * index + side], b = pcm_[2 * next + side];
                // A jump of up to 65,535 times a weight of up to 65,535 needs
                // more than 32 bits; the result lies between a and b.
                accumulator[2 * out + side] += a + static_cast<int32_t>((static_cast<int64_t>(b - a) * weight) >> 16);
            }
            phase_ += step_;
        }
    }

    DWORD Position() const override
    {
        uint64_t frame = std::min<uint64_t>(bufferStart_ + (phase_ >> 32), bufferStart_ + bufferedFrames_);
        return static_cast<DWORD>(std::min<uint64_t>(frame * 4, kLargestPosition));
    }

    double SecondsLeft() const override
    {
        off_t length = mpg123_length(decoder_);
        uint64_t frame = bufferStart_ + (phase_ >> 32);
        if (length < 0 || rate_ <= 0 || static_cast<uint64_t>(length) <= frame)
            return 0;
        return double(static_cast<uint64_t>(length) - frame) / double(rate_);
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
        bufferStart_ = static_cast<uint64_t>(reached);
        bufferedFrames_ = 0;
        phase_ = 0;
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

    // Keeps the frames from the current one on and decodes more behind them.
    void Refill()
    {
        size_t keep = phase_ >> 32;
        if (keep > bufferedFrames_)
            keep = bufferedFrames_;
        std::copy(pcm_.begin() + static_cast<std::ptrdiff_t>(2 * keep),
                  pcm_.begin() + static_cast<std::ptrdiff_t>(2 * bufferedFrames_), pcm_.begin());
        bufferStart_ += keep;
        bufferedFrames_ -= keep;
        phase_ -= static_cast<uint64_t>(keep) << 32;
        while (bufferedFrames_ + 1 < kDecodeFrames && !endOfData_) {
            size_t done = 0;
            int result = mpg123_read(decoder_, reinterpret_cast<unsigned char *>(pcm_.data() + 2 * bufferedFrames_),
                                     (kDecodeFrames - bufferedFrames_) * 4, &done);
            bufferedFrames_ += done / 4;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(decoder_, &rate, &channels, &encoding);
                SetRate(rate);
            } else if (result != MPG123_OK) {
                endOfData_ = true; // the end, or data that cannot be decoded further
            } else if (done == 0) {
                break;
            }
        }
    }

    mpg123_handle *decoder_;
    std::unique_ptr<ReaderState> reader_;
    int outputRate_;
    std::vector<int16_t> pcm_;
    size_t bufferedFrames_ = 0;
    uint64_t bufferStart_ = 0; // stream frame of pcm_[0]
    uint64_t phase_ = 0;       // 32.32 frames from bufferStart_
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
    if (mpg123_scan(decoder) == MPG123_OK)
        return std::make_unique<StreamChannel>(decoder, std::move(reader), rate, outputRate);
    CloseDecoder(decoder);
    return nullptr;
}
