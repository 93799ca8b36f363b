#pragma once

#include "phone/RigheAvviso.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What the small list window shows: a title and a list of lines. The queue view, the
// recordings list and the call budget write it; Frm_Coda renders it.
class ListaCoda : public QObject, public RigheAvviso {
    Q_OBJECT
public:
    // Lines kept: a further line drops the oldest, however long the program runs.
    static constexpr qsizetype kRigheMassime = 1000;

    using QObject::QObject;

    const QString& titolo() const { return titolo_; }
    const QStringList& righe() const { return righe_; }
    bool visibile() const { return visibile_; }

    void setTitolo(const QString& t) override;
    void aggiungi(const QString& riga) override;
    void svuota() override;
    // Selects the last line, scrolling the list to it.
    void AllineaListaCoda() override;
    void mostra() override;
    void chiudi();

signals:
    void cambiata();
    void allineaRichiesto();
    void visibilitaCambiata(bool visibile);

private:
    QString titolo_;
    QStringList righe_;
    bool visibile_ = false;
};
