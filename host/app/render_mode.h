#pragma once

#include <QByteArray>
#include <QStringList>

namespace ovix {

/// Whether the web engine runs without a GPU: "--disable-gpu" among the Chromium flags of the environment
/// (QTWEBENGINE_CHROMIUM_FLAGS) or the process's own arguments, which the engine also reads.
bool webEngineGpuDisabled(const QStringList &arguments, const QByteArray &chromiumFlags);

/// The Qt Quick scene graph backend the host asks for: "software" when the web engine has no GPU and nobody
/// chose a backend (QT_QUICK_BACKEND); empty to leave Qt's choice.
QByteArray quickBackendFor(bool gpuDisabled, const QByteArray &chosenBackend);

} // namespace ovix
