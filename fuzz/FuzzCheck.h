// How a fuzz target reports a broken property: both texts on stderr, then abort so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quorvel::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view first = {}, std::string_view second = {}) {
    std::fprintf(stderr, "property broken: %s\n", what);
    if (!first.empty()) std::fprintf(stderr, "  first:  %.*s\n", static_cast<int>(first.size()), first.data());
    if (!second.empty()) std::fprintf(stderr, "  second: %.*s\n", static_cast<int>(second.size()), second.data());
    std::abort();
}

}  // namespace quorvel::fuzz
