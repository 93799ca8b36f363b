#pragma once

#include <QString>

#include <utility>

// The manager link's debug log, debug.log in the program folder: at trace level 2 or more
// every text handed to Debugga is appended unchanged followed by CR LF, in Windows-1252.
// Secrets never reach the file: the value of a "Secret:" or "Password:" line, and the password
// of a connection string, are masked before writing.
class DebugLog {
public:
    explicit DebugLog(QString path = QString()) : path_(std::move(path)) {}

    void setPath(const QString& path) { path_ = path; }
    const QString& path() const { return path_; }

    int LivelloDebug = 1;

    void Debugga(const QString& cosa);
    void AzzeraFileLog();

    static QString mascheraSegreti(const QString& text);

private:
    QString path_;
};
