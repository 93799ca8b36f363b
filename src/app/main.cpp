// Brevoxtel: telephony client beside PQ71.
#include "app/Programma.h"
#include "voice/MotoreIax2.h"

int main(int argc, char** argv) {
    // Softphone mode carries its calls on the program's own IAX2 engine.
    return eseguiProgramma(argc, argv, [] { return std::make_unique<MotoreIax2>(); });
}
