/*
 * Builds the fixed-size main window and connects its controls to the lessons. A menu panel stands
 * at the left, the player beside it and a bar below; a click on a radio button or unit image runs
 * a handler that asks the lesson switcher to open a lesson. The switcher is made in the last step
 * of construction, once the controls it may need exist, so the handlers test for it first. An
 * application-wide hook takes right-button presses before any control sees them, and closing the
 * window plays a sound.
 */
#include "window/frmyb.h"

#include <cstring>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>

#include "course/course_paths.h"
#include "platform/shockwave_flash.h"
#include "window/about_text.h"
#include "window/application_events.h"
#include "window/handler_guard.h"
#include "window/menu_controls.h"
#include "window/menu_pictures.h"
#include "window/window_fonts.h"

namespace sonavel {

namespace {

// Pixels relative to the parent widget, so the menu places below count from the corner of Panel1.
struct TPlace {
    int Left, Top, Width, Height;
};

// The radio buttons rb1-rb5 and the images im1-im13, markers i1-i13.
constexpr TPlace RadioPlaces[5] = {
    {10, 16, 119, 17}, {10, 48, 113, 17}, {10, 80, 113, 17}, {10, 184, 113, 25}, {10, 252, 113, 17}};
// The gaps in the tops leave room for the group buttons: units 1-4 lie between rb3 and rb4, units
// 5 and 6 between rb4 and rb5, and units 7-13 below rb5. MouseUpHandler relies on the same
// grouping.
constexpr TPlace ImagePlaces[13] = {
    {30, 101, 90, 18}, {30, 122, 90, 18}, {29, 144, 90, 18}, {29, 165, 90, 18}, {29, 209, 90, 18},
    {29, 230, 90, 18}, {29, 273, 90, 17}, {29, 293, 90, 18}, {29, 314, 90, 18}, {29, 335, 90, 18},
    {29, 356, 90, 18}, {29, 377, 90, 18}, {29, 398, 90, 18}};
// Each marker sits one pixel lower than its image: im1 is at 101 and i1 at 102. Move both
// together.
constexpr int MarkerTops[13] = {102, 123, 145, 166, 210, 231, 274, 294, 315, 336, 357, 378, 399};

// The group buttons' captions; rb1 and rb2 carry their rule lesson's own caption.
const char* const GroupCaptions[3] = {"单元音", "双元音", "辅音"};

void Place(QWidget* widget, const TPlace& p) {
    widget->setGeometry(p.Left, p.Top, p.Width, p.Height);
}

QWidget* MakePanel(QWidget* parent, const char* name, const TPlace& place) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    Place(panel, place);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, MenuYellow);
    panel->setPalette(palette);
    // Without this a child widget does not paint its own Window colour and the parent's background
    // shows through.
    panel->setAutoFillBackground(true);
    return panel;
}

// Sets two palette roles because Qt draws label text with WindowText and button text with
// ButtonText, and this serves both kinds of control.
void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The result is in the system's local 8-bit encoding, so the bytes of a Chinese text depend on the
// machine's settings and need not be UTF-8.
std::string Narrow(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

} // namespace

// One object fills both fields, once as the widget to place and once as the player to command. The
// parent widget owns it, so nobody else may delete it.
TPlayerControl MakeShockwaveFlash(QWidget* parent) {
    auto* flash = new TShockwaveFlash(parent);
    return {flash, flash};
}

