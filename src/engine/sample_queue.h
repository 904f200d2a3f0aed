// The per-block FIFO of plotter and scope samples between two collections by
// the program. When it overflows the oldest samples give way.
#pragma once

#include <cstddef>
#include <vector>

namespace tavo {

class SampleQueue {
public:
    explicit SampleQueue(std::size_t capacity = 0) : buf_(capacity) {}

    std::size_t capacity() const { return buf_.size(); }
    std::size_t size() const { return count_; }
    std::size_t lost() const { return lost_; }

    void clear() {
        head_ = 0;
        count_ = 0;
        lost_ = 0;
    }

    void push(float value) {
        if (buf_.empty()) return;
        if (count_ == buf_.size()) {
            head_ = next(head_);
            --count_;
            ++lost_;
        }
        std::size_t at = head_ + count_;
        if (at >= buf_.size()) at -= buf_.size();
        buf_[at] = value;
        ++count_;
    }

    bool pop(float& value) {
        if (count_ == 0) return false;
        value = buf_[head_];
        head_ = next(head_);
        --count_;
        return true;
    }

private:
    // Once per sample: a comparison, not a division.
    std::size_t next(std::size_t i) const { return i + 1 == buf_.size() ? 0 : i + 1; }

    std::vector<float> buf_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::size_t lost_ = 0;
};

}  // namespace tavo
