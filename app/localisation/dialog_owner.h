#pragma once
// Where the program's boxes and dialogs open: over the window the user is looking at, so
// that no window of the program covers them. That is an open modal dialog, else the map
// window while it is shown, else the active window, else the spreadsheet window from
// which the current request was started.
//
// Loaded forms (the options, rename and progress windows) outlive the windows they open
// over, so they are made transient for their owner without becoming its child; the
// short-lived message and input boxes are the owner's children.

#include <QObject>
#include <QRect>

class QWidget;

namespace kapp {

// `opening`: the window about to open, which is no owner of itself.
QWidget* dialogOwner(const QWidget* opening = nullptr);

// The spreadsheet window from which the user started the current request: the active
// window when the request was recorded. Null when there is none or it is gone.
void setRequestWindow(QWidget* window);
QWidget* requestWindow();

// Opens `window` above `owner` (a null owner: the screen), centred on it, its frame
// inside the screen's free area. `window` stays a top-level window of its own.
void placeOver(QWidget& window, QWidget* owner);

// The frame moved, and shrunk only where it is larger than the area, so that it lies
// inside the area.
QRect keptInside(const QRect& frame, const QRect& area);
// The free area of the screen a window is on (or of the primary screen).
QRect availableArea(const QWidget* window);
// The frame a window will have once the window manager frames it: its frame when it has
// been shown, else its size with the frame that `framed` (a shown window) has.
QRect expectedFrame(const QWidget& window, const QWidget* framed);
// Puts a window's frame at `frame`: its client area inside the frame that expectedFrame
// gives it (a window's geometry is that of its client area).
void setFrameGeometry(QWidget& window, const QRect& frame, const QWidget* framed);

// The questions open while the program works: the progress window steps aside while the
// user answers one.
class OpenQuestions : public QObject {
    Q_OBJECT
public:
    static OpenQuestions& instance();
    int count() const { return count_; }

signals:
    void changed(int open);

private:
    friend class QuestionScope;
    int count_ = 0;
};

// Counts a question as open for its lifetime.
class QuestionScope {
public:
    QuestionScope();
    ~QuestionScope();
    QuestionScope(const QuestionScope&) = delete;
    QuestionScope& operator=(const QuestionScope&) = delete;
};

}  // namespace kapp
