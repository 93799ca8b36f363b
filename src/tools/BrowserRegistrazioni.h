#pragma once

#include "tools/ImpostazioniRegistrazioni.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class ConfermeOperatore;
class DialoghiUtente;
class ListaCoda;

// The recordings in the list window: opening the list, playing a recording, and giving one of
// the own recordings a name that says which call it belongs to, by renaming it in the
// recordings folder or copying it under the new name to the copy folder.
//
// Nothing here waits: the file-name dialog and the questions answer through callbacks, and
// the program goes on meanwhile.
class BrowserRegistrazioni : public QObject {
    Q_OBJECT
public:
    // What the browser uses of the windows and of the system.
    struct Collegamenti {
        // Error texts (boxes that do not wait).
        DialoghiUtente* dialoghi = nullptr;
        // The question before a file is replaced.
        ConfermeOperatore* conferme = nullptr;
        // Shows the file-name dialog with `proposta`; `risposta` receives the confirmed name,
        // or nothing when the dialog was closed without confirming.
        std::function<void(const QString& proposta,
                           std::function<void(std::optional<QString>)> risposta)>
            chiediNome;
        // Has the system's player open a file; false when it could not.
        std::function<bool(const QString& percorso)> apri;
        // The description of the current call's case.
        std::function<QString()> DescrizionePratica;
    };

    BrowserRegistrazioni(AppState& stato, ListaCoda& lista, Collegamenti c,
                         QObject* parent = nullptr);

    Collegamenti& collegamenti() { return c_; }
    // The settings in use: read again each time the list opens.
    ImpostazioniRegistrazioni imp;

    // Opens the list window on the own recordings of the recordings folder, or on the copies.
    void LeggiDirMonitor(bool copie);

    // A right press on the list, and the "riproduci" button: plays the recording `nome` of the
    // listed folder.
    void Riproduci(const QString& nome);
    // A double click on the list, and the "rinomina" button: proposes a name for the own
    // recording `old`, asks for it and renames or copies the recording; in the copies list it
    // plays the recording instead.
    void LstCoda_DblClick(const QString& old);

    // The file-name dialog is open.
    bool AttesaNomeFile() const { return attesaNomeFile_; }

    // The proposed new name of the recording `old` of the recordings folder.
    QString NomeFile(const QString& old);
    // The date and time stamp of the proposals: yyyymmdd_hhmmss.
    QString timbro() const;
    static QString timbro(const QDateTime& t);
    // A confirmed name with ".wav" added when it names no audio format.
    static QString completaNome(const QString& nuovo);
    // One file name of an audio format: no folder separators, no "..", no control characters,
    // ending in .wav, .mp3 or .gsm.
    static bool nomeValido(const QString& nome);
    // The local path of the recording `nome` of the listed folder when it may be played: a
    // regular audio file lying in that folder itself.
    std::optional<QString> percorsoRiproducibile(const QString& nome) const;

    // The outcome of renaming or copying a recording.
    enum class Esito {
        Fatto,
        Invariato, // nothing to do: the same name, or the copy would be the recording itself
        Esiste,    // the new name is taken: replacing it needs the operator's word
        Errore,    // what failed is in `errore`
    };
    // Renames (no copy folder) or copies the recording `old` of the recordings folder to
    // `nuovo` (a valid name); `sostituisci` lets it replace an existing file. A copy is written
    // beside its final name, compared with the recording, and only then put in place; the
    // recording is removed (when the settings say so) only after that.
    Esito applica(const QString& old, const QString& nuovo, bool sostituisci, QString* errore);

private:
    void rinomina(const QString& old, const QString& nuovo, bool sostituisci);
    void avviso(const QString& testo);
    qint64 fattore(qint64& f, qint64 predefinito);

    AppState& s_;
    ListaCoda& lista_;
    Collegamenti c_;
    bool attesaNomeFile_ = false;
};