// The player comes from a factory, so the window knows it only as a widget and a player interface.
// CustomizeWindowHint limits the title bar to the parts named after it, which leaves out the
// maximize button.
Tfrmyb::Tfrmyb(TDesktopServices& services, const TPlayerFactory& makePlayer)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      FServices(services), FCatalog(TLessonCatalog::Instance()) {
    InstallFontSubstitutions();
    setObjectName("frmyb");
    setWindowTitle("Sonavel V6010");
    setWindowIcon(ProgramIcon());
    // The children tile this area exactly: 137 + 535 = 672 across and 443 + 23 = 466 down. A
    // change to one size has to be carried into the others.
    setFixedSize(672, 466);
    setFont(PixelFont("Arial", 12));

    FPanel1 = MakePanel(this, "Panel1", {0, 0, 137, 443});
    const TPlayerControl player = makePlayer(this);
    FSwf1 = player.Widget;
    FPlayer = player.Player;
    FSwf1->setObjectName("swf1");
    FSwf1->setGeometry(137, 0, 535, 443);
    // The tab order set in BuildMenu ends at the player, and Qt skips a widget without TabFocus. A
    // player that already accepts it keeps its own policy.
    if (!(FSwf1->focusPolicy() & Qt::TabFocus)) FSwf1->setFocusPolicy(Qt::StrongFocus);
    FMemo1 = new QPlainTextEdit(this);
    FMemo1->setObjectName("Memo1");
    FMemo1->setGeometry(176, 128, 329, 217);
    FMemo1->hide();
    QStringList lines;
    for (const std::string& line : AboutLines())
        lines << QString::fromStdString(line);
    // Joined without a closing line break, so that splitting at the breaks in Label2Click yields
    // the same lines and no extra empty one.
    FMemo1->setPlainText(lines.join('\n'));
    FPanel2 = MakePanel(this, "Panel2", {0, 443, 672, 23});
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName("PopupMenu1");
    FApplicationEvents1 = new TApplicationEvents(this);
    FApplicationEvents1->setObjectName("ApplicationEvents1");
    FApplicationEvents1->OnMessage = [this](QObject* receiver, QEvent* event, bool& handled) {
        ApplicationEvents1Message(receiver, event, handled);
    };

    // BuildMenu needs Panel1 and the player, which closes its tab order; BuildBottomBar needs
    // Panel2. Both therefore come after those are made.
    BuildMenu();
    BuildBottomBar();
    CentreOnScreen();
    // Last, because the switcher is given this window and the player and opens a lesson at once.
    // If the start fails before the switcher is stored, menu clicks do nothing.
    RunHandler([this] { FormCreate(); });
}

Tfrmyb::~Tfrmyb() {
    // The hook goes first, so no event reaches a half-destroyed window.
    delete FApplicationEvents1;
}

void Tfrmyb::BuildMenu() {
    for (int i = 0; i < 5; ++i) {
        const std::string caption = i < 2 ? FCatalog.RuleLesson(i + 1).Caption : GroupCaptions[i - 2];
        auto* button = new TMenuRadioButton(QString::fromStdString(caption), FPanel1);
        button->setObjectName(QString("rb%1").arg(i + 1));
        Place(button, RadioPlaces[i]);
        button->setFont(PixelFont("Arial", 12));
        SetTextColor(button, Qt::black);
        // Relies on mcRb1 to mcRb5 being consecutive. The handler is looked up once and kept in
        // the lambda as a member pointer.
        const THandler handler = MouseUpHandler(static_cast<TMenuControl>(mcRb1 + i));
        button->OnMouseUp = [this, handler] { (this->*handler)(); };
        FRadioButtons[static_cast<size_t>(i)] = button;
    }
    for (int unit = 1; unit <= 13; ++unit) {
        const TPlace& place = ImagePlaces[unit - 1];
        // The picture is requested in the size of its place, so only the position is set
        // afterwards.
        auto* image =
            new TImageControl(UnitPicture(FCatalog.Unit(unit), {place.Width, place.Height}), FPanel1);
        image->setObjectName(QString("im%1").arg(unit));
        image->move(place.Left, place.Top);
        image->setCursor(Qt::PointingHandCursor);
        const THandler handler = MouseUpHandler(UnitImage(unit));
        image->OnMouseUp = [this, handler] { (this->*handler)(); };
        FImages[static_cast<size_t>(unit - 1)] = image;

        auto* marker = new TImageControl(MarkerPicture(), FPanel1);
        marker->setObjectName(QString("i%1").arg(unit));
        marker->move(11, MarkerTops[unit - 1]);
        // Markers start hidden; SetMarkerVisible is what shows them.
        marker->hide();
        FMarkers[static_cast<size_t>(unit - 1)] = marker;
    }
    FLabel2 = new TLabelControl(QString::fromUtf8("关于"), FPanel1);
    FLabel2->setObjectName("Label2");
    FLabel2->setGeometry(90, 426, 32, 16);
    FLabel2->setFont(PixelFont("Arial", 13, false, true));
    SetTextColor(FLabel2, Qt::red);
    FLabel2->OnClick = [this] { Label2Click(); };
    FLabel2->OnMouseMove = [this] { Label2MouseMove(); };
    FLabel2->OnMouseLeave = [this] { Label2MouseLeave(); };

    // Tab order: rb1-rb5 inside the menu, then the player.
    for (int i = 0; i + 1 < 5; ++i)
        setTabOrder(FRadioButtons[size_t(i)], FRadioButtons[size_t(i) + 1]);
    setTabOrder(FRadioButtons[4], FSwf1);
}

