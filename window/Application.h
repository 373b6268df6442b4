// The application object: the title derived from the executable's file name, the icon MAINICON,
// the error box, and the guard that every event handler runs in.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>

#include <exception>
#include <string>
#include <utility>

namespace keldora {

// The title for an executable's full file name: its first 255 characters, what follows the last
// '/', cut at the first '.', every character after the first in lower case.
QString ApplicationTitle(const QString& executableFileName);

// The application's icon: one image of 32 x 32 pixels in 16 colours.
QIcon MainIcon();

class Application : public QApplication {
    Q_OBJECT

public:
    // The program takes no command-line arguments: Qt sees only the program's name.
    Application(int& argc, char** argv);

    static Application& Instance();

    const QString& Title() const { return title_; }

    // Shows a failure's message: releases any mouse capture and closes open drop-downs, then
    // shows the message, with a full stop appended as WithFullStop does, in a critical message
    // box with one OK button, modal for the whole application and captioned with the title.
    void ReportFailure(const std::string& message);

    // Runs an event handler. A failure that escapes it ends it there, what it did before stays
    // done, and the failure goes to the error box and no further: none crosses Qt's event loop.
    template <class Handler> void Guard(Handler&& handler) noexcept {
        try {
            std::forward<Handler>(handler)();
        } catch (const std::exception& failure) {
            ReportFailure(failure.what());
        }
    }

protected:
    // Shows the error box: the one place where a failure meets the screen.
    virtual void ShowFailure(const QString& caption, const QString& text);

private:
    QString title_;
};

} // namespace keldora
