/*
 * An application-wide filter that starts a system resize when a left press lands near the edge of
 * a resizable, frameless, unmaximized HostWindow.
 */
#include "shell/qt/frameless_resizer.h"

#include "shell/qt/host_window.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace ovix {

bool FramelessResizer::eventFilter(QObject *watched, QEvent *event)
{
    // Every skipped case returns false, so the press still reaches its widget.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    auto *window = qobject_cast<HostWindow *>(static_cast<QWidget *>(watched)->window());
    if (!window || !window->resizable() || !window->windowFlags().testFlag(Qt::FramelessWindowHint)
        || window->isMaximized() || !window->windowHandle())
        return false;

    // Mapped from the global position, because the watched widget is an inner one with its own
    // coordinates.
    const QPoint at = window->mapFromGlobal(mouse->globalPosition().toPoint());
    Qt::Edges edges;
    if (at.x() < kEdge)
        edges |= Qt::LeftEdge;
    if (at.x() >= window->width() - kEdge)
        edges |= Qt::RightEdge;
    if (at.y() < kEdge)
        edges |= Qt::TopEdge;
    if (at.y() >= window->height() - kEdge)
        edges |= Qt::BottomEdge;
    // The press is consumed only when an edge was hit and the window system accepted the resize.
    // For example, a press at (2,2) with kEdge 5 sets LeftEdge and TopEdge, which gives a corner
    // drag.
    return edges && window->windowHandle()->startSystemResize(edges);
}

} // namespace ovix
