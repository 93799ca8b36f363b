#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The settings the phone window reads at its start for the whole softphone (section Asterisk of
// the main settings file), the check for a newer published version and the small rules of the
// start-up: where the saved position applies and the park-slot captions.
struct AvvioSoftphone {
    // The published version (minor version and revision).
    std::int32_t VersioneDisponibile = 0;
    std::int32_t RevisioneDisponibile = 0;
    // The conference key's number as text, "0" when missing or not a number; never empty.
    QString TastoConf = QStringLiteral("0");
    // What the IAX profile form proposes when no profile exists.
    QString DefaultServer;
    QString DefaultCodec = QStringLiteral("Raw A-law (G.711)");
    QString DefaultDevice = QStringLiteral("C-Media USB Sound Device");
    // External numbers typed by hand are refused (lifted for the exempt extensions).
    bool ChiamataManualeNonPermessa = false;
    bool AutoRecord = false;

    // Reads the settings of `pathIni`; `InternoLocale` is the station's extension (the
    // exceptions' substring test), `indirizzoLocale` the station's own address (the proposed
    // server: its first ten characters and "157").
    static AvvioSoftphone leggi(const QString& pathIni, const QString& InternoLocale,
                                const QString& indirizzoLocale);

    // A newer version is published: the minor version higher, or the same with a higher
    // revision. The major version is not compared.
    bool aggiornamentoDisponibile(std::int32_t VersioneLocale, std::int32_t RevisioneLocale) const;
    // The update notice's text.
    QString testoAggiornamento(std::int32_t VersioneLocale, std::int32_t RevisioneLocale,
                               const QString& titolo) const;
    static QString titoloAggiornamento() {
        return QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE");
    }

    // A saved edge (twips) applies when it lies on the screen: above 0 and below `limite`.
    static bool posizioneValida(double salvata, double limite) {
        return salvata > 0 && salvata < limite;
    }
    // The captions of the eight park-slot buttons: the park extension's value plus 1 to 8.
    static QStringList captionPark(const QString& InternoPARK);
};
