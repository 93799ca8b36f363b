#pragma once

#include <QList>
#include <QString>

#include <memory>

class AppState;
class ConfermeOperatore;
class Pq71Uscita;

// What the operator directory shows.
class VistaElenco {
public:
    virtual ~VistaElenco() = default;
    // A text on the phone: -1 the message line, 0 and up the skin's extra labels.
    virtual void MessPhone(const QString& cosa, int label) = 0;
    virtual int NumLabelAggiuntive() const = 0;
    // The phone's message line.
    virtual void dispMex(const QString& testo) = 0;
    // The whole table, in the command-link window's log box (emptied first, fixed-pitch font).
    virtual void MostraElenco(const QString& elenco) = 0;
    // A message box (OK only), not modal.
    virtual void Avviso(const QString& testo) = 0;
};

// The operator directory over the shared table CT_Monitor: name search, the recipient list of
// the message and park panel, and the words "list" (the whole table), "slogga" (log an
// extension off) and "canc" (delete an extension's row). The two words that change the table
// for every station are granted only by the site setting and only after the operator confirms;
// each change is traced with the operator and station that made it.
class ElencoOperatori {
public:
    // Rows read by one search or listing at most.
    static constexpr int kRigheMassime = 1500;

    ElencoOperatori(AppState& stato, Pq71Uscita& traccia, ConfermeOperatore* conferme,
                    VistaElenco* vista);

    VistaElenco* vista;

    // A recipient counts as an extension when its numeric value is over 99 and under 3099.
    static bool TestInterno(const QString& destinatario);
    // A recipient is looked up when its value is 0, it is not "*" and it has 4 characters.
    static bool TestRicerca(const QString& destinatario);

    // Interprets `Cosa`: "list...", "slogga<ext>", "canc<ext>", otherwise a name search ("+"
    // first: logged-in operators only). Returns the search result (see the README), or empty.
    QString CercaOperatore(const QString& Cosa);

    // The recipient list: the logged-in operators by name, each as the name in 14 columns,
    // "|" and the extension, with the extension as a number. Nothing when the database is not
    // there (the caller keeps its list).
    struct Voce {
        QString testo;
        int interno = 0;
    };
    bool InterniDisponibili(QList<Voce>& voci);

private:
    bool apri();
    void elenco();
    void cambia(const QString& parola, const QString& interno);
    void eseguiCambio(const QString& parola, const QString& interno);
    QString cerca(const QString& testo);

    AppState& s_;
    Pq71Uscita& traccia_;
    ConfermeOperatore* conferme_;
    bool confermaAperta_ = false;
    // Dropped with the directory: an answer that comes later finds it gone.
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