void Tfrmyb::BuildBottomBar() {
    FLabel3 = new TLabelControl(QString::fromUtf8("学英语好帮手-(Verbalto)"), FPanel2);
    FLabel3->setObjectName("Label3");
    FLabel3->setGeometry(158, 5, 267, 15);
    FLabel3->setFont(PixelFont(QString::fromUtf8("宋体"), 14, true));
    SetTextColor(FLabel3, Qt::blue);
    FLabel3->setAutoFillBackground(false);
    FLabel3->OnMouseEnter = [this] { Label3MouseEnter(); };
    FLabel3->OnMouseLeave = [this] { Label3MouseLeave(); };
    FLabel3->OnMouseUp = [this] { Label3MouseUp(); };
}

// The table is indexed by the control's number: five radio buttons, then thirteen images, and its
// order must match TMenuControl. The group buttons rb3, rb4 and rb5 share the handler of the first
// unit in their group, so rb4 opens unit 5 just as im5 does.
Tfrmyb::THandler Tfrmyb::MouseUpHandler(TMenuControl control) {
    static const THandler handlers[MenuControlCount] = {
        &Tfrmyb::rb1MouseUp,  &Tfrmyb::rb2MouseUp,  &Tfrmyb::im1MouseUp,  &Tfrmyb::im5MouseUp,
        &Tfrmyb::im7MouseUp,  &Tfrmyb::im1MouseUp,  &Tfrmyb::im2MouseUp,  &Tfrmyb::im3MouseUp,
        &Tfrmyb::im4MouseUp,  &Tfrmyb::im5MouseUp,  &Tfrmyb::im6MouseUp,  &Tfrmyb::im7MouseUp,
        &Tfrmyb::im8MouseUp,  &Tfrmyb::im9MouseUp,  &Tfrmyb::im10MouseUp, &Tfrmyb::im11MouseUp,
        &Tfrmyb::im12MouseUp, &Tfrmyb::im13MouseUp,
    };
    return handlers[control];
}

// Accepts the radio buttons alone; a unit image passed here changes nothing.
void Tfrmyb::SetGroupChecked(TMenuControl button) {
    if (button >= mcRb1 && button <= mcRb5)
        FRadioButtons[static_cast<size_t>(button - mcRb1)]->setChecked(true);
}

// Units count from 1, the array from 0. A number outside 1-13 is ignored.
void Tfrmyb::SetMarkerVisible(int unit, bool visible) {
    if (unit >= 1 && unit <= 13) FMarkers[static_cast<size_t>(unit - 1)]->setVisible(visible);
}

void Tfrmyb::FormCreate() {
    std::string lessonFolder = MakeLessonFolder(FServices.WindowsFolder());
    std::string soundFolder = MakeSoundFolder(FServices.ProgramFolder());
    FSwitcher = std::make_unique<TLessonSwitcher>(FCatalog, *FPlayer, FServices, *this,
                                                  std::move(lessonFolder), std::move(soundFolder));
    // Called only after FSwitcher is set, so a handler that runs meanwhile finds it.
    FSwitcher->OpenStartLesson();
}

void Tfrmyb::FormCloseQuery(bool& canClose) {
    // The folder is the switcher's; without one (a failed start) the program folder stands in.
    const std::string soundFolder =
        FSwitcher ? FSwitcher->SoundFolder() : MakeSoundFolder(FServices.ProgramFolder());
    FServices.PlayCueSound(ClosingSoundPath(soundFolder));
    canClose = true;
}

