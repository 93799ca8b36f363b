/*
 * Keeps each user's limit and consumption in an ini file and reports the residual in a list
 * window. A charge is queued by AddebitaChiamata, written by scrivi on the writer's thread, then
 * handed back as a queued call to applica, which alone touches the shared phone state and the list
 * for that charge. Reads through LeggiSaldo run directly on the calling thread.
 */
#include "phone/Saldo.h"

#include "phone/RigheAvviso.h"
#include "phone/StatoTelefono.h"
#include "shell/IniFile.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTime>

Q_LOGGING_CATEGORY(lcSaldo, "brevoxtel.budget")

namespace {
const QString kLimite = QStringLiteral("Limite");
const QString kConsumo = QStringLiteral("Consumo");
} // namespace

// The interval callback holds its own share of the pointer, so the writer's thread reads the
// current value without going through this object.
Saldo::Saldo(StatoTelefono& s, RigheAvviso& coda, QObject* parent)
    : QObject(parent), s_(s), coda_(coda),
      scrittore_(QStringLiteral("Saldivox.ini"), [i = intervallo_] { return i->load(); }) {}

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

// Reads the file again on each call, so charges from other stations count. A limit of 50 with
// 12,30 consumed gives 37,70; consumption above the limit gives a negative residual.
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
    // Raised here and lowered in applica, so a charge already written still counts until its
    // result is delivered.
    ++inSospeso_;
    // Charges keep their order: while one waits, the next waits behind it.
    auto a = std::make_shared<const Addebito>(Addebito{utente, costo, secondi, numero});
    // The path is worked out now, on the calling thread, so the writer's thread need not read the
    // phone state. Returning false keeps the charge at the head of the queue.
    scrittore_.accoda([this, a, path = percorsoFile(s_)](int attesaMs) {
        const std::optional<Scritto> r = scrivi(path, *a, attesaMs);
        if (!r)
            return false;
        QMetaObject::invokeMethod(
            this, [this, a, r = *r] { applica(*a, r); }, Qt::QueuedConnection);
        return true;
    });
}

// Returns nothing when the charge must be retried. An overflow does return a result, because
// trying the same sum again would not help.
std::optional<Saldo::Scritto> Saldo::scrivi(const QString& path, const Addebito& a, int attesaMs) {
    Scritto r;
    const IniFile::Esito esito = IniFile::modify(
        path,
        [&](const QByteArray& before) {
            r.limite =
                leggiImporto(IniFile::readFrom(before, a.utente, kLimite, QStringLiteral("0")));
            const Currency letto =
                leggiImporto(IniFile::readFrom(before, a.utente, kConsumo, QStringLiteral("0")));
            // The sum starts from the bytes just read under the lock, not from s_.Consumo, which
            // may be older than another station's charge.
            const auto nuovo = letto.plus(a.costo);
            if (!nuovo) {
                r.overflow = true;
                return before;
            }
            r.consumo = *nuovo;
            return IniFile::writeTo(before, a.utente, kConsumo, testoImporto(r.consumo));
        },
        attesaMs);
    if (esito == IniFile::Esito::Occupato)
        return std::nullopt;
    if (esito == IniFile::Esito::Errore) {
        // The file cannot be written now (share away, folder read-only): the charge waits and
        // is tried again, so it is never lost to a passing fault.
        if (!erroreSegnalato_.exchange(true))
            qCWarning(lcSaldo) << "charge of" << a.costo.toText() << "for" << a.utente
                               << "waiting: cannot write" << path;
        return std::nullopt;
    }
    // A successful write arms the warning again, so a run of failures logs once and a later run
    // logs anew.
    erroreSegnalato_ = false;
    return r;
}

void Saldo::applica(const Addebito& a, const Scritto& r) {
    if (inSospeso_ > 0)
        --inSospeso_;
    if (r.overflow) {
        // The consumption would leave the money range: nothing sensible can be written.
        qCWarning(lcSaldo) << "charge of" << a.costo.toText() << "for" << a.utente
                           << "not written: consumption out of range in" << percorsoFile(s_);
        return;
    }
    // With no current operator, the amounts of whichever user was charged are taken over.
    if (a.utente == s_.UtenteAttuale || s_.UtenteAttuale.isEmpty()) {
        s_.Limite = r.limite;
        s_.Consumo = r.consumo;
    }
    if (!r.limite.isZero()) {
        coda_.aggiungi(QStringLiteral(" Ultima chiamata a ") + a.numero);
        // The bound keeps the duration well inside one day, where QTime would wrap: 32767 seconds
        // shows as 09:06:07. Outside it only this line is left out.
        if (a.secondi >= 0 && a.secondi <= 32767) {
            coda_.aggiungi(QStringLiteral(" Ultimo addebito ") + a.costo.toCurrencyText() +
                           QLatin1Char(' ') +
                           QTime(0, 0).addSecs(a.secondi).toString(QStringLiteral("HH:mm:ss")));
        }
        coda_.aggiungi(QStringLiteral(" Traffico Residuo ") + TrafficoResiduo().toCurrencyText());
        coda_.AllineaListaCoda();
        TitoloLimiti();
    }
}

// Call it on the thread this object lives in, since sendPostedEvents delivers only to receivers of
// the current thread.
void Saldo::scaricaInSospeso(int attesaMs) {
    scrittore_.scarica(attesaMs);
    // The budget lines of what was written follow here, not on a later turn.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void Saldo::TitoloLimiti() {
    coda_.setTitolo(QStringLiteral("Limiti Traffico Telefonico"));
}

void Saldo::AvvisaResiduo(Currency tr) {
    // A residual of exactly zero cannot be told from "not given", so it is worked out again from
    // the file.
    if (tr.isZero())
        tr = TrafficoResiduo();
    coda_.mostra();
    coda_.svuota();
    coda_.aggiungi(QStringLiteral(" Dati al ") +
                   s_.clock->now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    coda_.aggiungi(QStringLiteral(" Traffico Residuo ") + tr.toCurrencyText());
}
