// The one boundary between the library and its host: an exception reaching the host would end
// the game. Every export runs its work through guarded(), which gives the export's failure
// answer instead when the work throws; above all std::bad_alloc, for a line, a path or a
// document too large for the memory left.
#ifndef DUNMORAL_EXPORT_GUARD_H
#define DUNMORAL_EXPORT_GUARD_H

#include <type_traits>

namespace dunmoral {

template <typename Work, typename Failure>
auto guarded(Work&& work, Failure&& failure) noexcept -> decltype(work()) {
    static_assert(std::is_nothrow_invocable_v<Failure&>, "a failure answer must not throw");
    try {
        return work();
    } catch (...) {
        return failure();
    }
}

}  // namespace dunmoral

#endif
