#include "shell/qt/host_window.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

namespace ovix {

HostWindow::HostWindow(QString label, HostWindowListener &listener, QWidget *parent)
    : QWidget(parent, Qt::Window), m_label(std::move(label)), m_listener(listener)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_label);
}

HostWindow::~HostWindow()
{
    // Whoever waits for the window to appear learns that it will not.
    for (const std::function<void()> &done : std::exchange(m_settled, {}))
        done();
}

void HostWindow::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (!resizable)
        setFixedSize(size());
}

void HostWindow::setOwnView(QWidget *view)
{
    m_ownView = view;
    m_ownView->setGeometry(rect());
    m_ownView->lower(); // child web views stay above it
}

void HostWindow::paintBeforeShowing(std::chrono::milliseconds safetyDelay)
{
    m_awaitingPaint = true;
    m_wantShown = false;
    setAttribute(Qt::WA_DontShowOnScreen, true);
    QWidget::setVisible(true);
    QTimer::singleShot(safetyDelay, this, &HostWindow::pagePainted);
}

void HostWindow::pagePainted()
{
    if (!m_awaitingPaint)
        return;
    m_awaitingPaint = false;
    // The attribute only takes effect on the next show; the page keeps the frame it painted meanwhile.
    QWidget::setVisible(false);
    setAttribute(Qt::WA_DontShowOnScreen, false);
    if (!m_wantShown) {
        appeared();
        return;
    }
    m_appearing = true;
    QWidget::setVisible(true);
    if (m_wantFront) {
        raise();
        activateWindow();
    }
    // Whoever waits for the window waits until the display has drawn it, not just mapped it.
    if (QWindow *handle = windowHandle(); handle && !handle->isExposed())
        handle->installEventFilter(this);
    else
        QTimer::singleShot(0, this, &HostWindow::appeared);
    QTimer::singleShot(500, this, &HostWindow::appeared); // a display that never says
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // The expose is answered by drawing the window's content; that has happened once the loop comes back.
        QTimer::singleShot(0, this, &HostWindow::appeared);
    }
    return QWidget::eventFilter(watched, event);
}

void HostWindow::appeared()
{
    if (m_awaitingPaint)
        return;
    m_appearing = false;
    for (const std::function<void()> &done : std::exchange(m_settled, {}))
        done();
}

void HostWindow::setVisible(bool visible)
{
    if (m_awaitingPaint) {
        m_wantShown = visible;
        return;
    }
    QWidget::setVisible(visible);
}

void HostWindow::bringToFront()
{
    if (m_awaitingPaint) {
        m_wantFront = true;
        return;
    }
    raise();
    activateWindow();
}

void HostWindow::whenFirstPaintSettled(std::function<void()> done)
{
    if (m_awaitingPaint || m_appearing)
        m_settled.append(std::move(done));
    else
        done();
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    if (m_listener.windowCloseRequested(m_label))
        event->accept();
    else
        event->ignore();
}

void HostWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        m_listener.windowFocusChanged(m_label, isActiveWindow());
    else if (event->type() == QEvent::WindowStateChange)
        m_listener.windowResized(m_label, isMaximized());
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_ownView)
        m_ownView->setGeometry(rect());
    m_listener.windowResized(m_label, isMaximized());
}

} // namespace ovix
