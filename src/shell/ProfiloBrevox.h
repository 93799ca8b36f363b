#pragma once

#include "shell/AppState.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class ProtezioneSegreto;

// The manager-mode operator profile, Brevox.ini in the program folder: thirteen values, one
// per line, ended by CR LF, in Windows-1252:
//   1 AMI server, 2 AMI port (" 5038 "), 3 manager user, 4 manager secret (protected form),
//   5 own channel, 6 caller id, 7 context, 8 spool folder, 9 mini view (" 0 "/" 1 "),
//   10 predictive dialling (" 0 "/" 1 "), 11 always on top ("True"/"False"),
//   12 visible on activity ("True"/"False"), 13 queue number.
// Read once at start-up into the shared state; written back whole at every change. The lines
// the settings panel edits (1 to 4 and 6 to 8) are written with the value in force only when
// the profile or the operator gave it; a value in force from the main settings file, the site
// or a design default leaves the profile's own line as it was (empty when it had none).
// A line whose value is the one read from it is written back as it stood, byte for byte
// (its blanks, quotes and spelling of the switches kept); a file of twelve lines stays so
// while there is no queue number to add.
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
    // The text line `r` is written with (the secret in clear, the port as digits or empty).
    QString valoreDaScrivere(PannelloManager::RigaProfilo r) const;

    AppState& state_;
    ProtezioneSegreto& protezione_;
    // A protected secret this user's key cannot open (key file missing or another user's):
    // written back unchanged until a new secret is typed, so it is never lost.
    QString segretoIlleggibile_;
    // The profile's own values of the panel's lines, as read (the secret in clear).
    std::array<QString, PannelloManager::NumRighe> propri_;

    static constexpr std::size_t kRighe = 13;
    // Whether the file was there when read (or has been written since).
    bool esiste_ = false;
    // Each value as read (nothing past the file's end) and the line it had to itself.
    std::array<std::optional<QString>, kRighe> valoriLetti_;
    std::array<std::optional<QString>, kRighe> righeLette_;
};
