#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The manager link's debug log, debug.log in the program folder: at trace level 2 or more
// every text handed to Debugga is appended unchanged followed by CR LF, in Windows-1252.
// Secrets never reach the file: the value of a "Secret:" or "Password:" line, the password of a
// connection string, and wherever it stands, every secret the program knows at that moment.
class DebugLog {
public:
    explicit DebugLog(QString path = QString()) : path_(std::move(path)) {}

    void setPath(const QString& path) { path_ = path; }
    const QString& path() const { return path_; }

    int LivelloDebug = 1;

    // The secrets in use (manager secret, database password), asked for at each write so a
    // changed secret is masked from then on.
    std::function<QStringList()> segretiNoti;

    void Debugga(const QString& cosa);
    void AzzeraFileLog();

    // The masking by form: "Secret:"/"Password:" lines, and Password=/Pwd= entries of a
    // connection string. A quoted value of another entry is passed over whole, so a "Pwd=" in
    // it is no entry; a password value whose quoting is doubtful is masked to the end of its
    // line.
    static QString mascheraSegreti(const QString& text);
    // The form masking, then every occurrence of each of `segreti` (empty ones and those of
    // fewer than kSegretoMinimo characters are left to the form masking alone).
    static QString mascheraSegreti(const QString& text, const QStringList& segreti);
    // The values of the Password=/Pwd= entries of a connection string.
    static QStringList passwordDi(const QString& connstring);

    // A secret shorter than this is not looked for in running text: it would hide every
    // occurrence of a few common characters.
    static constexpr qsizetype kSegretoMinimo = 3;

private:
    QString path_;
};
