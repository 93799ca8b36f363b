#pragma once

#include <QtGlobal>

// Whether some process holds UDP port `porta` bound, read from the kernel's socket tables.
// Trying a bind of our own instead would, while the program binds the port, now and then take
// it from under the program.
bool portaUdpInAscolto(quint16 porta);
