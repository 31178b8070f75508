#pragma once
// One fuzz target per *_fuzz.cpp file, written once for two programs:
//
// - built for libFuzzer (KORVID_LIBFUZZER defined, one target per program,
//   clang only), the target is the program's LLVMFuzzerTestOneInput;
// - built into the replay program of the ordinary test suite, every target
//   registers under its name, and the suite feeds it the committed corpus
//   (tests/fuzz/corpus/<name>/) without any fuzzing time.
//
// A target returns 0. Outside input may be refused with the errors the code
// under test documents (the targets catch exactly those); anything else, an
// uncaught exception, a broken promise (FuzzCheck) or a sanitizer report, is
// a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// Reports the broken promise and aborts, so both programs see a crash.
#define FuzzCheck(condition)                                                                     \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

#ifdef KORVID_LIBFUZZER
#define KORVID_FUZZ_TARGET(name)                                                                            \
    static int FuzzOne(const uint8_t* data, size_t size);                                                   \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); } \
    static int FuzzOne(const uint8_t* data, size_t size)
#else
bool RegisterFuzzTarget(const char* name, FuzzEntry entry);
#define KORVID_FUZZ_TARGET(name)                                               \
    static int FuzzOne(const uint8_t* data, size_t size);                      \
    static const bool kRegistered_##name = RegisterFuzzTarget(#name, FuzzOne); \
    static int FuzzOne(const uint8_t* data, size_t size)
#endif
