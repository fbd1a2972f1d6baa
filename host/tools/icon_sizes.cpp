// Build tool: writes the application icon at the sizes of the hicolor theme, each scaled down from one
// large picture, as <out>/<N>x<N>/apps/<name>.png.
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Needs at least one size after the source, directory and name. A usage error exits with 2;
    // every other failure exits with 1.
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SOURCE.png OUT-DIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "icon-sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        // A size of zero, a non-number (toInt gives 0) or a size above either side of the source
        // stops the run, leaving earlier sizes written.
        if (size <= 0 || size > source.width() || size > source.height()) {
            std::fprintf(stderr, "icon-sizes: size %s is not between 1 and the source's size\n", argv[i]);
            return 1;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        // Keeping the aspect ratio means a non-square source gives a file whose longer side is N,
        // not an N by N image.
        const QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(dir) || !scaled.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "icon-sizes: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
