#include "phone/Saldo.h"

#include "phone/RigheAvviso.h"
#include "phone/StatoTelefono.h"
#include "shell/IniFile.h"

#include <QLoggingCategory>
#include <QTime>

Q_LOGGING_CATEGORY(lcSaldo, "brevoxtel.budget")

namespace {
const QString kLimite = QStringLiteral("Limite");
const QString kConsumo = QStringLiteral("Consumo");
} // namespace

Saldo::Saldo(StatoTelefono& s, RigheAvviso& coda, QObject* parent)
    : QObject(parent), s_(s), coda_(coda) {
    riprova_.setInterval(200);
    connect(&riprova_, &QTimer::timeout, this, &Saldo::riprova);
}

QString Saldo::percorsoFile(const StatoTelefono& s) {
    return s.percorso(QStringLiteral("z:\\WORK\\PQ71\\DATI\\Saldivox.ini"));
}

Currency Saldo::leggiImporto(const QString& text) {
    return Currency::leadingValue(text, QStringLiteral(".,")).value_or(Currency());
}

void Saldo::LeggiSaldo(const QString& utente) {
    const QString path = percorsoFile(s_);
    s_.Limite = leggiImporto(LeggiIni(path, utente, kLimite, QStringLiteral("0")));
    s_.Consumo = leggiImporto(LeggiIni(path, utente, kConsumo, QStringLiteral("0")));
}

Currency Saldo::TrafficoResiduo() {
    LeggiSaldo(s_.UtenteAttuale);
    if (s_.Limite.isZero())
        return Currency::fromUnits(100);
    return s_.Limite.minus(s_.Consumo).value_or(Currency());
}

void Saldo::AddebitaChiamata(const QString& utente, Currency costo, std::int32_t secondi,
                             const QString& numero) {
    if (costo.isZero())
        return;
    Addebito a{utente, costo, secondi, numero};
    // Charges keep their order: while one waits, the next waits behind it.
    if (inSospeso_.empty() && applica(a, 0))
        return;
    inSospeso_.push_back(std::move(a));
    if (!riprova_.isActive())
        riprova_.start();
}

bool Saldo::applica(const Addebito& a, int attesaMs) {
    const QString path = percorsoFile(s_);
    Currency limite;
    Currency consumo;
    bool overflow = false;
    const IniFile::Esito esito = IniFile::modify(
        path,
        [&](const QByteArray& before) {
            limite =
                leggiImporto(IniFile::readFrom(before, a.utente, kLimite, QStringLiteral("0")));
            const Currency letto =
                leggiImporto(IniFile::readFrom(before, a.utente, kConsumo, QStringLiteral("0")));
            const auto nuovo = letto.plus(a.costo);
            if (!nuovo) {
                overflow = true;
                return before;
            }
            consumo = *nuovo;
            return IniFile::writeTo(before, a.utente, kConsumo, testoImporto(consumo));
        },
        attesaMs);
    if (esito == IniFile::Esito::Occupato)
        return false;
    if (esito == IniFile::Esito::Errore) {
        // The file cannot be written now (share away, folder read-only): the charge waits and
        // is tried again, so it is never lost to a passing fault.
        if (!erroreSegnalato_)
            qCWarning(lcSaldo) << "charge of" << a.costo.toText() << "for" << a.utente
                               << "waiting: cannot write" << path;
        erroreSegnalato_ = true;
        return false;
    }
    erroreSegnalato_ = false;
    if (overflow) {
        // The consumption would leave the money range: nothing sensible can be written.
        qCWarning(lcSaldo) << "charge of" << a.costo.toText() << "for" << a.utente
                           << "not written: consumption out of range in" << path;
        return true;
    }
    if (a.utente == s_.UtenteAttuale || s_.UtenteAttuale.isEmpty()) {
        s_.Limite = limite;
        s_.Consumo = consumo;
    }
    if (!limite.isZero()) {
        coda_.aggiungi(QStringLiteral(" Ultima chiamata a ") + a.numero);
        if (a.secondi >= 0 && a.secondi <= 32767) {
            coda_.aggiungi(QStringLiteral(" Ultimo addebito ") + a.costo.toCurrencyText() +
                           QLatin1Char(' ') +
                           QTime(0, 0).addSecs(a.secondi).toString(QStringLiteral("HH:mm:ss")));
        }
        coda_.aggiungi(QStringLiteral(" Traffico Residuo ") + TrafficoResiduo().toCurrencyText());
        coda_.AllineaListaCoda();
        TitoloLimiti();
    }
    return true;
}

void Saldo::riprova() {
    while (!inSospeso_.empty()) {
        if (!applica(inSospeso_.front(), 0))
            return; // still held: the timer tries again
        inSospeso_.pop_front();
    }
    riprova_.stop();
}

void Saldo::scaricaInSospeso(int attesaMs) {
    while (!inSospeso_.empty()) {
        if (!applica(inSospeso_.front(), attesaMs))
            return;
        inSospeso_.pop_front();
    }
    riprova_.stop();
}

void Saldo::TitoloLimiti() {
    coda_.setTitolo(QStringLiteral("Limiti Traffico Telefonico"));
}

void Saldo::AvvisaResiduo(Currency tr) {
    if (tr.isZero())
        tr = TrafficoResiduo();
    coda_.mostra();
    coda_.svuota();
    coda_.aggiungi(QStringLiteral(" Dati al ") +
                   s_.clock->now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    coda_.aggiungi(QStringLiteral(" Traffico Residuo ") + tr.toCurrencyText());
}
