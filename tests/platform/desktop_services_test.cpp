/*
 * Checks the Linux desktop services against the real system: cue sounds through a PulseAudio
 * server, folders derived from the running executable, and a message box in a live QApplication.
 * The sound tests work by elapsed time, since blocking until the sound ends is the behaviour under
 * test. Two of them point PULSE_SERVER at a dead or silent socket and put the old value back
 * afterwards, because the environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <pulse/simple.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/cue_sounds.h"
#include "platform/desktop_services_linux.h"

namespace {

using namespace std::chrono;

QApplication& App() {
    // QApplication keeps references to argc and argv for its whole life, so they are static. An
    // application that already exists is reused, as Qt allows one at a time.
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    return *static_cast<QApplication*>(QApplication::instance());
}

bool SoundServerRunning() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    // Opens a real playback stream and frees it at once; the null server name means the default
    // one, which follows PULSE_SERVER.
    pa_simple* s = pa_simple_new(nullptr, "probe", PA_STREAM_PLAYBACK, nullptr, "probe", &spec, nullptr,
                                 nullptr, nullptr);
    if (s) pa_simple_free(s);
    return s != nullptr;
}

double SecondsToPlay(const std::string& path) {
    TLinuxDesktopServices services;
    auto start = steady_clock::now();
    services.PlayCueSound(path);
    return duration<double>(steady_clock::now() - start).count();
}

std::string TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is handed out.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

// The call returns only after the server has played the sound: never sooner than its length.
TEST(DesktopServices, CueSoundReturnsOnlyAfterItHasPlayed) {
    if (!SoundServerRunning()) GTEST_SKIP() << "no sound server";
    sonavel::TPcmSound half = sonavel::ClosingChime();
    // The size is in bytes: 44100 of them last 0.5 s at 88200 bytes a second, cutting the longer
    // chime short.
    half.Data.resize(44100); // 0.5 s
    EXPECT_GE(SecondsToPlay(TempFile("half.wav", sonavel::EncodeWav(half))), 0.49);
    // A missing file and a file that is no WAV both play the 0.2 s alert instead.
    EXPECT_GE(SecondsToPlay("/nonexistent/click.wav"), 0.19);
    EXPECT_GE(SecondsToPlay(TempFile("bad.wav", {'R', 'I', 'F', 'F', 1, 2, 3})), 0.19);
}

TEST(DesktopServices, NoSoundServerReturnsAtOnce) {
    const char* old = std::getenv("PULSE_SERVER");
    // Copied because setenv may invalidate the pointer from getenv; afterwards `old` only tells
    // whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/sonavel-no-server", 1);
    sonavel::TPcmSound chime = sonavel::ClosingChime();
    EXPECT_FALSE(sonavel::PlayToEnd(chime));
    EXPECT_LT(SecondsToPlay("/nonexistent/click.wav"), 0.15); // not the alert's length
    if (old)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

// A server that takes the connection and then never answers (as a stopped one does) holds the
// window only for a while, not for good.
TEST(DesktopServices, AServerThatNeverAnswersDoesNotFreezeTheCaller) {
    const std::string socketPath = testing::TempDir() + "silent-server";
    // A socket file left by an earlier run would make bind fail.
    std::filesystem::remove(socketPath);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without accept being called, so the client
    // connects and then waits for a reply that never comes.
    ASSERT_EQ(listen(listener, 8), 0);
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old ? old : "";
    setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
    auto start = steady_clock::now();
    EXPECT_FALSE(sonavel::PlayToEnd(sonavel::ClickSound()));
    const double waited = duration<double>(steady_clock::now() - start).count();
    EXPECT_GE(waited, 3.0); // the sound's length and then some, as a slow server may need
    EXPECT_LT(waited, 30.0);
    if (old)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    close(listener);
}

TEST(DesktopServices, FoldersComeFromTheExecutablesPath) {
    TLinuxDesktopServices services;
    const std::string exe = std::filesystem::canonical("/proc/self/exe").string();
    const std::string program = services.ProgramFolder();
    // The folder keeps its final slash: "/a/b/test" gives "/a/b/". WindowsFolder is the same
    // folder without it.
    EXPECT_EQ(program, exe.substr(0, exe.rfind('/') + 1));
    EXPECT_EQ(services.WindowsFolder() + "/", program);
}

TEST(DesktopServices, InfoBoxIsModalWithTheTextCaptionAndInformationIcon) {
    App();
    QWidget owner;
    owner.show();
    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    int buttons = 0;
    bool modal = false;
    // Set up before ShowInfoBox, which blocks: the timer fires in the box's own event loop, reads
    // what is shown, then clicks OK so that the call can return.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        buttons = int(box->buttons().size());
        modal = box->isModal() && box->parentWidget() == &owner;
        box->button(QMessageBox::Ok)->click();
    });
    TLinuxDesktopServices services;
    services.ShowInfoBox(&owner, "第一行\r\n\r\nthird\r\n", "关于软件");
    EXPECT_EQ(seenTitle, QString("关于软件"));
    // CR LF pairs become single line feeds, while the blank line and the final break stay.
    EXPECT_EQ(seenText, QString("第一行\n\nthird\n"));
    EXPECT_EQ(seenIcon, QMessageBox::Information);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(modal);
}

} // namespace
