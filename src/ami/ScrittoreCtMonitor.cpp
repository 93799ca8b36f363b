/*
 * Hands each monitor row to the database worker with one closure that writes it and another that
 * turns the outcome into a signal.
 */
#include "ami/ScrittoreCtMonitor.h"

ScrittoreCtMonitor::ScrittoreCtMonitor(LavoratoreDb& lavoratore, QObject* parent)
    : QObject(parent), lavoratore_(&lavoratore) {}

ScrittoreCtMonitor::~ScrittoreCtMonitor() = default;

void ScrittoreCtMonitor::accoda(const RigaMonitor& riga) {
    const std::int32_t codice = riga.codice;
    lavoratore_->scrivi(
        QStringLiteral("CT_Monitor %1 %2").arg(riga.interno).arg(codice),
        [r = riga, scritta = oraLoginScritta_](ContestoDb& ctx) {
            RigaMonitor riga = r;
            // The shared flag is read when the write runs, not when the row is queued, so only an
            // earlier successful write drops the login time.
            if (*scritta)
                riga.oraLogin.clear();
            if (!CtMonitor::scrivi(ctx, riga))
                return false;
            if (!riga.oraLogin.isEmpty())
                *scritta = true;
            return true;
        },
        this,
        [this, codice](bool ok) {
            if (ok)
                emit scritta(codice);
            else
                emit errore(QStringLiteral("riga CT_Monitor %1 non scritta").arg(codice));
        },
        true);
}
