#include "shell/qt/host_window.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace ovix {

HostWindow::HostWindow(QString label, HostWindowListener &listener, QWidget *parent)
    : QWidget(parent, Qt::Window), m_label(std::move(label)), m_listener(listener)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_label);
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
