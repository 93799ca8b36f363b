#pragma once

#include "shell/ParoleNascoste.h"

#include <QList>
#include <QString>
#include <QStringList>

// What decides whether the number display's text is refused as a hand-typed external number.
struct ContestoDisplay {
    // The current call was asked for by PQ71.
    bool ChiamoDaPq = false;
    bool ChiamataManualeNonPermessa = false;
    bool ChiamataManualeAutorizzata = false;
    // The operator typed the text: the words act only then, never on a text the program put
    // there (a caller's number, a dial request).
    bool digitato = false;
};

// The words that act when the phone's number display holds exactly one of them (compared whole
// and case-sensitively, whoever set the text), and the block of hand-typed external numbers.
// The codes that open protected windows come from the site settings.
class ParoleDisplay {
public:
    enum class Azione {
        ChiSono,          // "whoi": tell PQ71 who the operator is
        Test,             // "test", "inbo": the main window's test notice
        SalvaSkin,        // "salvaskin": save the layout into the skin in use
        RicaricaSkin,     // "*999#": load the configured skin again
        FinestraMotore,   // engine window code: the IAX2 control's window below the phone
        Versioni,         // versions window code
        PubblicaVersione, // "versione": publish this version to every station
        AiutoComandi,     // help code: the display's words in the command-link window
        Limiti,           // "saldivox" (its setting): the budget-limits editor
        NonPossibile,     // an external number typed by hand where that is not allowed
    };

    explicit ParoleDisplay(ParoleNascoste codici = {}) : codici_(std::move(codici)) {}

    const ParoleNascoste& codici() const { return codici_; }

    // The actions of the display's text, in the order they run: the words when the operator
    // typed it, the block of external numbers whoever set it.
    QList<Azione> azioni(const QString& testo, const ContestoDisplay& c) const;

    // A change of the display that is one keystroke: a character added at the end, the last
    // one taken away, or a placeholder text (or nothing) replaced by the character typed.
    static bool battuta(const QString& prima, const QString& dopo);
    // The texts the program shows in the display until the first key replaces them.
    static bool segnaposto(const QString& testo);

    // The text that refuses a number; the call key does not dial it.
    static QString nonPossibile() { return QStringLiteral("non possibile"); }
    // The text whose double click reloads the skin.
    static QString parolaRicarica() { return QStringLiteral("*999#"); }

    // The lines of the help word for the command-link trace, with the codes as set. The code of
    // the help word itself is not among them, and none of them is written to the debug log.
    QStringList righeAiuto() const;

    // The number a dropped control calls: its extension (`id`) when that is a number, else its
    // tag; empty when neither is a number.
    static QString numeroTrascinato(const QString& id, const QString& tag);

private:
    QList<Azione> parole(const QString& testo) const;

    ParoleNascoste codici_;
};