// Runs for every event that reaches the hook, so it only ever sets handled to true and leaves it
// alone for the rest. A context menu asked for from the keyboard passes, as its reason is not
// Mouse.
void Tfrmyb::ApplicationEvents1Message(QObject* receiver, QEvent* event, bool& handled) {
    const QEvent::Type type = event->type();
    // The press is taken where it is addressed to a control, after Qt has noted which control is
    // under the button: the matching release is then delivered to that control as usual. A
    // window's press passes on to its widgets; only a native window of its own (one that hosts
    // no widgets) is answered at the window itself.
    if (receiver->isWindowType() && std::strcmp(receiver->metaObject()->className(), "QWidgetWindow") == 0)
        return;
    if (!receiver->isWidgetType() && !receiver->isWindowType()) return;
    // A second press inside the double-click time arrives as a double-click: a press all the same.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The menu has no items. An empty menu shows nothing and must take no mouse grab, or the
        // matching release (which opens a lesson over the menu) would never reach its control.
        if (!FPopupMenu1->isEmpty()) FPopupMenu1->popup(QCursor::pos());
        // Set even when the menu is empty: the press is used up either way and the control under
        // it never gets it.
        handled = true;
    }
    // The context menu Qt makes of a right press belongs to the press that was taken.
    if (type == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
        handled = true;
}

// Expects a unit number counted from 1, and does nothing while there is no switcher.
void Tfrmyb::OpenUnit(int unit) {
    if (FSwitcher) FSwitcher->OpenLesson(FCatalog.Unit(unit));
}

void Tfrmyb::rb1MouseUp() {
    if (FSwitcher) FSwitcher->OpenLesson(FCatalog.RuleLesson(1));
}
void Tfrmyb::rb2MouseUp() {
    if (FSwitcher) FSwitcher->OpenLesson(FCatalog.RuleLesson(2));
}
// Also serves rb3, as im5MouseUp serves rb4 and im7MouseUp serves rb5; a change here affects both
// controls.
void Tfrmyb::im1MouseUp() {
    OpenUnit(1);
}
void Tfrmyb::im2MouseUp() {
    OpenUnit(2);
}
void Tfrmyb::im3MouseUp() {
    OpenUnit(3);
}
void Tfrmyb::im4MouseUp() {
    OpenUnit(4);
}
void Tfrmyb::im5MouseUp() {
    OpenUnit(5);
}
void Tfrmyb::im6MouseUp() {
    OpenUnit(6);
}
void Tfrmyb::im7MouseUp() {
    OpenUnit(7);
}
void Tfrmyb::im8MouseUp() {
    OpenUnit(8);
}
void Tfrmyb::im9MouseUp() {
    OpenUnit(9);
}
void Tfrmyb::im10MouseUp() {
    OpenUnit(10);
}
void Tfrmyb::im11MouseUp() {
    OpenUnit(11);
}
void Tfrmyb::im12MouseUp() {
    OpenUnit(12);
}
void Tfrmyb::im13MouseUp() {
    OpenUnit(13);
}

void Tfrmyb::Label2Click() {
    // The memo's lines, each followed by CR LF.
    QString text;
    // toPlainText parts lines with a single line feed. Adding CR LF to each, the last included,
    // gives the same form as AboutText.
    for (const QString& line : FMemo1->toPlainText().split('\n'))
        text += line + "\r\n";
    FServices.ShowInfoBox(static_cast<QWidget*>(this), Narrow(text), Narrow(QString::fromUtf8("关于软件")));
}

// Runs on each move over the label; setting the same colour again does no harm.
void Tfrmyb::Label2MouseMove() {
    SetTextColor(FLabel2, Qt::blue);
}
void Tfrmyb::Label2MouseLeave() {
    SetTextColor(FLabel2, Qt::red);
}

// Only the last argument differs from the resting font, so the others must stay equal to those in
// BuildBottomBar or the label changes more than intended on hover.
void Tfrmyb::Label3MouseEnter() {
    FLabel3->setFont(PixelFont(QString::fromUtf8("宋体"), 14, true, true));
}
void Tfrmyb::Label3MouseLeave() {
    FLabel3->setFont(PixelFont(QString::fromUtf8("宋体"), 14, true, false));
}
void Tfrmyb::Label3MouseUp() {
    FServices.OpenWebPage(ProductPageUrl);
}

void Tfrmyb::closeEvent(QCloseEvent* event) {
    // Starts as true, so the window still closes if the handler ends before it sets the answer.
    bool canClose = true;
    RunHandler([&] { FormCloseQuery(canClose); });
    event->setAccepted(canClose);
}

void Tfrmyb::CentreOnScreen() {
    // Without a screen the window keeps its default position. The available area leaves out space
    // such as the taskbar: for 1920 by 1040 at the origin, the corner lands at 624, 287.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace sonavel
