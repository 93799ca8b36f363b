#pragma once

#include "crmlink/AvvisoStato.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <cstdint>
#include <functional>

class AppState;
class ContestoDb;
class QSqlQuery;
class ScrittoreCtMonitor;

// What one notice writes into the operator's CT_Monitor row.
struct RigaMonitor {
    QString interno;     // the station's extension: the row's key
    QString utente;      // ID_Agent
    QString descrizione; // Descrizione
    std::int32_t codice = 0;
    QString oraLogin; // "hh:mm:ss" to write into OraLogin, empty to leave it alone
};

// The operator's own row in the shared table CT_Monitor, keyed by the station's extension (the
// id of the main window's own-extension tile). AggiornaDB writes the row after every status
// notice: inserted when the extension has none, otherwise updated in place; every value is a
// bound parameter. With a separate writer (usaScrittore) the row is written on the writer's own
// thread and connection, so a slow or unreachable database never holds up the notices.
class CtMonitor : public RigaStatoOperatore {
public:
    explicit CtMonitor(AppState& state);

    void AggiornaDB(std::int32_t LineState);

    // The row after a status notice: on the writer's thread when there is one (and a database
    // is configured), else on the shared connection, opened first if need be.
    void scriviStato(std::int32_t codice) override;

    // From now on rows go to `scrittore` (which must outlive this object); nullptr: written
    // here, on the shared connection.
    void usaScrittore(ScrittoreCtMonitor* scrittore) { scrittore_ = scrittore; }
    bool scritturaSeparata() const { return scrittore_ != nullptr; }

    // The values written for a line-state code.
    static QString statoLinea(std::int32_t code);
    static QString statoACD(std::int32_t code);

    // Inserts or updates the row on `db`; false with `errore` set when a statement failed.
    static bool scrivi(QSqlDatabase db, const RigaMonitor& riga, QSqlError* errore);
    // The same on the database worker's connection, under its watch.
    static bool scrivi(ContestoDb& ctx, const RigaMonitor& riga);

    // Shows a message on the softphone's extra label (MessPhone with NumLabelAggiuntive).
    std::function<void(const QString&)> MessPhone;

    // Set once OraLogin has been written in this run.
    bool OraLoginScritta = false;

private:
    static bool scrivi(QSqlDatabase db, const RigaMonitor& riga, QSqlError* errore,
                       const std::function<bool(QSqlQuery&, const QString&)>& prepara,
                       const std::function<bool(QSqlQuery&)>& esegui);

    AppState& state_;
    ScrittoreCtMonitor* scrittore_ = nullptr;
};
