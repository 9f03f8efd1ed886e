#pragma once
// The four player operations the course program uses. Plain C++ so that the course part can
// drive any player; the window's player widget implements it over the engine.
// Every member runs on the user-interface thread. A member that fails throws std::runtime_error
// carrying the player's message; callers do not catch it.

#include <string>

class TMoviePlayer {
public:
    virtual ~TMoviePlayer() = default;

    // Property Menu (set only): whether the player offers a context menu of its own.
    virtual void Menu(bool value) = 0;
    // Sets the movie loaded so far back to its first frame.
    virtual void Rewind() = 0;
    // Property Movie (set only): the absolute path of a movie file, UTF-16; the named movie
    // replaces the current one in the player's area.
    virtual void Movie(const std::u16string& path) = 0;
    // The loaded movie plays.
    virtual void Play() = 0;
};
