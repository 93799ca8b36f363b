#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reader of the plain profile files (Brevox.ini, profilo.ini): values read one after another
// as items of comma-separated text. Blanks before a value are skipped; a value ends at a comma
// or at the end of the line (trailing blanks dropped); a value that begins with a double quote
// runs to the closing quote and is returned without the quotes. Files are Windows-1252.
class CampiSequenziali {
public:
    explicit CampiSequenziali(const QByteArray& contenuto);

    // The next value; nothing at the end of the file.
    std::optional<QString> prossimo();
    // The text of the line the last value was read from (of its lines, for a quoted value that
    // holds a line break), without the line end, when the value had it to itself: it began
    // the line and no comma followed it. Nothing otherwise.
    const std::optional<QString>& rigaDelValore() const { return riga_; }

    // A value written so that prossimo() gives it back unchanged where the format allows: wrapped
    // in double quotes when it holds a comma or a line break, begins with a quote or has blanks
    // at either end.
    // A double quote inside such a value cannot be stored and is dropped.
    static QString scrivibile(const QString& valore);

private:
    QString testo_;
    qsizetype pos_ = 0;
    std::optional<QString> riga_;
};
