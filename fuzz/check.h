#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property aborts, so libFuzzer stops and keeps the input that broke it.
#define FUZZ_CHECK(condition, what)                                                   \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
                         what);                                                       \
            std::abort();                                                             \
        }                                                                             \
    } while (0)
