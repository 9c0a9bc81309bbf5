// Renders the program's SVG icon sources to the PNG files the resource file
// embeds. Each manifest line: <output.png> <source.svg> <width> <height>
// [colour]; a colour replaces every "currentColor" of the source, so one
// drawing serves its coloured variants. Blank lines and '#' lines are skipped.
//
//     stolvex-render-icons MANIFEST SVG_DIR OUT_DIR
//
// Exits 1 naming the line when a source does not parse or an output cannot be
// written, so a broken icon fails the build instead of embedding nothing.
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

int fail(const QString& what)
{
    std::fprintf(stderr, "render-icons: %s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Text in the drawings needs fonts, fonts need a platform; none is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: stolvex-render-icons MANIFEST SVG_DIR OUT_DIR"));

    QFile manifest(args.at(1));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot open ") + args.at(1));
    const QDir svgDir(args.at(2));
    const QDir outDir(args.at(3));

    QTextStream in(&manifest);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString where = QStringLiteral("%1:%2: ").arg(args.at(1)).arg(lineNo);
        bool okW = false, okH = false;
        const int w = f.size() >= 4 ? f.at(2).toInt(&okW) : 0;
        const int h = f.size() >= 4 ? f.at(3).toInt(&okH) : 0;
        if (f.size() < 4 || f.size() > 5 || !okW || !okH || w <= 0 || h <= 0 || w > 4096 || h > 4096)
            return fail(where + QStringLiteral("expected <output> <source> <width> <height> [colour]"));

        QFile src(svgDir.filePath(f.at(1)));
        if (!src.open(QIODevice::ReadOnly))
            return fail(where + QStringLiteral("cannot open ") + src.fileName());
        QByteArray svg = src.readAll();
        if (f.size() == 5)
            svg.replace("currentColor", f.at(4).toLatin1());

        QSvgRenderer renderer(svg);
        if (!renderer.isValid())
            return fail(where + QStringLiteral("not a valid SVG: ") + src.fileName());
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&p);
        }
        const QString out = outDir.filePath(f.at(0));
        if (!QDir().mkpath(QFileInfo(out).absolutePath()) || !image.save(out, "PNG"))
            return fail(where + QStringLiteral("cannot write ") + out);
    }
    return 0;
}
