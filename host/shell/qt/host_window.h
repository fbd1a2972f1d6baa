#pragma once

#include <QString>
#include <QWidget>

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
class HostWindow : public QWidget {
    Q_OBJECT
public:
    HostWindow(QString label, HostWindowListener &listener, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool resizable() const { return m_resizable; }
    void setResizable(bool resizable);
    void setOwnView(QWidget *view);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    HostWindowListener &m_listener;
    QWidget *m_ownView = nullptr;
    bool m_resizable = true;
};

} // namespace ovix
