/*
 * Wraps a libopenmpt module as a Channel. The factory parses the bytes into a module, and MixInto
 * renders it directly at the output rate, so no resampler is involved. It then adds the samples
 * into the mixer's accumulator. Positions pack the order and row into one DWORD, both read and set
 * through libopenmpt.
 */
#include "platform/sound/Channel.h"

#include <libopenmpt/libopenmpt.h>

namespace {

class ModuleChannel final : public Channel {
public:
    ModuleChannel(openmpt_module *module, int outputRate)
        : module_(module), outputRate_(outputRate), samples_(2 * kMixBlockFrames)
    {
    }
    // The channel owns the module and destroys it with itself.
    ~ModuleChannel() override { openmpt_module_destroy(module_); }

    bool IsModule() const override { return true; }

    void MixInto(int32_t *accumulator, int frames) override
    {
        // libopenmpt renders at the rate it is given and returns the frames it produced. samples_
        // holds kMixBlockFrames frames, the most the mixer asks at once.
        size_t rendered = openmpt_module_read_interleaved_stereo(module_, outputRate_, static_cast<size_t>(frames),
                                                                 samples_.data());
        for (size_t i = 0; i < 2 * rendered; ++i)
            accumulator[i] += samples_[i];
        // Fewer frames than asked means the song has ended: the channel stops and Rewind will seek
        // back to the start.
        if (rendered < static_cast<size_t>(frames)) {
            playing = false;
            finished = true;
        }
    }

    DWORD Position() const override
    {
        auto order = static_cast<uint32_t>(openmpt_module_get_current_order(module_));
        auto row = static_cast<uint32_t>(openmpt_module_get_current_row(module_));
        // Example: order 3, row 17 gives 3 | (17 << 16) = 0x00110003.
        return (order & 0xFFFF) | (row << 16);
    }

    double SecondsLeft() const override
    {
        // Never negative, even when the playback position has gone beyond the reported duration.
        double left = openmpt_module_get_duration_seconds(module_) - openmpt_module_get_position_seconds(module_);
        return left > 0 ? left : 0;
    }

    bool SetPosition(DWORD position) override
    {
        int32_t order = static_cast<int32_t>(position & 0xFFFF);
        int32_t row = static_cast<int32_t>(position >> 16);
        // Only the order is range-checked here; the row goes to libopenmpt as it is.
        if (order >= openmpt_module_get_num_orders(module_))
            return false;
        openmpt_module_set_position_order_row(module_, order, row);
        // Clearing finished stops Rewind from seeking again. playing is left for the play request
        // to set.
        finished = false;
        return true;
    }

private:
    openmpt_module *module_;
    int outputRate_;
    std::vector<int16_t> samples_;
};

} // namespace

std::unique_ptr<Channel> MakeModuleChannel(const std::vector<uint8_t> &bytes, int outputRate)
{
    // Empty input returns null without calling libopenmpt.
    if (bytes.empty())
        return nullptr;
    // Logging is silenced and errors are ignored, so a bad file shows only as a null module.
    openmpt_module *module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                                nullptr, nullptr, nullptr);
    if (module == nullptr)
        return nullptr;
    return std::make_unique<ModuleChannel>(module, outputRate);
}
