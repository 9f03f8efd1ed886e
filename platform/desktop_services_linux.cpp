#ifndef _WIN32

#include "platform/desktop_services_linux.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/base/diagnostics.h"
#include "platform/cue_sounds.h"
#include "platform/desktop_web_address.h"

namespace sonavel {

namespace {

pa_sample_format_t PulseFormat(TSampleFormat format) {
    switch (format) {
    case sfU8:
        return PA_SAMPLE_U8;
    case sfS16:
        return PA_SAMPLE_S16LE;
    case sfS24:
        return PA_SAMPLE_S24LE;
    case sfS32:
        return PA_SAMPLE_S32LE;
    case sfF32:
        return PA_SAMPLE_FLOAT32LE;
    case sfALaw:
        return PA_SAMPLE_ALAW;
    case sfULaw:
        return PA_SAMPLE_ULAW;
    }
    return PA_SAMPLE_S16LE;
}

} // namespace

namespace {

enum TPlayResult { prPlayed, prNoServer, prFailed };

struct TPlayback {
    TPcmSound Sound;
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    TPlayResult Result = prFailed;
    std::string Error;
};

// Runs on a worker thread that owns its share of the playback: a server that stops answering
// (a stopped process holds every client) must not freeze the window for good.
void PlayOnServer(const std::shared_ptr<TPlayback>& playback) {
    const TPcmSound& sound = playback->Sound;
    pa_sample_spec spec{};
    spec.format = PulseFormat(sound.Format);
    spec.rate = static_cast<uint32_t>(sound.Rate);
    spec.channels = static_cast<uint8_t>(sound.Channels);
    int error = 0;
    TPlayResult result = prPlayed;
    // A connection per sound: it takes a few milliseconds and works even if the server started
    // after the program did.
    pa_simple* stream = pa_simple_new(nullptr, "Sonavel", PA_STREAM_PLAYBACK, nullptr, "cue", &spec, nullptr,
                                      nullptr, &error);
    if (!stream) {
        result = prNoServer;
    } else {
        bool ok =
            sound.Data.empty() || pa_simple_write(stream, sound.Data.data(), sound.Data.size(), &error) >= 0;
        // Drain returns once the server has played the last sample: the sound is heard to its end.
        if (ok) ok = pa_simple_drain(stream, &error) >= 0;
        if (!ok) result = prFailed;
        pa_simple_free(stream);
    }
    std::lock_guard guard(playback->Lock);
    playback->Result = result;
    playback->Error = result == prPlayed ? "" : pa_strerror(error);
    playback->Finished = true;
    playback->Done.notify_all();
}

} // namespace

bool PlayToEnd(const TPcmSound& sound) {
    auto playback = std::make_shared<TPlayback>();
    playback->Sound = sound;
    std::thread(PlayOnServer, playback).detach();
    // The caller waits for the whole sound; a server that has not finished it well after its
    // length is taken as gone, and the worker is left to end whenever the server answers.
    const auto patience = std::chrono::milliseconds(static_cast<long>(sound.Seconds() * 1000) + 3000);
    std::unique_lock lock(playback->Lock);
    if (!playback->Done.wait_for(lock, patience, [&] { return playback->Finished; })) {
        ReportOnce("sound-stuck", "the sound server does not answer; sounds are skipped while it does not");
        return false;
    }
    if (playback->Result == prNoServer)
        ReportOnce("sound-server", "no sound server (" + playback->Error + "); sounds are not played");
    else if (playback->Result == prFailed)
        ReportOnce("sound-write", "sound playback failed: " + playback->Error);
    return playback->Result == prPlayed;
}

} // namespace sonavel

void TLinuxDesktopServices::PlayCueSound(const std::string& path) {
    std::optional<sonavel::TPcmSound> sound = sonavel::ReadWavFile(path);
    // As on Windows, a sound that cannot be played is replaced by the short default alert.
    sonavel::PlayToEnd(sound ? *sound : sonavel::DefaultAlertSound());
}

void TLinuxDesktopServices::OpenWebPage(const std::string& url) {
    // Only web and mail addresses: nothing that could open a file or start a program.
    if (!sonavel::IsWebAddress(url)) return;
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (address.isValid()) QDesktopServices::openUrl(address);
}

void TLinuxDesktopServices::ShowInfoBox(TWindowHandle owner, const std::string& text,
                                        const std::string& caption) {
    // Line ends are CR LF as the text is held; the box breaks lines at LF alone.
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), shown, QMessageBox::Ok,
                    static_cast<QWidget*>(owner));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

std::string TLinuxDesktopServices::ProgramFolder() {
    std::error_code error;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || exe.empty()) return "./";
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string TLinuxDesktopServices::WindowsFolder() {
    std::string folder = ProgramFolder();
    if (folder.size() > 1) folder.pop_back();
    return folder;
}

#endif
