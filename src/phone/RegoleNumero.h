#pragma once

#include "phone/Currency.h"

#include <QString>
#include <QStringList>

class AppState;

// Rules applied to the numbers that reach the program before they are dialled, priced or logged.
namespace RegoleNumero {

// True when the typed number holds only dial characters ('0'-'9', '*', '#', '+') and the
// separators people write numbers with (blank, '-', '/', '.', brackets): letters, control
// characters and anything else make it a number that is refused, not cleaned.
bool NumeroAccettabile(const QString& testo);

// A number whose value is at most this is an internal extension; above it, an external number.
constexpr std::int64_t SogliaInterni = 9999;

// The dial characters of the number, in order: digits, '*' and '#'.
QString PulisciNumero(const QString& numero);

// The numeric value of a dial string: its dial characters without '*' and '#', read as one
// decimal number; 0 when no digit is left. A number too large for the money type counts as
// the largest value, so it is always an external number.
Currency ValoreNumero(const QString& numero);

// True for a number above the extension threshold.
bool IsEsterno(const QString& numero);

// True when the text is exactly one of the 30 mobile prefixes.
bool IsPrefissoCellulare(const QString& testo);

// Loads the prefix exceptions: one entry per CR LF separated line of EccezioniPrefisso.txt in
// PQ71's data folder (network drive first, then the local drive); none when neither exists.
void CaricaEccezioniPrefisso(AppState& s);
bool IsEccezionePrefisso(const AppState& s, const QString& numero);

// The number to dial. The caller's number is replaced by its dial characters; exceptions are
// returned as they are; external landline and mobile numbers get the configured outside-line
// prefix.
QString NormalizzaNumero(const AppState& s, QString& numero);

// The number without its first character when it begins with "00", "03", "90" or "93".
QString TogliPrefissi(const QString& x);

} // namespace RegoleNumero
