#pragma once
// Overwrites the storage of a string-like object (a QString, a QByteArray)
// with random bytes. Asking a non-const object for its data detaches a shared
// buffer first, so only this object's own copy is overwritten; wipe strings
// that nobody else shares.

#include <cstddef>
#include <type_traits>

#include "zkr_random.h"

template <typename T> void zkr_rng_clear_wrapper(T& value)
{
    static_assert(std::is_class<T>::value, "a string-like class");
    static_assert(std::is_integral<decltype(value.size())>::value, "size() is integral");
    using Element = typename std::remove_pointer<decltype(value.data())>::type;
    if (value.size() == 0)
        return;
    zkr_rng_clear(static_cast<void*>(value.data()), static_cast<std::size_t>(value.size()) * sizeof(Element));
}
