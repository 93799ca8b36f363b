#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

class AggiornamentoDifferito;

// A trace list of the main window: plain lines, at most `limite`, whatever has been traced
// before. Lines are taken at once but shown at most once a frame (see AggiornamentoDifferito), as
// one insertion; a hidden list shows them only when it is shown again. Every row has the same
// height, so adding a line never lays out the rows already there, and following the last line
// scrolls without selecting.
class ListaTraccia : public QListView {
    Q_OBJECT
public:
    // When the list is emptied for being full.
    enum class Svuota {
        DopoAggiunta, // a line that takes the list over the limit empties it
        PrimaAggiunta // a list already over the limit is emptied before the next line
    };

    ListaTraccia(int limite, Svuota regola, QWidget* parent = nullptr);

    void addItem(const QString& riga);
    void clear();
    // Lines held, shown or not yet.
    int count() const { return static_cast<int>(righe_.size()); }
    QString riga(int i) const { return righe_.value(i); }
    // Lines as shown in the view (the rest waits for the next turn or for the list to be shown).
    int righeMostrate() const;
    // The next update scrolls to the last line.
    void seguiUltima();

private:
    class Modello;

    void programma();
    void applica();

    Modello* modello_;
    QStringList righe_;
    int limite_;
    Svuota regola_;
    bool svuotata_ = false;
    bool seguire_ = false;
    AggiornamentoDifferito* aggiornamento_ = nullptr;
};
