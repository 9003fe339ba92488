// MP3 streams: libmpg123 decodes at the stream's own rate, always to 16-bit
// stereo, reading the file range through our own reader; the mixer gets the
// frames resampled to the output rate by linear interpolation.
#include "platform/sound/Channel.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

constexpr size_t kDecodeFrames = 8192;

struct ReaderState {
    std::unique_ptr<FileRange> source;
    uint64_t position = 0;
};

mpg123_ssize_t ReadFromRange(void *handle, void *destination, size_t count)
{
    auto *reader = static_cast<ReaderState *>(handle);
    size_t got = reader->source->ReadAt(reader->position, destination, count);
    reader->position += got;
    return static_cast<mpg123_ssize_t>(got);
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

class StreamChannel final : public Channel {
public:
    StreamChannel(mpg123_handle *decoder, std::unique_ptr<ReaderState> reader, long rate, int outputRate)
        : decoder_(decoder), reader_(std::move(reader)), outputRate_(outputRate), pcm_(2 * kDecodeFrames)
    {
        SetRate(rate);
    }
    ~StreamChannel() override
    {
        mpg123_close(decoder_);
        mpg123_delete(decoder_);
    }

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
            int32_t weight = static_cast<int32_t>((phase_ >> 16) & 0xFFFF);
            for (int side = 0; side < 2; ++side) {
                int32_t a = pcm_[2 * index + side], b = pcm_[2 * next + side];
                accumulator[2 * out + side] += a + (((b - a) * weight) >> 16);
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

mpg123_handle *NewDecoder()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    mpg123_handle *decoder = mpg123_new(nullptr, nullptr);
    if (decoder == nullptr)
        return nullptr;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(decoder);
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return decoder;
}

} // namespace

std::unique_ptr<Channel> MakeStreamChannel(std::unique_ptr<FileRange> source, int outputRate)
{
    mpg123_handle *decoder = NewDecoder();
    if (decoder == nullptr)
        return nullptr;
    auto reader = std::make_unique<ReaderState>();
    reader->source = std::move(source);
    long rate = 0;
    int channels = 0, encoding = 0;
    bool opened = mpg123_replace_reader_handle(decoder, ReadFromRange, SeekInRange, nullptr) == MPG123_OK &&
                  mpg123_open_handle(decoder, reader.get()) == MPG123_OK;
    // The format comes from the first frame; the scan after it indexes every
    // frame for exact seeking and returns to the start.
    if (opened && mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
        mpg123_scan(decoder) == MPG123_OK)
        return std::make_unique<StreamChannel>(decoder, std::move(reader), rate, outputRate);
    if (opened)
        mpg123_close(decoder);
    mpg123_delete(decoder);
    return nullptr;
}
