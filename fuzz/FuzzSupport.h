#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>

#include "support/TempProgramFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: one Qt application for the process, a property check that
// stops the run with a message, and a seed drawn from the input (so a run is repeatable from
// its input alone).
namespace fuzz {

inline void applicazione() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char nome[] = "fuzz";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
}

// The program folder of the process's runs. It lives to the end of the process (its state's
// database connection must not be torn down after Qt's own statics), and its files are removed
// when the process ends normally.
inline TempProgramFolder& cartella() {
    applicazione();
    static TempProgramFolder* c = [] {
        auto* t = new TempProgramFolder;
        static const QString radice = t->root();
        std::atexit([] { QDir(radice).removeRecursively(); });
        return t;
    }();
    return *c;
}

[[noreturn]] inline void fallito(const char* cosa, const char* file, int riga) {
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, riga, cosa);
    std::fflush(stderr);
    std::abort();
}

// FNV-1a of the input.
inline std::uint64_t seme(QByteArrayView dati) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : dati) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// A small generator for choices made from the seed.
struct Caso {
    std::uint64_t s;
    std::uint32_t operator()(std::uint32_t n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return n == 0 ? 0 : static_cast<std::uint32_t>(s % n);
    }
};

} // namespace fuzz

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::fuzz::fallito(#cond, __FILE__, __LINE__);                                            \
    } while (0)
