#pragma once

#include "phonewindow/CaricatoreSkin.h"
#include "phonewindow/FinestraSkin.h"
#include "phonewindow/PuntatoreTasti.h"

#include <QHash>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

class StatoTelefono;
class DialoghiUtente;
class QKeyEvent;
class QLabel;
class TastoSkin;

// The skinned phone window: a borderless window that takes its whole look from a skin (the
// background, the keys and their pictures, the displays and labels, the window's shape), shows
// the keys' pictures as the pointer moves over them, lets the operator drag the window by its
// background and, while a layout is edited, move the last clicked key by right-dragging.
class Frm_Solo_Telefono : public QWidget {
    Q_OBJECT
public:
    explicit Frm_Solo_Telefono(StatoTelefono& stato, DialoghiUtente* dialoghi = nullptr,
                               QWidget* parent = nullptr);

    FinestraSkin& skin() { return skin_; }
    CaricatoreSkin& caricatore() { return caricatore_; }
    PuntatoreTasti& puntatore() { return puntatore_; }
    void setCollegamentiPuntatore(CollegamentiPuntatore c);

    // Loads a skin (at the window's start-up, from the skins menu, by the reload words) and shows
    // it; `Aggiorna` as CaricatoreSkin::CaricaSkin.
    void CaricaSkin(const QString& CartellaSkin, bool& Aggiorna);
    // Saves the window's layout into the loaded skin.ini.
    bool SalvaSkin();
    // Shows what the skin data hold now: every control, or only the keys that changed.
    void sincronizza();
    void aggiornaTasti();

    // Caption of an extra label (label 0 also becomes the tray icon's tooltip).
    void setTestoEtichetta(std::int32_t n, const QString& testo);
    QString testoEtichetta(std::int32_t n) const;
    // Caption of a design label by name ("dispNum", "dispMex"); nothing when the window has
    // none.
    void setTestoControllo(const QString& nome, const QString& testo);
    QString testoControllo(const QString& nome) const;

    // The keys the window sees before its controls: the handler answers true when it took the
    // key. Without a handler the keys go to the controls.
    std::function<bool(QKeyEvent*)> gestoreTasti;

    TastoSkin* tasto(std::int32_t i) const;
    QWidget* widgetDi(const ControlloSkin& c) const;
    QWidget* PicSkin() const;

signals:
    // A key clicked, by its index.
    void imgTasti_Click(std::int32_t Index);
    void progressoSkin(const QString& testo);
    void tracciaSkin(const QString& testo);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* crea(const ControlloSkin& c);
    void applica(QWidget* w, const ControlloSkin& c);
    void tastoPremuto(std::int32_t i, Qt::MouseButton b);
    void tastoMosso(std::int32_t i, Qt::MouseButtons b);
    void tastoRilasciato(std::int32_t i, Qt::MouseButton b, bool dentro);

    StatoTelefono& s_;
    DialoghiUtente* dialoghi_;
    FinestraSkin skin_;
    CaricatoreSkin caricatore_;
    PuntatoreTasti puntatore_;
    QLabel* picSkin_ = nullptr;
    QHash<QString, QWidget*> widget_;
    QPoint trascina_;
    bool trascinando_ = false;
};
