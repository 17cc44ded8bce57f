// Faults on demand, for tests only. In a build with KELVORA_FAULT_INJECTION defined, a fault is active
// while a file of its name exists in the folder "faults" below the working folder, and every fault that
// strikes says so on standard error. Without the definition all of this compiles to nothing.
#pragma once

#ifdef KELVORA_FAULT_INJECTION

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

inline bool faultActive(const char *name)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path("faults") / name, error))
        return false;
    std::cerr << "kelvora: injected fault " << name << std::endl;
    return true;
}

// At the top of an event handler: the handler throws instead of doing its work.
inline void faultPoint(const char *handler)
{
    if (faultActive(handler))
        throw std::runtime_error(std::string("injected fault in ") + handler);
}

#else

constexpr bool faultActive(const char *) { return false; }
inline void faultPoint(const char *) {}

#endif
