#pragma once
// The player widget swf1: shows the engine's movie in its area and offers TMoviePlayer.

#include <QWidget>
#include <memory>

#include "platform/movie_player.h"

class TShockwaveFlash : public QWidget, public TMoviePlayer {
    Q_OBJECT
public:
    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    void Menu(bool value) override;
    void Rewind() override;
    void Movie(const std::u16string& path) override;
    void Play() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
