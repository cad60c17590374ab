// What a fuzz target offers to the plain driver (pilote.cpp), which runs it
// without libFuzzer: over the files of a corpus, then over a fixed-seed slice
// of generated inputs.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// The target's entry, the one libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille);

// A plausible input for the target, drawn from `alea`.
std::string entreeGeneree(std::mt19937_64& alea);

// A check of the target that does not hold: tells why on standard error and
// aborts, so that libFuzzer and the driver both keep the input.
[[noreturn]] inline void echecVerification(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void echecVerification(const char* format, ...)
{
    std::fflush(stdout);
    std::fputs("verification manquee : ", stderr);
    va_list a;
    va_start(a, format);
    std::vfprintf(stderr, format, a);
    va_end(a);
    std::fputc('\n', stderr);
    std::abort();
}

#define VERIFIER(condition, ...)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            echecVerification(__VA_ARGS__);                                                        \
        }                                                                                          \
    } while (0)

// Shows bytes as a C string, for the messages of a failed check.
inline std::string montrer(const std::string& s, std::size_t max = 200)
{
    std::string r = "\"";
    for (std::size_t i = 0; i < s.size() && i < max; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') {
            r += "\\n";
        } else if (c == '\t') {
            r += "\\t";
        } else if (c == '\r') {
            r += "\\r";
        } else if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char o[8];
            std::snprintf(o, sizeof o, "\\x%02x", c);
            r += o;
        } else {
            r += static_cast<char>(c);
        }
    }
    if (s.size() > max) {
        r += "...";
    }
    return r + "\"";
}

// Keeps what a stream (stdout or stderr) receives in a memory file, between
// commencer() and terminer().
struct Capture {
    FILE** cible;
    const char* nom;
    int fd = -1;
    FILE* flux = nullptr;
    FILE* ancien = nullptr;

    Capture(FILE** flot, const char* nomDuFlot) : cible(flot), nom(nomDuFlot) {}

    void commencer()
    {
        if (flux == nullptr) {
            fd = memfd_create(nom, MFD_CLOEXEC);
            VERIFIER(fd >= 0, "memfd_create");
            flux = fdopen(fd, "w+");
            VERIFIER(flux != nullptr, "fdopen");
        }
        std::fflush(flux);
        VERIFIER(ftruncate(fd, 0) == 0, "ftruncate");
        std::fseek(flux, 0, SEEK_SET);
        ancien = *cible;
        *cible = flux;
    }

    std::string terminer()
    {
        std::fflush(flux);
        *cible = ancien;
        off_t n = lseek(fd, 0, SEEK_END);
        std::string s(static_cast<std::size_t>(n), '\0');
        if (n > 0) {
            VERIFIER(pread(fd, s.data(), s.size(), 0) == n, "pread");
        }
        return s;
    }
};
