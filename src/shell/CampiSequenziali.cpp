#include "shell/CampiSequenziali.h"

#include "shell/Cp1252.h"

CampiSequenziali::CampiSequenziali(const QByteArray& contenuto)
    : testo_(Cp1252::decode(contenuto)) {}

std::optional<QString> CampiSequenziali::prossimo() {
    const qsizetype n = testo_.size();
    riga_.reset();
    if (pos_ >= n)
        return std::nullopt;
    const qsizetype inizio = pos_;
    const bool aCapo = inizio == 0 || testo_[inizio - 1] == QLatin1Char('\n') ||
                       testo_[inizio - 1] == QLatin1Char('\r');
    // The value's own line: from its start to the line end that follows it.
    auto tieniRiga = [&](qsizetype fine) {
        if (aCapo && (fine >= n || testo_[fine] != QLatin1Char(',')))
            riga_ = testo_.mid(inizio, fine - inizio);
    };
    while (pos_ < n && (testo_[pos_] == QLatin1Char(' ') || testo_[pos_] == QLatin1Char('\t')))
        ++pos_;
    auto fineRiga = [&](qsizetype p) {
        // Past the separator that ends the value: a comma, or CR LF / LF / CR.
        if (p < n && testo_[p] == QLatin1Char(','))
            return p + 1;
        if (p < n && testo_[p] == QLatin1Char('\r'))
            ++p;
        if (p < n && testo_[p] == QLatin1Char('\n'))
            ++p;
        return p;
    };
    QString valore;
    if (pos_ < n && testo_[pos_] == QLatin1Char('"')) {
        const qsizetype chiusa = testo_.indexOf(QLatin1Char('"'), pos_ + 1);
        const qsizetype stop = chiusa < 0 ? n : chiusa;
        valore = testo_.mid(pos_ + 1, stop - pos_ - 1);
        qsizetype p = chiusa < 0 ? n : chiusa + 1;
        while (p < n && testo_[p] != QLatin1Char(',') && testo_[p] != QLatin1Char('\r') &&
               testo_[p] != QLatin1Char('\n'))
            ++p;
        tieniRiga(p);
        pos_ = fineRiga(p);
        return valore;
    }
    qsizetype p = pos_;
    while (p < n && testo_[p] != QLatin1Char(',') && testo_[p] != QLatin1Char('\r') &&
           testo_[p] != QLatin1Char('\n'))
        ++p;
    valore = testo_.mid(pos_, p - pos_);
    while (valore.endsWith(QLatin1Char(' ')) || valore.endsWith(QLatin1Char('\t')))
        valore.chop(1);
    tieniRiga(p);
    pos_ = fineRiga(p);
    return valore;
}

QString CampiSequenziali::scrivibile(const QString& valore) {
    // A line break inside a value is kept inside the quotes; unquoted it would end the value and
    // move every later value of the file by one.
    const bool servono = valore.contains(QLatin1Char(',')) || valore.contains(QLatin1Char('\r')) ||
                         valore.contains(QLatin1Char('\n')) ||
                         valore.startsWith(QLatin1Char('"')) ||
                         valore.startsWith(QLatin1Char(' ')) || valore.endsWith(QLatin1Char(' ')) ||
                         valore.startsWith(QLatin1Char('\t')) || valore.endsWith(QLatin1Char('\t'));
    if (!servono)
        return valore;
    return QLatin1Char('"') + QString(valore).remove(QLatin1Char('"')) + QLatin1Char('"');
}
