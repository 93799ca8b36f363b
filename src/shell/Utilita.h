#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

class Clock;

// Small text, number and date helpers shared by several windows.

// Every NUL becomes a blank, then surrounding blanks go; the text is cleaned in place and returned.
QString TogliNull(QString& text);
// The first `width` characters of `text`, padded with blanks on the right to exactly `width`.
QString RiempiSpazi(const QString& text, std::int32_t width);
// True on the fixed test day, 27 November 2007.
bool DataDiProva(const Clock& clock);
