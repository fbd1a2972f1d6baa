#pragma once

#include "shell/event_sink.h"
#include "shell/qt/host_window.h"
#include "shell/window_shell.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>

class QWebEngineProfile;
class QWebEngineView;

namespace ovix {

class BridgeEndpoint;
class CommandTable;
class WindowRules;

// Windows and web views over Qt Widgets and Qt WebEngine. Every web view gets the bridge; only pages
// of the private origin can use it. Callable from any thread: calls from other threads are run on
// the main thread and waited for. A window appears once its page has painted (see HostWindow).
class QtWindowShell : public QObject, public WindowShell, public EventSink, private HostWindowListener {
    Q_OBJECT
public:
    QtWindowShell(QWebEngineProfile *profile, const CommandTable &commands, QJsonObject siteConfig,
                  QObject *parent = nullptr);
    ~QtWindowShell() override;

    void setRules(WindowRules *rules) { m_rules = rules; }
    // Whether desktop notifications can be shown (decides the pages' notification permission).
    void setNotificationsAvailable(std::function<bool()> available) { m_notificationsAvailable = std::move(available); }
    // Opens a URL with the system's default handler: links clicked where they may not load.
    void setExternalOpener(std::function<void(const QUrl &)> open) { m_openExternally = std::move(open); }
    // What pages created from now on get as window.__OVIX_CONFIG__ (pages already open keep theirs).
    void setSiteConfig(QJsonObject siteConfig) { m_siteConfig = std::move(siteConfig); }
    // Closes every window without asking the close rule (process exit).
    void closeAll();

    // WindowRegistry
    QList<QString> windowLabels() override;
    QList<WebViewRecord> webViews() override;
    QString showWindow(const QString &label) override;
    QString hideWindow(const QString &label) override;
    QString unminimizeWindow(const QString &label) override;
    QString focusWindow(const QString &label) override;
    QString closeWebView(const QString &label) override;
    QString createWindow(const WindowRequest &wanted) override;

    // WindowShell
    QList<WindowState> windowStates() override;
    QString windowAction(const QString &label, WindowAction action) override;
    void showWindowThen(const QString &label, std::function<void(const QString &error)> done) override;
    QString setAlwaysOnTop(const QString &label, bool value) override;
    QString monitorOf(const QString &label, MonitorInfo &monitor) override;
    QString setFullscreen(const QString &label, bool value) override;
    bool startDragging(const QString &label) override;
    QString createWebView(const WebViewRequest &wanted) override;
    QString setWebViewPosition(const QString &label, int x, int y) override;
    QString setWebViewSize(const QString &label, int width, int height) override;
    QString setWebViewVisible(const QString &label, bool visible) override;
    QString focusWebView(const QString &label) override;

    // EventSink
    void emitToAll(const QString &event, const QJsonValue &payload = QJsonValue::Null) override;
    bool emitTo(const QString &label, const QString &event, const QJsonValue &payload = QJsonValue::Null) override;

private:
    struct View {
        QString label;
        QString windowLabel;
        QPointer<QWebEngineView> widget;
        QPointer<BridgeEndpoint> endpoint;
    };

    // HostWindowListener
    bool windowCloseRequested(const QString &label) override;
    void windowFocusChanged(const QString &label, bool focused) override;
    void windowResized(const QString &label, bool maximized) override;

    template <typename Operation>
    auto onMainThread(Operation operation) -> decltype(operation());

    HostWindow *findWindow(const QString &label) const;
    View *findView(const QString &label);
    bool labelTaken(const QString &label) const;
    QWebEngineView *createView(const QString &label, const QString &windowLabel, QWidget *parent, const QUrl &url);
    QString withWindow(const QString &label, const std::function<void(HostWindow &)> &operation);

    QWebEngineProfile *m_profile;
    const CommandTable &m_commands;
    QJsonObject m_siteConfig;
    WindowRules *m_rules = nullptr;
    QList<QPointer<HostWindow>> m_windows; // creation order
    QList<View> m_views;
    bool m_closingAll = false;
    std::function<bool()> m_notificationsAvailable;
    std::function<void(const QUrl &)> m_openExternally;
};

template <typename Operation>
auto QtWindowShell::onMainThread(Operation operation) -> decltype(operation())
{
    if (QThread::currentThread() == thread())
        return operation();
    decltype(operation()) result{};
    QMetaObject::invokeMethod(this, [&] { result = operation(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace ovix
