#pragma once

#include "app/Applicazione.h"

// The program as main() runs it: the application's names, the program folder prepared, the
// program's own skin installed, the site settings read, the start-up, then the event loop until
// the end. `fabbricaMotore` makes softphone mode's voice engine; `avviato`, when given, is
// called once the start-up is over, before the event loop.
int eseguiProgramma(int argc, char** argv, FabbricaMotoreIax fabbricaMotore,
                    const std::function<void(Applicazione&)>& avviato = {});

// Local time from the system's time-zone file as it is at start (TZ set to it unless the
// environment names a zone): conversions to local time then read no file.
void fissaFusoOrario();
