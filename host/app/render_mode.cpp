/*
 * Decides whether the web engine lacks a GPU and, when no backend was chosen, asks for software
 * rendering.
 */
#include "app/render_mode.h"

namespace ovix {

bool webEngineGpuDisabled(const QStringList &arguments, const QByteArray &chromiumFlags)
{
    const QString flag = QStringLiteral("--disable-gpu");
    if (arguments.contains(flag))
        return true;
    // The flags are split on spaces, and only an exact "--disable-gpu" entry counts.
    return QString::fromLocal8Bit(chromiumFlags).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(flag);
}

QByteArray quickBackendFor(bool gpuDisabled, const QByteArray &chosenBackend)
{
    if (!chosenBackend.isEmpty() || !gpuDisabled)
        return {};
    return QByteArrayLiteral("software");
}

} // namespace ovix
