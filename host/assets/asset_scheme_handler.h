#pragma once

#include "assets/embedded_assets.h"

#include <QWebEngineUrlSchemeHandler>

namespace ovix {

// Serves the embedded client under the private origin (ovix://app/...). Nothing is read from disk.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit AssetSchemeHandler(std::span<const EmbeddedFile> files, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    std::span<const EmbeddedFile> m_files;
};

} // namespace ovix
