// The driver's five work arrays F1..F5 of n entries, obtained and released within each call.
// For the sizes a host uses (n up to the simulation's capacity) they live in the call's own
// frame, so a frame needs no allocator; only r4_rkf45 can ask for more, which comes from the
// heap. Every element starts at zero, so no path can ever read an unset one.
#ifndef SKELVANE_RKF45_WORK_ARRAYS_H
#define SKELVANE_RKF45_WORK_ARRAYS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "skelvane.h"

namespace skelvane {

template <typename Real, int32_t FixedN>
class Rkf45WorkArrays {
  public:
    static constexpr int32_t kLocalCapacity = FixedN > 0 ? FixedN : SKELVANE_STATE_CAPACITY;

    explicit Rkf45WorkArrays(int32_t n) : n_(static_cast<std::size_t>(n)) {
        if (n <= kLocalCapacity) {
            block_ = local_;
        } else if (n_ <= static_cast<std::size_t>(-1) / (5 * sizeof(Real))) {
            heap_.reset(new (std::nothrow) Real[5 * n_]);
            block_ = heap_.get();
        }
        if (block_ == nullptr) {
            return;
        }
        // A fixed size is zeroed in place; a loop over 5n would become a call to memset.
        if constexpr (FixedN > 0) {
            for (Real& v : local_) {
                v = 0;
            }
        } else {
            for (std::size_t i = 0; i < 5 * n_; ++i) {
                block_[i] = 0;
            }
        }
    }
    Rkf45WorkArrays(const Rkf45WorkArrays&) = delete;
    Rkf45WorkArrays& operator=(const Rkf45WorkArrays&) = delete;

    // False when a heap block was needed and could not be had.
    bool obtained() const { return block_ != nullptr; }
    Real* array(int index) const { return block_ + static_cast<std::size_t>(index) * n_; }

  private:
    std::size_t n_;
    Real local_[5 * kLocalCapacity];
    std::unique_ptr<Real[]> heap_;
    Real* block_ = nullptr;
};

}  // namespace skelvane

#endif
