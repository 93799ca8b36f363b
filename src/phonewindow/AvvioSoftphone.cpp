/*
 * Reads the softphone's start-up settings from one section of an INI file and derives a few values
 * from them. Each setting has a fallback, so leggi returns a filled structure even when keys are
 * missing or unreadable. The version check and the notice text then work on the published version
 * held in that structure, while the park captions depend on their argument alone.
 */
#include "phonewindow/AvvioSoftphone.h"

#include "shell/Conv.h"
#include "shell/IniFile.h"

#include <QtGlobal>

AvvioSoftphone AvvioSoftphone::leggi(const QString& pathIni, const QString& InternoLocale,
                                     const QString& indirizzoLocale) {
    AvvioSoftphone a;
    const QString sez = QStringLiteral("Asterisk");
    auto testo = [&](const char* chiave, const QString& predefinito) {
        return LeggiIni(pathIni, sez, QString::fromLatin1(chiave), predefinito);
    };
    auto numero = [&](const char* chiave) {
        return Conv::numberSetting(testo(chiave, QStringLiteral("0"))).value_or(0);
    };
    // An unreadable truth value leaves the flag clear.
    auto vero = [&](const char* chiave) {
        return Conv::toBoolean(testo(chiave, QStringLiteral("0"))).value_or(false);
    };
    a.VersioneDisponibile = numero("Versione");
    a.RevisioneDisponibile = numero("Revisione");
    a.TastoConf = QString::number(numero("TastoConf"));
    a.DefaultServer = testo("DefaultServer", indirizzoLocale.left(10) + QStringLiteral("157"));
    // The member's initial value is passed as its own fallback, so a missing key keeps the default
    // from the declaration.
    a.DefaultCodec = testo("DefaultCodec", a.DefaultCodec);
    a.DefaultDevice = testo("DefaultDevice", a.DefaultDevice);
    a.ChiamataManualeNonPermessa = vero("ChiamataManualeNonPermessa");
    // The empty test matters: every string contains the empty one, so a station without an
    // extension would otherwise count as exempt.
    if (a.ChiamataManualeNonPermessa && !InternoLocale.isEmpty() &&
        testo("EccezioniChiamataManualeNonPermessa", QString()).contains(InternoLocale))
        a.ChiamataManualeNonPermessa = false;
    a.AutoRecord = vero("AutoRecord");
    return a;
}

bool AvvioSoftphone::aggiornamentoDisponibile(std::int32_t VersioneLocale,
                                              std::int32_t RevisioneLocale) const {
    // Local 3.9 against published 4.1 is an update, because the revision counts only when the
    // versions are equal; local 4.2 against 4.1 is not.
    return VersioneLocale < VersioneDisponibile ||
           (VersioneLocale == VersioneDisponibile && RevisioneLocale < RevisioneDisponibile);
}

QString AvvioSoftphone::testoAggiornamento(std::int32_t VersioneLocale,
                                           std::int32_t RevisioneLocale,
                                           const QString& titolo) const {
    const QString a_capo = QStringLiteral("\r\n\r\n");
    // The numbers are filled in before `titolo` is joined on, so a percent sign in the title is
    // not taken as a placeholder.
    return QStringLiteral("E' disponibile un aggiornamento di questo Programma. Vers.locale ") +
           QStringLiteral("%1.%2 Vers.disponibile %3.%4")
               .arg(VersioneLocale)
               .arg(RevisioneLocale)
               .arg(VersioneDisponibile)
               .arg(RevisioneDisponibile) +
           a_capo +
           QStringLiteral("Aggiornare AL PIU' PRESTO con l'apposita icona, DOPO ESSERE USCITI "
                          "dall'applicazione ") +
           titolo + a_capo +
           QStringLiteral("Se questo messaggio si ripete, riavviare il PC e rieseguire "
                          "l'aggiornamento") +
           a_capo +
           QStringLiteral("Se l'aggiornamento non si conclude, contattare l'amministratore del "
                          "sistema");
}

QStringList AvvioSoftphone::captionPark(const QString& InternoPARK) {
    const double base = Conv::numericValue(InternoPARK);
    QStringList c;
    // An extension of 700 gives 701 to 708. Fifteen significant digits keep whole numbers of that
    // length free of an exponent.
    for (int i = 0; i < 8; ++i)
        c << QString::number(base + i + 1, 'g', 15);
    return c;
}
