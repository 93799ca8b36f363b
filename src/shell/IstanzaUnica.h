#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One instance of the program per user session: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the system's temporary folder). A lock left by a process that no
// longer runs is taken over.
class IstanzaUnica {
public:
    // `fileBlocco`: the lock file; percorsoPredefinito() when empty.
    explicit IstanzaUnica(QString fileBlocco = QString());
    static QString percorsoPredefinito();

    // True when this process now holds the lock; false when another running instance holds it.
    bool acquisisci();
    const QString& fileBlocco() const { return file_; }

    // The probe of a second instance: "SHOW:" (no line end) to the running instance's command
    // port on 127.0.0.1.
    static bool inviaShow(quint16 portaComandi);

private:
    QString file_;
    std::unique_ptr<QLockFile> blocco_;
};
