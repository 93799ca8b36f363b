#include "shell/DebugLog.h"

#include "shell/Cp1252.h"

#include <QFile>
#include <QRegularExpression>

QString DebugLog::mascheraSegreti(const QString& text) {
    static const QRegularExpression headerLine(
        QStringLiteral("^([ \\t]*(?:Secret|Password|Passwd|Pwd)[ \\t]*:[ \\t]*)[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression connField(
        QStringLiteral("(\\b(?:Password|Pwd)[ \\t]*=[ "
                       "\\t]*)(?:\"[^\"]*\"|'[^']*'|\\{(?:[^}]|\\}\\})*\\}|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(headerLine, QStringLiteral("\\1****"));
    out.replace(connField, QStringLiteral("\\1****"));
    return out;
}

void DebugLog::Debugga(const QString& cosa) {
    if (LivelloDebug < 2 || path_.isEmpty())
        return;
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(Cp1252::encode(mascheraSegreti(cosa)) + "\r\n");
}

void DebugLog::AzzeraFileLog() {
    if (LivelloDebug < 2 || path_.isEmpty())
        return;
    QFile f(path_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.close();
}
