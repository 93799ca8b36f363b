#include "ui/ListaTraccia.h"

#include "ui/AggiornamentoDifferito.h"

// The rows the view knows: a prefix of the list's lines, grown or reset by the list at its
// update, never by a line on its own.
class ListaTraccia::Modello : public QAbstractListModel {
public:
    Modello(const QStringList& righe, QObject* parent)
        : QAbstractListModel(parent), righe_(righe) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : mostrate_;
    }
    QVariant data(const QModelIndex& i, int ruolo) const override {
        if (!i.isValid() || i.row() >= mostrate_ || i.row() >= righe_.size())
            return {};
        if (ruolo == Qt::DisplayRole || ruolo == Qt::ToolTipRole)
            return righe_.at(i.row());
        return {};
    }

    // Brings the view up to the lines held: one reset when the list was emptied meanwhile,
    // otherwise one insertion of the new lines.
    void aggiorna(bool svuotata) {
        const int tutte = static_cast<int>(righe_.size());
        if (svuotata || tutte < mostrate_) {
            beginResetModel();
            mostrate_ = tutte;
            endResetModel();
        } else if (tutte > mostrate_) {
            beginInsertRows(QModelIndex(), mostrate_, tutte - 1);
            mostrate_ = tutte;
            endInsertRows();
        }
    }
    int mostrate() const { return mostrate_; }

private:
    const QStringList& righe_;
    int mostrate_ = 0;
};

ListaTraccia::ListaTraccia(int limite, Svuota regola, QWidget* parent)
    : QListView(parent), modello_(new Modello(righe_, this)), limite_(limite), regola_(regola) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(modello_);
    righe_.reserve(limite_ + 1);
    aggiornamento_ = new AggiornamentoDifferito(this, [this] { applica(); });
}

void ListaTraccia::addItem(const QString& riga) {
    if (regola_ == Svuota::PrimaAggiunta && righe_.size() > limite_) {
        righe_.clear();
        svuotata_ = true;
    }
    righe_.append(riga);
    if (regola_ == Svuota::DopoAggiunta && righe_.size() > limite_) {
        righe_.clear();
        svuotata_ = true;
    }
    programma();
}

void ListaTraccia::clear() {
    righe_.clear();
    svuotata_ = true;
    programma();
}

int ListaTraccia::righeMostrate() const {
    return modello_->mostrate();
}

void ListaTraccia::seguiUltima() {
    seguire_ = true;
    programma();
}

void ListaTraccia::programma() {
    aggiornamento_->richiedi();
}

void ListaTraccia::applica() {
    modello_->aggiorna(svuotata_);
    svuotata_ = false;
    if (seguire_) {
        seguire_ = false;
        if (modello_->mostrate() > 0)
            scrollToBottom();
    }
}
