#pragma once

#include "shell/DialoghiUtente.h"

#include <QList>
#include <QPointer>

class QMessageBox;
class QWidget;

// The program's message and input boxes.
class DialoghiQt : public DialoghiUtente {
public:
    // Notice boxes open at once; a further one closes the oldest.
    static constexpr int kAvvisiAperti = 5;

    // The boxes open over their window, inside the screen (PosizioneDialoghi).
    explicit DialoghiQt(QWidget* parent = nullptr);
    void msgBox(const QString& testo, const QString& titolo = QString()) override;
    void avviso(const QString& testo, const QString& titolo = QString()) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& titolo = QString(),
                                    const QString& predefinito = QString()) override;

private:
    QWidget* parent_;
    QList<QPointer<QMessageBox>> avvisi_;
};
