// Reads generated screenshots with the recognition tool, as the host runs it (a fresh process per
// picture), and prints the character error rate per language, size, layout and background.
#include "char_errors.h"
#include "screenshots.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace ovix::ocr::samples;

namespace {

// Counts for one group of pictures. Errors and characters are summed across pictures, so a group's
// rate weighs each picture by its reference length instead of averaging per-picture rates.
struct Tally {
    qint64 errors = 0;
    qint64 characters = 0;
    int lines = 0;
    int dropped = 0;
    int images = 0;

    // Merges another tally field by field; main adds each picture's tally once to overall and once
    // to each of its four groups.
    void add(const Tally &other)
    {
        errors += other.errors;
        characters += other.characters;
        lines += other.lines;
        dropped += other.dropped;
        images += other.images;
    }
    // Percent of edit-distance errors per reference character, e.g. 12 errors over 400 characters
    // give 3.0. It can pass 100 when the read text is far longer than the reference, and a tally
    // without characters gives 0 instead of dividing by zero.
    double rate() const { return characters ? 100.0 * double(errors) / double(characters) : 0; }
};

// Processor time of the children waited for so far: under load the wall time says more about the
// machine than about the tool.
qint64 childCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // User plus system time, seconds and microseconds converted separately; e.g. 1 s 250000 µs
    // user and 0 s 50000 µs system give 1000 + 300 = 1300 ms. Only reaped children count, so the
    // difference around one waited-for run is that run alone.
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Takes the list by value so sorting leaves the caller's order alone. For an even count it picks
// the upper middle, e.g. {5, 9, 3, 7} sorts to {3, 5, 7, 9} and gives 7. main calls it only after
// checking that some picture was read.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // The first three space-separated fields are the 1, 5 and 15 minute averages.
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

void print(const char *group, const QString &key, const Tally &t)
{
    // The key is empty for the overall line, leaving that column blank.
    std::printf("  %-11s %-6s %3d images  CER %5.1f %%  (%lld / %lld chars)  lines dropped %d of %d\n", group,
                qPrintable(key), t.images, t.rate(), t.errors, t.characters, t.dropped, t.lines);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application, pictures need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be in place before this constructor, which picks the platform
    // plugin.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The default tool path is compiled in as OVIX_OCR_TOOL; --tool replaces it.
    const QCommandLineOption toolOption(QStringLiteral("tool"), QStringLiteral("The recognition tool."), QStringLiteral("path"),
                                        QStringLiteral(OVIX_OCR_TOOL));
    const QCommandLineOption showOption(QStringLiteral("show"), QStringLiteral("Print what was read from each picture."));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the pictures in this directory."),
                                        QStringLiteral("dir"));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Only pictures whose name contains this."),
                                        QStringLiteral("text"));
    parser.addOptions({toolOption, showOption, keepOption, onlyOption});
    parser.process(app);

    // The scratch directory is removed when main returns. A --keep directory is not created here,
    // so if it does not exist the first save fails and main returns 1.
    QTemporaryDir scratch;
    const QString dir = parser.isSet(keepOption) ? parser.value(keepOption) : scratch.path();
    // Read before any tool runs, to compare with the reading taken at the end.
    const QString loadBefore = loadAverage();

    // Outer key is the dimension, inner key its value; QMap keeps both sorted, so the report comes
    // out in a stable order.
    QMap<QString, QMap<QString, Tally>> groups;
    Tally overall;
    QList<qint64> times;
    QList<qint64> cpuTimes;
    for (const Screenshot &shot : screenshotSet()) {
        // --only keeps pictures whose name contains the text as a substring.
        if (parser.isSet(onlyOption) && !shot.name().contains(parser.value(onlyOption)))
            continue;
        const QString path = dir + u'/' + shot.name() + QStringLiteral(".png");
        if (!shot.image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        QProcess tool;
        // Standard input comes from the null device, so the tool never waits on it.
        tool.setStandardInputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        // Taken just before the start; child processor time grows only when a child is reaped, so
        // the difference after waitForFinished belongs to this run.
        const qint64 cpuBefore = childCpuMs();
        tool.start(parser.value(toolOption), {path});
        // A run over 60 s, a crash or a nonzero exit ends the whole benchmark with the tool's
        // error output, rather than counting the picture as misread.
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            std::fprintf(stderr, "%s: the tool failed: %s\n", qPrintable(shot.name()), tool.readAllStandardError().constData());
            return 1;
        }
        // Wall time from process start to exit, including the tool's own startup.
        times << clock.elapsed();
        cpuTimes << childCpuMs() - cpuBefore;

        // Both sides go through comparable, so whatever differences it removes are not counted as
        // errors.
        const QString read = comparable(QString::fromUtf8(tool.readAllStandardOutput()));
        // The reference lines are joined with newlines to match the tool's line-per-line output.
        const QString expected = comparable(shot.lines.join(u'\n'));
        Tally t;
        t.images = 1;
        t.errors = editDistance(read, expected);
        t.characters = expected.size();
        // A reference line counts as dropped when lineWasRead does not find it in the whole read
        // text.
        for (const QString &line : shot.lines) {
            ++t.lines;
            if (!lineWasRead(comparable(line), read))
                ++t.dropped;
        }
        overall.add(t);
        groups[QStringLiteral("language")][shot.layout.language].add(t);
        // The size is zero-padded to two digits so QMap's text order matches numeric order, e.g. 9
        // becomes "09px" and sorts before "12px".
        groups[QStringLiteral("size")][QStringLiteral("%1px").arg(shot.layout.pixelSize, 2, 10, QChar(u'0'))].add(t);
        groups[QStringLiteral("layout")][QStringLiteral("%1col").arg(shot.layout.columns)].add(t);
        groups[QStringLiteral("background")][shot.layout.dark ? QStringLiteral("dark") : QStringLiteral("light")].add(t);
        // Newlines become " | " so expected and read text each stay on one line.
        if (parser.isSet(showOption))
            std::printf("%-22s CER %5.1f %%  %lld ms\n  expected: %s\n  read:     %s\n", qPrintable(shot.name()), t.rate(),
                        times.last(), qPrintable(QString(expected).replace(u'\n', QStringLiteral(" | "))),
                        qPrintable(QString(read).replace(u'\n', QStringLiteral(" | "))));
    }
    // Empty when --only matched nothing; it must stop here, since the median, mean and maximum
    // below need at least one time.
    if (times.isEmpty()) {
        std::fprintf(stderr, "no picture chosen\n");
        return 1;
    }

    std::printf("Character error rate (edit distance / reference length) over %d generated screenshots\n", overall.images);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group)
        for (auto key = group->cbegin(); key != group->cend(); ++key)
            print(qPrintable(group.key()), key.key(), key.value());
    print("overall", QString(), overall);

    // Summed for an integer mean in milliseconds.
    qint64 total = 0;
    for (qint64 t : times)
        total += t;
    std::printf("Time per picture (process start to exit): median %lld ms, mean %lld ms, max %lld ms; "
                "processor time median %lld ms, max %lld ms\n",
                median(times), total / times.size(), *std::max_element(times.begin(), times.end()), median(cpuTimes),
                *std::max_element(cpuTimes.begin(), cpuTimes.end()));
    // The core count is the number of logical processors, to read the load averages against.
    std::printf("Load average (1, 5, 15 min): %s before, %s after, on %d cores\n", qPrintable(loadBefore),
                qPrintable(loadAverage()), QThread::idealThreadCount());
    return 0;
}
