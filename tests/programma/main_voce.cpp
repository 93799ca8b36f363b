// The program for the tests of softphone mode: the real program with the scripted voice engine
// in automatic mode (registrations accepted, calls answered), made by a test-only factory.
#include "app/Programma.h"
#include "shell/Clock.h"
#include "support/ScriptedVoiceEngine.h"

int main(int argc, char** argv) {
    return eseguiProgramma(argc, argv, [] {
        auto motore = std::make_unique<ScriptedVoiceEngine>(std::make_shared<SystemClock>());
        motore->automatico = true;
        return std::unique_ptr<MotoreIax>(std::move(motore));
    });
}
