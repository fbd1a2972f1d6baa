#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

namespace ovix {

// Told about what happens to a host window; runs on the main thread.
class HostWindowListener {
public:
    virtual ~HostWindowListener() = default;
    // Answers whether the window may close.
    virtual bool windowCloseRequested(const QString &label) = 0;
    virtual void windowFocusChanged(const QString &label, bool focused) = 0;
    virtual void windowResized(const QString &label, bool maximized) = 0;
};

// A top-level window holding one web view (its own, with the window's label) and any child web
// views placed over it.
//
// A new window is laid out and painted off screen first and appears once its page has painted, so nobody sees
// an empty white window while the page loads: a hidden web view paints nothing, so the window is "shown" to Qt
// without being mapped (Qt::WA_DontShowOnScreen) until then. Showing and hiding meanwhile only decide whether it
// appears; a safety delay makes it appear even when its page never paints.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    HostWindow(QString label, HostWindowListener &listener, QWidget *parent = nullptr);
    ~HostWindow() override;

    QString label() const { return m_label; }
    bool resizable() const { return m_resizable; }
    void setResizable(bool resizable);
    void setOwnView(QWidget *view);

    // Starts painting the page off screen; the window appears (if it is to be shown by then) at
    // `pagePainted()` or after `safetyDelay`, whichever comes first.
    void paintBeforeShowing(std::chrono::milliseconds safetyDelay);
    // The page has painted its first content (or failed to load): the window may appear.
    void pagePainted();
    // Shown and drawn on the screen (not while it waits for its page or for the display to draw it).
    bool onScreen() const { return isVisible() && !m_awaitingPaint && !m_appearing; }
    // Raised and activated now, or as it appears.
    void bringToFront();
    // Runs `done` once the window is on the screen or known not to appear (at once when it is not waiting).
    void whenFirstPaintSettled(std::function<void()> done);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    HostWindowListener &m_listener;
    QWidget *m_ownView = nullptr;
    bool m_resizable = true;
    void appeared();

    bool m_awaitingPaint = false;
    bool m_appearing = false; // mapped, not yet drawn by the display
    bool m_wantShown = false;
    bool m_wantFront = false;
    QList<std::function<void()>> m_settled;
};

} // namespace ovix
