#pragma once

// Powers the workstation off or restarts it at once, through the system's own command.
namespace SpegnimentoSistema {
// Returns false when the command could not be started.
bool avvia(bool riavvio);
} // namespace SpegnimentoSistema
