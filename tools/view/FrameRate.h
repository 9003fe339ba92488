// The frames drawn per second, measured over windows of at least a second.
#pragma once

class FrameRate {
public:
    // Counts one frame drawn at the given time in seconds.
    void Count(double seconds)
    {
        if (frames_ == 0 && start_ < 0)
            start_ = seconds;
        ++frames_;
        if (seconds - start_ >= 1.0) {
            rate_ = frames_ / (seconds - start_);
            frames_ = 0;
            start_ = seconds;
        }
    }
    double Rate() const { return rate_; }

private:
    double start_ = -1;
    long frames_ = 0;
    double rate_ = 0;
};
