// Rounding to a multiple, for sizes that have to be aligned.
#pragma once

#include <type_traits>

template <class T>
constexpr T RoundDown(T n, std::type_identity_t<T> nMultiple) {
    return n / nMultiple * nMultiple;
}

template <class T>
constexpr T RoundUp(T n, std::type_identity_t<T> nMultiple) {
    return RoundDown(n, nMultiple) + (n % nMultiple ? nMultiple : 0);
}
