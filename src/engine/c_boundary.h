// No exception crosses the C interface: the program that loads the library
// cannot catch one, so every entry point answers its refusal value instead.
#pragma once

#include <utility>

namespace tavo {

// Runs f and answers its result, or `refused` when it throws.
template <typename R, typename F>
R answerOr(R refused, F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (...) {
        return refused;
    }
}

// The same for an entry point without an answer.
template <typename F>
void runGuarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {}
}

}  // namespace tavo
