#pragma once

#include <QString>

// The small list window as the call budget and the inactivity lock write to it: a title and
// lines, shown on request. The operator tools' list (ListaCoda) is one.
class RigheAvviso {
public:
    virtual ~RigheAvviso() = default;
    virtual void setTitolo(const QString& t) = 0;
    virtual void aggiungi(const QString& riga) = 0;
    virtual void svuota() = 0;
    // Selects the last line, scrolling the list to it.
    virtual void AllineaListaCoda() = 0;
    virtual void mostra() = 0;
};
