#pragma once

#include <QString>

#include <optional>

// Message boxes and input boxes as the logic asks for them, so that it runs without a display
// in tests. The program's implementation shows the real boxes (ui/DialoghiQt).
class DialoghiUtente {
public:
    virtual ~DialoghiUtente() = default;
    // A message box with an OK button; an empty title is the program's title. It waits for the
    // operator: only the start-up and the operator's own actions use it.
    virtual void msgBox(const QString& testo, const QString& titolo = QString()) = 0;
    // A message box that does not wait: the call returns at once and the box goes when the
    // operator closes it. Everything a datagram, a PBX event or a timer reports uses this one.
    virtual void avviso(const QString& testo, const QString& titolo = QString()) {
        msgBox(testo, titolo);
    }
    // An input box; nothing when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt,
                                            const QString& titolo = QString(),
                                            const QString& predefinito = QString()) = 0;
};
