#include "ami/ScrittoreCtMonitor.h"

ScrittoreCtMonitor::ScrittoreCtMonitor(LavoratoreDb& lavoratore, QObject* parent)
    : QObject(parent), lavoratore_(&lavoratore) {}

ScrittoreCtMonitor::ScrittoreCtMonitor(std::function<QString()> connstring, PathMapper paths,
                                       QObject* parent)
    : QObject(parent), proprio_(std::make_unique<LavoratoreDb>(
                           [f = std::move(connstring)] {
                               return LavoratoreDb::Impostazioni{f ? f() : QString(), 5000};
                           },
                           std::move(paths))),
      lavoratore_(proprio_.get()) {}

// The own worker, when there is one, still writes the waiting rows (the logout) before it ends.
ScrittoreCtMonitor::~ScrittoreCtMonitor() = default;

void ScrittoreCtMonitor::accoda(const RigaMonitor& riga) {
    const std::int32_t codice = riga.codice;
    lavoratore_->scrivi(
        QStringLiteral("CT_Monitor %1 %2").arg(riga.interno).arg(codice),
        [r = riga, scritta = oraLoginScritta_](ContestoDb& ctx) {
            RigaMonitor riga = r;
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
