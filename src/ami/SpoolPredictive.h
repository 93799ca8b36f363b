#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>

class AppState;

// Predictive dialling through Asterisk call files: the call file written into the PBX's
// outgoing spool folder, the one-second watch on this operator's pending files with their
// attempt count, and the withdrawal of the pending file.
//
// A call file's name and contents are built only from checked values: the own extension must
// be digits and the number dialable characters, so nothing from either can leave the spool
// folder or add a line to the file. The file is written under a hidden temporary name in the
// spool folder and renamed into place, so the PBX never reads half a file.
class SpoolPredictive : public QObject {
    Q_OBJECT
public:
    explicit SpoolPredictive(AppState& state, QObject* parent = nullptr);

    // Interval of the watch while it runs (1000 ms; tests shorten it).
    int intervalloMs = 1000;
    QTimer Timer1;

    // Path of the pending or selected call file; keeps its last value after the file is gone.
    QString FileChiamataCorrente;

    // Whether the tick may look at the spool: the main window is shown and its settings panel
    // hidden. Unset: always.
    std::function<bool()> finestraAttiva;
    // Saves the operator profile (the predictive switch is kept there).
    std::function<void()> SalvaProfilo;
    // Ends the process when the tick finds the program closing.
    std::function<void()> TerminaSeExe;

    // --- the call file ---
    struct FileChiamata {
        QString nome;           // "da_<ext>_a_<number>.txt"
        QByteArray testo;       // the nine lines, CR LF each
        QString numeroComposto; // the number as dialled (a leading 0 dropped on "00"/"03")
    };
    // The call file for `numero` from extension `interno` on AMI line `linea`; empty name when
    // either value is refused. `prefissoTrunk` is the channel prefix of external numbers.
    static FileChiamata componiFile(const QString& interno, const QString& numero,
                                    std::int32_t linea, const QString& prefissoTrunk);
    // Digits, "*", "#" and "+" only, and at least one digit.
    static bool numeroComponibile(const QString& numero);

    // Writes the call file for the dial field's number and starts the watch; true when the
    // file was written whole.
    bool CreaFilePerPredictive();

    // --- reading a call file ---
    struct Analisi {
        bool letto = false;
        std::int32_t linea = 0;
        std::int32_t maxRetries = 0;
        bool tentativo = false; // a "StartRetry:" line was found
        std::int32_t tentativi = 0;
        QString testo; // "Tentativo n/m"
    };
    // Reads a call file's text: lines end at CR or CR LF, a bare LF does not end a line.
    static Analisi analizzaTesto(const QByteArray& testo);
    // Reads one call file and shows its attempt count.
    void AnalizzaFile(const QString& file);

    // --- the watch ---
    // The spool folder on this machine ("" when none is set).
    QString cartellaSpool() const;
    // This operator's pending call files, by name.
    QStringList fileInCoda() const;
    void SettaFileListCodaOutGoing();
    void Timer1_Timer();
    void chkPredictive_Click(bool checked);
    void FileListCodaOutgoing_Click(const QString& nomeFile);
    // Deletes the pending call file when it still exists (the PBX has not taken it): the call
    // is withdrawn. True when a file was deleted.
    bool RitiraFileCorrente();

signals:
    // The status label (lblstato).
    void testoStato(const QString& testo);
    // This operator's pending call files as the spool folder holds them now (the file list).
    void fileInCodaLetti(const QStringList& file);
    // The state label of line `linea` (lblStatoLINEA).
    void etichettaLinea(std::int32_t linea, const QString& testo);
    // The hang-up button.
    void hangupAbilitato(bool abilitato);
    void settaToolTip();
    // A line for the main trace (Mess).
    void mess(const QString& riga);

private:
    // Writes the call file at `percorso` so that the PBX never reads it half written.
    static bool scriviFileChiamata(const QString& cartella, const FileChiamata& f,
                                   const QString& percorso);
    QString etichetta(std::int32_t linea) const;
    void impostaEtichetta(std::int32_t linea, const QString& testo);
    QString pattern() const;

    AppState& state_;
    // What the line state labels show, as this watch last set them or was told.
    QString etichette_[3];

public:
    // The line state labels as other parts set them (the watch reads "tentativo" from them).
    void etichettaImpostata(std::int32_t linea, const QString& testo);
};
