// Names with a number in them ("K7", "P12.PLT") for tests that make many.
// Built by appending: GCC 12 takes `"K" + std::to_string(i)` for an
// overlapping copy (-Wrestrict) once it is inlined.
#pragma once

#include <string>
#include <string_view>

namespace tavo::test {

inline std::string numbered(std::string_view prefix, long n, std::string_view suffix = {}) {
    std::string name(prefix);
    name += std::to_string(n);
    name += suffix;
    return name;
}

}  // namespace tavo::test
