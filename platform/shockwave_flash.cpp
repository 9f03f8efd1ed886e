// The player widget swf1 over the engine: loads a movie by path, advances it at its frame rate
// from a monotonic clock, draws it with the QPainter back end (ShowAll, antialiased, smoothed
// bitmaps) and passes the pointer and keys on.
#include "platform/shockwave_flash.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <stdexcept>

#include "engine/audio/sound_system.h"
#include "engine/player/player.h"
#include "engine/player/sound_hosts.h"
#include "platform/audio_output.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_device_fonts.h"
#include "platform/gui/qt_image_decoder.h"
#include "platform/gui/qt_text_clipboard.h"
#include "platform/movie_url_opener.h"

namespace {

const QString kCannotOpen = QStringLiteral("无法打开课件：");

// Flash key codes for the keys Qt names differently (letters and digits are their ASCII codes).
uint32_t FlashKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return uint32_t(112 + (qtKey - Qt::Key_F1));
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return uint32_t(qtKey);
    return 0;
}

} // namespace

struct TShockwaveFlash::TImpl {
    // Sound outlives the player, whose movies' sound hosts use it.
    TPulseAudioOutput Audio;
    sonavel::audio::TSoundSystem Sound{&Audio};
    sonavel::platform::TQtImageDecoder Decoder;
    sonavel::platform::TQtDeviceFonts Fonts;
    sonavel::platform::TQtTextClipboard Clipboard;
    sonavel::platform::TMovieUrlOpener Urls;
    sonavel::platform::TQPainterBackend Backend;
    std::unique_ptr<sonavel::player::TPlayer> Player;
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 LastNs = 0;
    QString Path;
    QString Message; // shown instead of a movie
    bool Menu = true;
};

TShockwaveFlash::TShockwaveFlash(QWidget* parent) : QWidget(parent), FImpl(std::make_unique<TImpl>()) {
    sonavel::player::TPlayerServices services;
    services.Images = &FImpl->Decoder;
    services.Fonts = &FImpl->Fonts;
    services.Clipboard = &FImpl->Clipboard;
    services.Urls = &FImpl->Urls;
    services.MakeSoundHost = sonavel::player::MixerSoundHostFactory(FImpl->Sound);
    services.MakeOffscreenBackend = [] { return std::make_unique<sonavel::platform::TQPainterBackend>(); };
    FImpl->Player = std::make_unique<sonavel::player::TPlayer>(std::move(services));
    FImpl->Timer.setSingleShot(true);
    FImpl->Timer.setTimerType(Qt::PreciseTimer);
    connect(&FImpl->Timer, &QTimer::timeout, this, [this] { OnTimer(); });
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TShockwaveFlash::~TShockwaveFlash() {
    FImpl->Timer.stop();
    FImpl->Player.reset();
}

void TShockwaveFlash::Menu(bool value) {
    // The player offers no context menu of its own either way; the value is kept for completeness.
    FImpl->Menu = value;
}

void TShockwaveFlash::Rewind() {
    FImpl->Player->Rewind();
    update();
}

void TShockwaveFlash::Movie(const std::u16string& path) {
    FImpl->Timer.stop();
    FImpl->Path = QString::fromStdU16String(path);
    FImpl->Message.clear();
    // Read through Qt so that any path the desktop can name opens, on every platform.
    QFile file(FImpl->Path);
    bool readable = file.open(QIODevice::ReadOnly) && file.size() <= qint64(sonavel::player::kMaxMovieFileBytes);
    QByteArray bytes = readable ? file.readAll() : QByteArray();
    QByteArray local = FImpl->Path.toUtf8();
    auto loaded = readable ? FImpl->Player->Load(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                                          size_t(bytes.size())),
                                                 std::string(local.constData(), size_t(local.size())))
                           : sonavel::TResult<void>(sonavel::IoError("cannot read the file"));
    if (!loaded) {
        FImpl->Player->Unload();
        // A missing, unreadable or broken file is the lesson's problem, not the program's: say so
        // in the player's area and go on.
        FImpl->Message = kCannotOpen + FImpl->Path;
        update();
        return;
    }
    // A loaded movie plays from its first frame, as the control does.
    FImpl->Player->AdvanceFrame();
    StartClock();
    update();
}

void TShockwaveFlash::Play() {
    FImpl->Player->Play();
    if (FImpl->Player->Loaded() && !FImpl->Timer.isActive()) StartClock();
}

void TShockwaveFlash::StartClock() {
    FImpl->Clock.start();
    FImpl->LastNs = 0;
    ScheduleNext();
}

void TShockwaveFlash::ScheduleNext() {
    double ms = FImpl->Player->MsUntilNextFrame();
    FImpl->Timer.start(std::max(1, int(std::ceil(ms))));
}

void TShockwaveFlash::OnTimer() {
    if (!FImpl->Player->Loaded()) return;
    qint64 now = FImpl->Clock.nsecsElapsed();
    double elapsedMs = double(now - FImpl->LastNs) / 1e6;
    FImpl->LastNs = now;
    // Elapsed time is measured, not assumed: the player keeps the remainder, so no drift builds up.
    if (FImpl->Player->Tick(elapsedMs) > 0) update();
    if (!FImpl->Player->Loaded()) return;
    ScheduleNext();
}

void TShockwaveFlash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!FImpl->Message.isEmpty() || !FImpl->Player->Loaded()) {
        painter.fillRect(rect(), Qt::white);
        if (!FImpl->Message.isEmpty()) {
            painter.setPen(Qt::black);
            painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, FImpl->Message);
        }
        return;
    }
    qreal ratio = devicePixelRatioF();
    int w = std::max(1, int(std::lround(width() * ratio)));
    int h = std::max(1, int(std::lround(height() * ratio)));
    sonavel::render::TFrameOptions options; // quality High: antialiased, smoothed bitmaps
    options.Antialias = true;
    options.SmoothBitmaps = true;
    FImpl->Player->Render(FImpl->Backend, w, h, sonavel::movie::TScaleMode::smShowAll, options);
    QImage frame = FImpl->Backend.Frame();
    frame.setDevicePixelRatio(ratio);
    painter.drawImage(QPoint(0, 0), frame);
}

void TShockwaveFlash::mouseMoveEvent(QMouseEvent* event) {
    qreal r = devicePixelRatioF();
    FImpl->Player->MouseMove(event->position().x() * r, event->position().y() * r);
    update();
}

void TShockwaveFlash::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    qreal r = devicePixelRatioF();
    FImpl->Player->MouseDown(event->position().x() * r, event->position().y() * r);
    update();
}

void TShockwaveFlash::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    qreal r = devicePixelRatioF();
    FImpl->Player->MouseUp(event->position().x() * r, event->position().y() * r);
    update();
}

void TShockwaveFlash::keyPressEvent(QKeyEvent* event) {
    uint32_t code = FlashKeyCode(event->key());
    uint32_t ch = event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    if (!code && !ch) return QWidget::keyPressEvent(event);
    FImpl->Player->KeyDown(code, ch);
    update();
}

void TShockwaveFlash::keyReleaseEvent(QKeyEvent* event) {
    uint32_t code = FlashKeyCode(event->key());
    uint32_t ch = event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    if (!code && !ch) return QWidget::keyReleaseEvent(event);
    FImpl->Player->KeyUp(code, ch);
    update();
}

QString TShockwaveFlash::MessageText() const { return FImpl->Message; }
bool TShockwaveFlash::MovieLoaded() const { return FImpl->Player->Loaded(); }
sonavel::player::TPlayer& TShockwaveFlash::Player() { return *FImpl->Player; }
