#pragma once

#include "phone/RigheAvviso.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What the small list window shows: a title and a list of lines. The queue view, the
// recordings list and the call budget write it; Frm_Coda renders it.
class ListaCoda : public QObject, public RigheAvviso {
    Q_OBJECT
public:
    // Lines kept: a further line drops the oldest, however long the program runs.
    static constexpr qsizetype kRigheMassime = 1000;

    // Where the window goes under the phone window (SettaPosizioneForm): its own top-left
    // corner and, when the phone has to move up to stand on it, the phone's new top.
    struct Posizione {
        QPoint coda;
        std::optional<int> topTelefono;
    };
    // `telefono` is the phone window's frame, `coda` the size of this window's frame, and
    // `schermo` the screen's area: both windows stay whole on it. Near the screen's bottom the
    // phone moves up to stand on the window, when `spostaTelefono` lets it; where the two do not
    // fit one above the other the window goes beside the phone, its bottom level with the
    // phone's, at the right or at the left, clear of the windows `altri` where it can be (and
    // the phone, when it may move, moves up as far as it stands whole on the screen).
    static Posizione SettaPosizioneForm(const QRect& telefono, const QSize& coda,
                                        const QRect& schermo, const QList<QRect>& altri = {},
                                        bool spostaTelefono = true);

    using QObject::QObject;

    const QString& titolo() const { return titolo_; }
    const QString& suggerimento() const { return suggerimento_; }
    const QStringList& righe() const { return righe_; }
    bool visibile() const { return visibile_; }

    void setTitolo(const QString& t) override;
    // The title's tooltip.
    void setSuggerimento(const QString& t);
    void aggiungi(const QString& riga) override;
    // Empties the list; the list filled anew no longer shows recordings.
    void svuota() override;
    // Selects the last line, scrolling the list to it.
    void AllineaListaCoda() override;
    void mostra() override;
    // Closing leaves the recordings mode.
    void chiudi();

    // The recordings mode: the lines are file names in `DirectoryUsata` (a local folder); the
    // rename button works only for the own recordings, not for the copies.
    bool FunzioneMonitor() const { return funzioneMonitor_; }
    const QString& DirectoryUsata() const { return directoryUsata_; }
    bool rinominaAbilitata() const { return rinomina_; }
    // Enters the recordings mode (after the list has been emptied).
    void impostaRegistrazioni(const QString& cartella, bool rinomina);
    void lasciaRegistrazioni();

signals:
    void cambiata();
    void allineaRichiesto();
    void visibilitaCambiata(bool visibile);
    void modoCambiato();

private:
    QString titolo_;
    QString suggerimento_;
    QStringList righe_;
    bool visibile_ = false;
    bool funzioneMonitor_ = false;
    QString directoryUsata_;
    bool rinomina_ = false;
};
