// Every embedded path that the tables and the forms name must exist and load.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QSvgRenderer>
#include <QTextStream>
#include <QTranslator>

#include "ui/framework/ResoursesWrapper.h"

namespace {

// Output paths of the icon manifest (the forms' images among them).
QStringList manifestPaths()
{
    QFile f(QStringLiteral(STOLVEX_SOURCE_DIR "/resources/icons/icons.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            out << QStringLiteral(":/") + line.section(QLatin1Char(' '), 0, 0);
    }
    return out;
}

} // namespace

TEST(Resources, EveryTablePathOpens)
{
    const QStringList paths = Resourses.allPaths();
    EXPECT_EQ(paths.size(), 31);
    for (const QString& path : paths) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_GT(f.size(), 0) << path.toStdString();
        if (path.endsWith(QLatin1String(".png"))) {
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
}

TEST(Resources, KeysAndPathForms)
{
    EXPECT_EQ(Resourses[StatusICO::BlackWarning], QStringLiteral("://img/status-icons/triang-blk-excl-20.png"));
    EXPECT_TRUE(Resourses[static_cast<StatusICO>(2)].isNull());
    EXPECT_TRUE(Resourses[static_cast<StatusICO>(3)].isNull());
    EXPECT_TRUE(Resourses[static_cast<MessageICO>(5)].isNull());
    // The one single-slash path and its two-slash siblings name the same tree.
    EXPECT_EQ(Resourses[MessageICO::Success], QStringLiteral(":/img/message_icon/dlg-icon-success.png"));
    EXPECT_EQ(QImage(QStringLiteral("://img/message_icon/dlg-icon-success.png")),
              QImage(Resourses[MessageICO::Success]));
    // Pictures are drawn at the size their names give.
    EXPECT_EQ(QImage(Resourses[TokenICO::Green]).size(), QSize(18, 18));
    EXPECT_EQ(QImage(Resourses[ArrowICO::Up]).size(), QSize(25, 25));
    EXPECT_EQ(QImage(QStringLiteral(":/img/lines/line_1_orange_129x4_.png")).size(), QSize(129, 4));
}

TEST(Resources, FormImagesAndIconPackExist)
{
    const QStringList paths = manifestPaths();
    EXPECT_GE(paths.size(), 70);
    for (const QString& path : paths)
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    for (const char* p :
         {":/common/img/Orbelen_Logo_eng.png", ":/common/img/check-box/check_box_24_checked_disabled.png",
          ":/common/img/radio-button/radio_btn_18px_unchecked.png", ":/img/Icon_settings_orange_30px.png"})
        EXPECT_TRUE(paths.contains(QString::fromLatin1(p))) << p;
    for (const char* p : {":/stolvex_icopack/256x256.svg", ":/stolvex_icopack/16x16.svg"}) {
        QSvgRenderer svg(QString::fromLatin1(p));
        EXPECT_TRUE(svg.isValid()) << p;
    }
    EXPECT_EQ(QSvgRenderer(QStringLiteral(":/stolvex_icopack/256x256.svg")).defaultSize(), QSize(256, 256));
    // A drawn icon is not blank: its centre carries the colour it was given.
    const QImage ok(QStringLiteral(":/img/status-icons/succes_icon_green_30px.png"));
    EXPECT_GT(qAlpha(ok.pixel(4, 15)), 200);
}

TEST(Resources, EveryPathTheProgramNamesIsEmbedded)
{
    // Forms, style sheets and code of the whole program, as they stand.
    const QRegularExpression ref(QStringLiteral(R"(:/{1,2}[A-Za-z0-9_./-]+\.(png|svg|qm))"));
    QDirIterator files(QStringLiteral(STOLVEX_SOURCE_DIR "/app"), {"*.ui", "*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = ref.globalMatch(text); m.hasNext();) {
            const QString path = m.next().captured(0);
            ++seen;
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString() << " named in " << f.fileName().toStdString();
        }
    }
    EXPECT_GT(seen, 40);
}

TEST(Resources, EveryTranslationLoads)
{
    for (int k = 0; k <= 7; ++k) {
        const QString path = Resourses[static_cast<Translations>(k)];
        QTranslator t;
        EXPECT_TRUE(t.load(path)) << path.toStdString();
        // Qt's English file holds no messages; every other one does.
        if (static_cast<Translations>(k) != Translations::QtEn) {
            EXPECT_FALSE(t.isEmpty()) << path.toStdString();
        }
    }
    QTranslator en, ru, qtRu;
    ASSERT_TRUE(en.load(Resourses[Translations::StolvexEn]));
    ASSERT_TRUE(ru.load(Resourses[Translations::StolvexRu]));
    ASSERT_TRUE(qtRu.load(Resourses[Translations::QtRu]));
    // The English file carries the texts that read differently in English.
    EXPECT_EQ(en.translate("MessageBox", "Dialog"), QStringLiteral("Message"));
    EXPECT_EQ(en.translate("MessageBox", "Носитель разблокирован"), QStringLiteral("Device unlocked"));
    struct Correction {
        const char* context;
        const char* source;
        const char* english;
    } corrections[] = {
        {"SigninDialog", "Dialog", "Sign In"},
        {"JournalEraseDialog", "Cancle", "Cancel"},
        {"JournalExportDialog", "Export of journal", "Export of event log"},
        {"ShowTokenInfoDialog", "Просмотр носителя", "Show Token Info"},
        {"FactoryResetDialog", "Yes, I'm Shure", "Yes, I'm Sure"},
    };
    for (const Correction& c : corrections)
        EXPECT_EQ(en.translate(c.context, c.source).toStdString(), std::string(c.english)) << c.context;
    // A text that reads the same in English is not in the English file.
    EXPECT_TRUE(en.translate("MessageFBox", "Warning").isEmpty());
    EXPECT_EQ(ru.translate("MessageFBox", "Warning"), QString::fromUtf8("Предупреждение"));
    EXPECT_EQ(qtRu.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
}
