/*
 * Builds a state notice once and hands it on in a fixed order.
 */
#include "crmlink/AvvisoStato.h"

#include "crmlink/LineState.h"
#include "crmlink/Pq71Uscita.h"
#include "shell/Cp1252.h"

QByteArray AvvisoStato::testoAvviso(std::int32_t codice) {
    return Cp1252::encode(QStringLiteral("STAT:") + QString::number(codice) + QLatin1Char('|') +
                          GetLineStateString(codice, 0));
}

void AvvisoStato::invia(std::int32_t codice) {
    const QByteArray avviso = testoAvviso(codice);
    uscita_.inviaAPq71(avviso + "\r\n");
    // Decoded back from the encoded bytes, so the trace shows the text as PQ71 gets it.
    uscita_.minimess(QStringLiteral("-->") + Cp1252::decode(avviso));
    riga_.scriviStato(codice);
}
