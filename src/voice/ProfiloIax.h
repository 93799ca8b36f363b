#pragma once

#include "phone/MotoreIax.h"

#include <QString>

class AppState;
class ProtezioneSegreto;

// The softphone's IAX profile as the profile form edits it: registration data, caller
// identity, codec, audio devices, queue data and dialling prefixes.
struct DatiProfiloIax {
    QString txt_userid;
    QString txt_password;
    QString txt_hostname;
    QString txt_myphone;
    QString txt_myname;
    QString ComboCodec;
    QString cmb_input_dev;
    QString cmb_output_dev;
    QString cmb_ring_dev;
    QString TxtCodaOutgoing;
    QString TxtCoda;
    QString TxtPrefisso;
    QString TxtPrefissoCellulari;

    // The account the engine registers and dials with.
    AccountIax account() const { return {txt_userid, txt_password, txt_hostname}; }
};

// profilo.ini in the program folder: fourteen values, one per line (each line one value,
// whatever it holds; see RigheProfilo), ended by CR LF, in Windows-1252, told apart only by
// their position:
//   1 user id, 2 password (protected form), 3 always empty, 4 server, 5 caller number,
//   6 caller name, 7 codec, 8 input, 9 output, 10 ring device, 11 outgoing folder, 12 queue,
//   13 landline prefix, 14 mobile prefix.
// The password is kept with the same key and marker as the manager secret of Brevox.ini; a
// password in clear is still read, and protected at the next save.
class ProfiloIax {
public:
    ProfiloIax(AppState& state, ProtezioneSegreto& protezione);

    // Reads the file into `campi` (an empty value leaves its field as it was) and the prefixes
    // into the shared state. True when the file was opened and its first ten values read.
    bool LeggiProfilo();
    // Writes `campi` whole (through a temporary file: a failed write leaves the old one) and
    // updates the prefixes. False, with `errore` set, when nothing was written.
    bool SalvaProfilo();

    // The host with its fourth part replaced by `ultima` ("155" primary, "157" backup) when it
    // is made of exactly four parts separated by "."; any other host unchanged.
    static QString hostAlternativo(const QString& host, const QString& ultima);

    // Where the file is; set to the program folder's profilo.ini when empty.
    QString PathProfilo;
    // The working copy of the profile.
    DatiProfiloIax campi;
    // Why the last save failed (never holds the password).
    QString errore;

private:
    void aggiornaPrefissi();

    AppState& state_;
    ProtezioneSegreto& protezione_;
    // A protected password this user's key cannot open: written back unchanged until a new
    // password is typed, so it is never lost.
    QString passwordIlleggibile_;
};
