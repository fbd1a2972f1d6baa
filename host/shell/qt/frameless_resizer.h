#pragma once

#include <QObject>

namespace ovix {

// Frameless windows have no frame to grab, so a press within a few pixels of a resizable frameless
// host window's edge hands the resize to the window manager (QWindow::startSystemResize). Installed
// once on the application: the presses land on the web view's inner widgets, not on the window.
class FramelessResizer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static constexpr int kEdge = 5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ovix
