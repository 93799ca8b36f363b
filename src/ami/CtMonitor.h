#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class AppState;

// The operator's own row in the shared table CT_Monitor, keyed by the station's extension (the
// id of the main window's own-extension tile). AggiornaDB writes the row after every status
// notice: inserted when the extension has none, otherwise updated in place; every value is a
// bound parameter.
class CtMonitor {
public:
    explicit CtMonitor(AppState& state);

    void AggiornaDB(std::int32_t LineState);

    // The values written for a line-state code.
    static QString statoLinea(std::int32_t code);
    static QString statoACD(std::int32_t code);

    // Shows a message on the softphone's extra label (MessPhone with NumLabelAggiuntive).
    std::function<void(const QString&)> MessPhone;

    // Set once OraLogin has been written in this run.
    bool OraLoginScritta = false;

private:
    AppState& state_;
};
