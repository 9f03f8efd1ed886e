#pragma once
// The program's one window: the yellow lesson menu on the left, the movie player on the right, the
// bottom bar with the product link. It implements the view the lesson switcher drives.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "course/lesson_switcher.h"
#include "course/lesson_view.h"
#include "platform/desktop_services.h"
#include "platform/movie_player.h"

class QMenu;
class QPlainTextEdit;

namespace sonavel {

class TApplicationEvents;
class TImageControl;
class TLabelControl;
class TMenuRadioButton;

// The player control and the widget that shows it (the same object for TShockwaveFlash).
struct TPlayerControl {
    QWidget* Widget = nullptr;
    TMoviePlayer* Player = nullptr;
};
// Makes the player as a child of parent; the window takes ownership through Qt's parent.
using TPlayerFactory = std::function<TPlayerControl(QWidget* parent)>;
TPlayerControl MakeShockwaveFlash(QWidget* parent);

class Tfrmyb : public QWidget, public TLessonView {
public:
    // Builds every control, then runs FormCreate (an exception there is shown, and the window is
    // still made). services must outlive the window.
    explicit Tfrmyb(TDesktopServices& services, const TPlayerFactory& makePlayer = MakeShockwaveFlash);
    ~Tfrmyb() override;

    // TLessonView
    void SetGroupChecked(TMenuControl button) override;
    void SetMarkerVisible(int unit, bool visible) override;

    // The window's handlers, bound by name.
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void ApplicationEvents1Message(QObject* receiver, QEvent* event, bool& handled);
    void rb1MouseUp();
    void rb2MouseUp();
    void im1MouseUp();
    void im2MouseUp();
    void im3MouseUp();
    void im4MouseUp();
    void im5MouseUp();
    void im6MouseUp();
    void im7MouseUp();
    void im8MouseUp();
    void im9MouseUp();
    void im10MouseUp();
    void im11MouseUp();
    void im12MouseUp();
    void im13MouseUp();
    void Label2Click();
    void Label2MouseMove();
    void Label2MouseLeave();
    void Label3MouseEnter();
    void Label3MouseLeave();
    void Label3MouseUp();

    QWidget* swf1() const { return FSwf1; }
    TMoviePlayer& Player() const { return *FPlayer; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    // Which handler each menu control's release is bound to.
    using THandler = void (Tfrmyb::*)();
    static THandler MouseUpHandler(TMenuControl control);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void BuildBottomBar();
    void OpenUnit(int unit);
    void CentreOnScreen();

    TDesktopServices& FServices;
    const TLessonCatalog& FCatalog;
    std::unique_ptr<TLessonSwitcher> FSwitcher;
    QWidget* FPanel1 = nullptr;
    QWidget* FPanel2 = nullptr;
    QWidget* FSwf1 = nullptr;
    TMoviePlayer* FPlayer = nullptr;
    QPlainTextEdit* FMemo1 = nullptr;
    QMenu* FPopupMenu1 = nullptr;
    TApplicationEvents* FApplicationEvents1 = nullptr;
    std::array<TMenuRadioButton*, 5> FRadioButtons{};
    std::array<TImageControl*, 13> FImages{};
    std::array<TImageControl*, 13> FMarkers{};
    TLabelControl* FLabel2 = nullptr;
    TLabelControl* FLabel3 = nullptr;
};

} // namespace sonavel
