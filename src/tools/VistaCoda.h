#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class AppState;
class ListaCoda;

// The queue and parked-calls view: every refresh reads the state files that the PBX server
// writes on its share (the operator's queue, the parking lot) and shows them in the list
// window in a compact form.
class VistaCoda {
public:
    // Bytes read of each state file, so a refresh costs the same however large the file.
    static constexpr qint64 kByteMassimi = 256 * 1024;
    // The parked-calls heading is cut to this many characters: its number and channel
    // columns.
    static constexpr qsizetype kLarghezzaParcheggio = 30;

    VistaCoda(AppState& stato, ListaCoda& lista);

    // The share root of a spool path: the text up to and including its fourth "\"; empty
    // when the path has fewer.
    static QString radiceCondivisione(const QString& spool);
    // Derives PathShareServer from the main window's spool path while it is unknown; true
    // when it is known (the queue view can start).
    bool preparaPathShareServer();
    // The root of the PBX server's share, ending with "\" (a design path).
    QString PathShareServer;

    // The state files as design paths; the queue file is empty when the queue number could
    // name anything but one file.
    QString fileCoda() const;
    QString fileParcheggio() const;

    // One refresh of the view.
    void Lavora();
    // Shows the members form of a queue text; false when the text is too short to show and the
    // list was not touched.
    bool DumpMembri(const QString& c);
    // A caller or parked-call line without technology prefixes and channel suffix.
    static QString Accorcia(QString riga);
    // A parked call's number and channel: its line up to the end of the channel column.
    static QString rigaParcheggio(const QString& riga);

private:
    // The whole text of a state file (its first kByteMassimi bytes), split at LF; nothing when
    // it cannot be read.
    std::optional<QStringList> leggiRighe(const QString& file) const;

    AppState& s_;
    ListaCoda& lista_;
    QString codaRifiutata_;
};
