#pragma once

#include <QHash>
#include <QString>

// Maps the Windows locations the program was designed around onto this machine:
// - the program folder is $BREVOXTEL_HOME, else ~/.local/share/brevoxtel;
// - a drive letter X: is $BREVOXTEL_DRIVE_X, else <program folder>/drives/x;
// - a UNC path \\server\share\rest is <$BREVOXTEL_UNC, else <program
// folder>/unc>/server/share/rest;
// - a relative path lies in the program folder.
// Backslashes become slashes, and each component below the mapped root is matched without
// regard to case against what exists, since the same file is spelt several ways.
class PathMapper {
public:
    struct Roots {
        QString programFolder;
        QHash<QChar, QString> drives; // upper-case letter -> folder
        QString uncRoot;
    };

    PathMapper() = default;
    explicit PathMapper(Roots roots);
    // Roots from the process environment (the variables named above).
    static PathMapper fromEnvironment();

    const QString& programFolder() const { return roots_.programFolder; }
    QString driveRoot(QChar letter) const;
    const QString& uncRoot() const { return roots_.uncRoot; }

    // A design path (drive, UNC, relative or already local) as a local path.
    QString map(const QString& windowsPath) const;
    // A file in the program folder.
    QString programFile(const QString& name) const { return map(name); }

    // Joins `rest` (slash-separated) below `root`, matching each component without regard
    // to case against the entries that exist.
    static QString resolveBelow(const QString& root, const QString& rest);

private:
    Roots roots_;
};
