#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The agenda's speed-dial keys: their definitions in section SpeedButtons of pref_locali.ini
// (key "Speed" and the key's index), the site-wide definitions of the main settings file that
// seed them, and the rules of the key labels.
//
// A definition is "number,tooltip,label,true" with any further fields ignored; "----,,,false"
// is a cleared key. A key whose number has the numeric value 0 dials nothing.
class TastiRapidi {
public:
    static constexpr int kMassimoTasti = 100;
    static constexpr int kTastiPredefiniti = 12;
    static constexpr int kTastiPerRiga = 6;
    static inline const QString kTastoCancellato = QStringLiteral("----,,,false");

    struct Campi {
        QString numero;
        QString tip;
        QString etichetta;
    };

    TastiRapidi(QString pathPrefLocali, QString pathIni);

    // Number of keys: NumeroSpeedButtons of the main settings file; 0 or missing gives 12,
    // more than 100 gives 100.
    static int numeroTasti(const QString& pathIni);
    int NumeroTasti() const { return n_; }

    // Definitions of every key: the local one; else the site-wide one of the main settings
    // file, which is then copied into the local file; else the default built on PrimoInterno.
    void carica();
    // The local definitions only (after the editor wrote one).
    void rilegge();
    const QString& definizione(int indice) const;

    // The default of key i: "n,Int n,Int n,true," with n = i + primoInterno.
    static QString predefinito(int indice, int primoInterno);
    // What the editor writes for a saved key.
    static QString definizioneSalvata(const QString& numero, const QString& contatto,
                                      const QString& etichetta);
    // What "Genera tasti dall'attuale" writes for a key numbered n.
    static QString definizioneNumerata(qint64 n);
    // The fields of a definition; nothing when it has fewer than four.
    static std::optional<Campi> campi(const QString& definizione);

    // Writes one key's definition to pref_locali.ini.
    bool scrivi(int indice, const QString& definizione) const;
    // Numbers the keys after `indice` on from `numero` + 1, up to the last key.
    void numeraDa(int indice, qint64 numero) const;

    // The first key, in index order, among `numeri` (the keys' number captions) whose numeric
    // value is `interno`; -1 when none.
    static int TrovaPosizioneInterno(qint64 interno, const QStringList& numeri);
    // A monitor name as the key's name label shows it: trimmed, lower case, blanks removed,
    // at most 13 characters. `compatto` tells whether the trimmed name is longer than 10.
    static QString nomeEtichetta(const QString& nome, bool* compatto = nullptr);

private:
    QString pathPrefLocali_;
    QString pathIni_;
    int n_ = kTastiPredefiniti;
    std::array<QString, kMassimoTasti> tabella_;
};
