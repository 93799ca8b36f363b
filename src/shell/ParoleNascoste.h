#pragma once

#include <QList>
#include <QString>

class PathMapper;

// The hidden words typed into the main window's dial field and the phone's number display. The
// ones that open protected windows are settings of the site file (section [ParoleNascoste]);
// the others are fixed.
class ParoleNascoste {
public:
    enum class Azione { Config, Inbo, Versioni, Limiti, NoSaldivox, ApriProfilo, Debug };

    QString config = QStringLiteral("407381");
    QString limiti = QStringLiteral("saldivox");
    QString versioni = QStringLiteral("tosmovespi");
    // The phone's number display: the command-link window with the list of the display's words.
    QString aiuto = QStringLiteral("vitatosmo");

    // The words from the site settings file; a missing or empty key keeps its default.
    static ParoleNascoste carica(const QString& fileSito);

    // The actions of the whole text of the field, compared case-sensitively, in order.
    QList<Azione> azioni(const QString& testo) const;
};
