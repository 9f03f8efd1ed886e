#pragma once
// The player widget swf1: shows the engine's movie in its area and offers TMoviePlayer.
// UI thread only. Movie never throws for a missing or broken file: the widget says so in its area.

#include <QWidget>
#include <memory>

#include "platform/movie_player.h"

namespace sonavel::player {
class TPlayer;
}

class TShockwaveFlash : public QWidget, public TMoviePlayer {
    Q_OBJECT
public:
    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    void Menu(bool value) override;
    void Rewind() override;
    void Movie(const std::u16string& path) override;
    void Play() override;

    // For tests: the message shown instead of a movie (empty when a movie is shown), whether a
    // movie is loaded, and the engine's player.
    QString MessageText() const;
    bool MovieLoaded() const;
    sonavel::player::TPlayer& Player();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void StartClock();
    void ScheduleNext();
    void OnTimer();

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
