#pragma once
// A shown main window over a recording player and recording desktop services, in-process on the
// offscreen platform, with clicks sent to its native window so they pass the application hook.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "tests/course/recording_fakes.h"
#include "window/frmyb.h"
#include "window/sonavel_application.h"

namespace sonavel::fakes {

TSonavelApplication& TestApp();

// The player's widget: records the calls and every mouse press that reaches it.
class TRecordingPlayerWidget : public QWidget, public TRecordingPlayer {
public:
    TRecordingPlayerWidget(QWidget* parent, TCallLog& log)
        : QWidget(parent), TRecordingPlayer(log), FLog(log) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        FLog.Calls.push_back("player press " + std::to_string(int(e->button())));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        FLog.Calls.push_back("player double-click " + std::to_string(int(e->button())));
    }
    void contextMenuEvent(QContextMenuEvent*) override { FLog.Calls.push_back("player context menu"); }

private:
    TCallLog& FLog;
};

struct TWindowTest : ::testing::Test {
    TCallLog Log;
    TRecordingServices Services{Log};
    TRecordingPlayerWidget* Player = nullptr;
    std::unique_ptr<Tfrmyb> Window;

    void SetUp() override {
        TestApp();
        Services.Windows = "/opt/sonavel";
        Services.Program = "/opt/sonavel/";
        Window = std::make_unique<Tfrmyb>(Services, [this](QWidget* parent) {
            Player = new TRecordingPlayerWidget(parent, Log);
            return TPlayerControl{Player, Player};
        });
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Log.Calls.clear();
    }
    void TearDown() override { Window.reset(); }

    QWidget* Control(const QString& name) const {
        auto* w = Window->findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // A point of the control in window coordinates (its centre unless given).
    QPoint At(const QString& name, QPoint local = {-1, -1}) const {
        QWidget* w = Control(name);
        if (local.x() < 0) local = w->rect().center();
        return w->mapTo(Window.get(), local);
    }
    void Click(const QString& name, Qt::MouseButton button = Qt::LeftButton, QPoint local = {-1, -1}) {
        QTest::mouseClick(Window->windowHandle(), button, {}, At(name, local));
    }
    bool Checked(const QString& name) const;
    std::vector<int> VisibleMarkers() const {
        std::vector<int> shown;
        for (int k = 1; k <= 13; ++k)
            if (!Control(QString("i%1").arg(k))->isHidden()) shown.push_back(k);
        return shown;
    }
    // The movie file the last switch loaded ("" when none did).
    std::string LastMovieFile() const {
        for (auto it = Log.Calls.rbegin(); it != Log.Calls.rend(); ++it)
            if (it->rfind("Movie ", 0) == 0) return it->substr(it->rfind('/') + 1);
        return "";
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : Log.Calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

} // namespace sonavel::fakes
