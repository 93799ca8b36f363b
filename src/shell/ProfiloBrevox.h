#pragma once

#include <QString>

#include <functional>

class AppState;
class ProtezioneSegreto;

// The manager-mode operator profile, Brevox.ini in the program folder: thirteen values, one
// per line, ended by CR LF, in Windows-1252:
//   1 AMI server, 2 AMI port (" 5038 "), 3 manager user, 4 manager secret (protected form),
//   5 own channel, 6 caller id, 7 context, 8 spool folder, 9 mini view (" 0 "/" 1 "),
//   10 predictive dialling (" 0 "/" 1 "), 11 always on top ("True"/"False"),
//   12 visible on activity ("True"/"False"), 13 queue number.
// Read once at start-up into the shared state; written back whole at every change.
class ProfiloBrevox {
public:
    ProfiloBrevox(AppState& state, ProtezioneSegreto& protezione);

    // True only when the file exists and its first twelve values were read and converted.
    // A missing file checks "always on top" and unchecks "visible on activity". A secret read
    // in clear is written back protected at once.
    bool LeggiProfilo();
    // Writes the file anew (through a temporary file, so a failed write leaves the old one);
    // nothing while the profile is being read. False when the file could not be written.
    bool SalvaProfilo();

    QString FileProfilo;
    bool CaricamentoProfilo = false;

    // Applies the always-on-top setting after reading (the main window's GestPrimoPiano).
    std::function<void()> GestPrimoPiano;

private:
    AppState& state_;
    ProtezioneSegreto& protezione_;
    // A protected secret this user's key cannot open (key file missing or another user's):
    // written back unchanged until a new secret is typed, so it is never lost.
    QString segretoIlleggibile_;
};
