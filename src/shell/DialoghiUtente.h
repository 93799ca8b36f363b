#pragma once

#include <QString>

#include <optional>

// Message boxes and input boxes as the logic asks for them, so that it runs without a display
// in tests. The program's implementation shows the real boxes (DialoghiQt).
class DialoghiUtente {
public:
    virtual ~DialoghiUtente() = default;
    // A message box with an OK button; an empty title is the program's title.
    virtual void msgBox(const QString& testo, const QString& titolo = QString()) = 0;
    // An input box; nothing when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt,
                                            const QString& titolo = QString(),
                                            const QString& predefinito = QString()) = 0;
};

class QWidget;

class DialoghiQt : public DialoghiUtente {
public:
    explicit DialoghiQt(QWidget* parent = nullptr) : parent_(parent) {}
    void msgBox(const QString& testo, const QString& titolo = QString()) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& titolo = QString(),
                                    const QString& predefinito = QString()) override;

private:
    QWidget* parent_;
};
