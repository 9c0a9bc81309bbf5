// The translation sources as they stand in the tree against the compiled files
// the program embeds: every text of the forms and the code is translated into
// Russian, Japanese and Chinese, and the English file carries its corrections.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ui/framework/ResoursesWrapper.h"

namespace {

// One message element of a translation source, together with the name of the context it stands in.
// Context and source together identify a text; the source alone may occur in several contexts.
struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // empty when finished
};

// Reads every entry of one language's source file in file order, dropped ones included, so callers
// filter with isLive(). It reads from the source tree, not from the embedded resources.
std::vector<Message> readTs(const QString& lang)
{
    QFile f(QStringLiteral(STOLVEX_SOURCE_DIR "/resources/translations/stolvex_%1.ts").arg(lang));
    // An ASSERT cannot be used in a function that returns a value, so an unreadable file is
    // recorded as a failure and reading goes on without entries.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    std::vector<Message> out;
    QXmlStreamReader xml(&f);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            // The name comes before the messages of its context and stays in force until the next
            // name, so it is kept outside the single message.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting from an empty message keeps the source of the previous one from leaking
            // into an entry that has none.
            m = Message{context, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attribute must be read first: readElementText() moves the reader to the closing
            // tag, where the attributes are gone.
            m.type = xml.attributes().value(QLatin1String("type")).toString();
            m.translation = xml.readElementText();
            // The entry is complete only here, which relies on the source standing before the
            // translation within a message.
            out.push_back(m);
        }
    }
    // The loop also ends on malformed XML, so this tells a broken file from one read to its end.
    EXPECT_FALSE(xml.hasError()) << f.fileName().toStdString() << ": " << xml.errorString().toStdString();
    return out;
}

// Entries lupdate keeps for texts that are not in the code now.
bool isLive(const Message& m)
{
    // Unfinished entries count as live on purpose, so that the tests can report them.
    return m.type != QLatin1String("vanished") && m.type != QLatin1String("obsolete");
}

// A style sheet set in a form is not a text the user reads.
bool isStyleSheet(const QString& source)
{
    // Finds a selector followed by a braced block anywhere in the text, over several lines if need
    // be, as in "QToolButton {\n  border: none;\n}".
    static const QRegularExpression block(QStringLiteral(R"([\w\-:#.!*]+\s*\{[^}]*\})"));
    // Matches a whole line of the form "font-size: 14px;". "Error: %1" fails twice over: it starts
    // with a capital and lacks the closing semicolon.
    static const QRegularExpression declaration(QStringLiteral(R"(^\s*[a-z-]+\s*:\s*[^;]*;\s*$)"));
    if (block.match(source).hasMatch())
        return true;
    const QStringList lines = source.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Without a block every non-empty line must be a declaration, so one ordinary line is enough
    // to make the source a text.
    for (const QString& line : lines) {
        if (!declaration.match(line).hasMatch())
            return false;
    }
    // With no lines at all the loop has proved nothing, so an empty source is not taken for a
    // style sheet.
    return !lines.isEmpty();
}

// The arguments a text takes, in order of their numbers: "%1 %2".
std::string placeholders(const QString& text)
{
    static const QRegularExpression arg(QStringLiteral(R"(%(\d+|n))"));
    QStringList out;
    for (auto it = arg.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    // Sorting lets a language change the word order: "%2 of %1" and "%1 of %2" both give "%1 %2".
    // Repeats are kept, so an argument used twice must stay used twice.
    out.sort();
    return out.join(QLatin1Char(' ')).toStdString();
}

std::string leading(const QString& s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    // Returns the blanks themselves rather than their number, so a tab in place of a space is
    // noticed too; " days" gives one space.
    return s.left(i).toStdString();
}

std::string trailing(const QString& s)
{
    // Walks back from the end to just behind the last character that is not blank. Without
    // trailing blanks i stays at the size, and mid() then gives an empty string.
    int i = s.size();
    while (i > 0 && s.at(i - 1).isSpace())
        --i;
    return s.mid(i).toStdString();
}

std::string where(const Message& m)
{
    return (m.context + QStringLiteral(" / \"") + m.source + QLatin1Char('"')).toStdString();
}

// Ties the language part of a source file's name to the key under which the compiled file is found
// in the resources.
struct TranslationFiles {
    const char* ts;
    Translations qm;
};

// The languages that must be complete. English is not among them, because there an empty
// translation is normal and the source is shown instead.
const TranslationFiles kTranslated[] = {
    {"ru", Translations::StolvexRu},
    {"ja", Translations::StolvexJa},
    {"zh_CN", Translations::StolvexZhCN},
};

} // namespace

TEST(Translations, StyleSheetsAreToldFromTexts)
{
    for (const char* css :
         {"background-color: #F7F7F7;", "font-size: 14px;\nfont-weight: 500;\ncolor: #232323;",
          "QToolButton {\n  border: none;\n}", "QCheckBox::indicator:checked { image: url(:/a.png); }"})
        EXPECT_TRUE(isStyleSheet(QString::fromUtf8(css))) << css;
    // The last sample is the hard one: its style attribute holds a declaration, but the line
    // starts with a tag and has no braces, so it stays a text.
    for (const char* text : {"Journal", "Error: %1", "Change admin\npassword", "     Serial number", "Not less then ",
                             "Attention. All data will be lost! Are you sure?",
                             "<a href=\"mailto:x@y.example\" style=\"color: #e74117;\">x@y.example</a>"})
        EXPECT_FALSE(isStyleSheet(QString::fromUtf8(text))) << text;
}

// Each language translates every text, keeps what the code fills in or lays
// out (arguments, line breaks, the blanks it joins texts with), and the
// compiled file it ships gives exactly those translations.
TEST(Translations, EveryTextIsTranslatedInEachLanguage)
{
    for (const TranslationFiles& lang : kTranslated) {
        const std::vector<Message> messages = readTs(QString::fromLatin1(lang.ts));
        // The translator is asked directly and never installed, so languages do not mix. For an
        // unknown text it returns an empty string, where tr() would hide the gap behind the
        // source.
        QTranslator qm;
        ASSERT_TRUE(qm.load(Resourses[lang.qm])) << lang.ts;
        int live = 0;
        for (const Message& m : messages) {
            if (!isLive(m))
                continue;
            const std::string at = std::string(lang.ts) + ": " + where(m);
            // Style sheets must stay untranslated, since a filled-in translation would replace the
            // look of the form. They are also exempt from the check for finished entries.
            if (isStyleSheet(m.source)) {
                EXPECT_TRUE(m.translation.isEmpty()) << at;
                continue;
            }
            ++live;
            EXPECT_TRUE(m.type.isEmpty()) << "not finished: " << at;
            // Reports an empty translation once and skips the checks below, which would only
            // repeat it in other words.
            if (m.translation.isEmpty()) {
                ADD_FAILURE() << "not translated: " << at;
                continue;
            }
            EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << at;
            // A language may break a text onto more lines where its words
            // need the room; the line breaks of the source stay.
            EXPECT_GE(m.translation.count(QLatin1Char('\n')), m.source.count(QLatin1Char('\n'))) << at;
            EXPECT_EQ(leading(m.translation), leading(m.source)) << at;
            EXPECT_EQ(trailing(m.translation), trailing(m.source)) << at;
            // The temporary byte arrays live until the end of the whole expression, so the
            // pointers stay valid during the call.
            EXPECT_EQ(qm.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData()).toStdString(),
                      m.translation.toStdString())
                << "compiled: " << at;
        }
        // Guards against passing on nothing: with an empty or mostly dropped source file the loop
        // above would have little to check.
        EXPECT_GT(live, 150) << lang.ts;
    }
}

// Texts the code passes to tr() through variables reach lupdate only through
// their markers; without them those windows fall back to the source text.
TEST(Translations, TextsBuiltFromVariablesAreTranslated)
{
    // Pairs of context and source text. Each source must match the code character for character,
    // including its spelling and a leading blank as in " days", or the lookup finds nothing.
    const std::pair<const char*, const char*> samples[] = {
        {"InitStickDialog", "Cancle"},
        {"InitStickDialog", " characters"},
        {"EditTemplateDialog", "Save"},
        {"InitStickByTmpDialog", "Next"},
        {"InitStickByTemplateDialog", "The user's password cannot be empty"},
        {"MainWindow", "GB"},
        {"QObject", " days"},
    };
    for (const TranslationFiles& lang : kTranslated) {
        QTranslator qm;
        ASSERT_TRUE(qm.load(Resourses[lang.qm])) << lang.ts;
        for (const auto& s : samples)
            EXPECT_FALSE(qm.translate(s.first, s.second).isEmpty()) << lang.ts << ": " << s.first << " / " << s.second;
    }
}

// The languages agree on what there is to translate; the English file holds
// no text the others lack.
TEST(Translations, LanguagesHoldTheSameTexts)
{
    // Gives one language's live texts as sorted keys, so the order of entries in the files does
    // not matter, while an entry that occurs twice still makes a difference.
    auto liveKeys = [](const char* lang) {
        QStringList keys;
        for (const Message& m : readTs(QString::fromLatin1(lang))) {
            if (isLive(m))
                keys << m.context + QLatin1Char('\x1f') + m.source;
        }
        keys.sort();
        return keys;
    };
    const QStringList ru = liveKeys("ru");
    EXPECT_FALSE(ru.isEmpty());
    for (const TranslationFiles& lang : kTranslated)
        EXPECT_EQ(liveKeys(lang.ts), ru) << lang.ts;
    // Checked in one direction only: English may hold fewer texts than Russian, but none that
    // Russian lacks.
    for (const QString& key : liveKeys("en"))
        EXPECT_TRUE(ru.contains(key)) << key.toStdString();
}

// The English file replaces only the texts that read differently in English;
// every other English text is the source itself.
TEST(Translations, EnglishCarriesItsCorrections)
{
    struct Correction {
        const char* context;
        const char* source;
        const char* english;
    };
    // The source column is the key of the entry and repeats the wording of the code as it stands.
    // Changing a text in the code changes its key, so this table and the translation files have to
    // follow.
    const Correction corrections[] = {
        {"app_global_state", "Nothing for disconention", "There are no disconnect disks for this user"},
        {"BioDlg", "Cancle", "Cancel"},
        {"BioDlg", "Enter the simbol", "Enter the symbol"},
        {"ChangePwdDialog", "Dialog", "Change Password"},
        {"ConnectSecurePartDialog",
         "Enter password to connect secured patrition:", "Enter password to connect secure partition:"},
        {"FactoryResetDialog", "Dialog", "Factory Reset"},
        {"FactoryResetDialog",
         "Attention. Executing of this case will to reset stik to the factory state. All data in the store will be "
         "lost! Aru you realy sure?",
         "Attention. Execution of this case will to reset this device to the factory state. All data in the store "
         "will be lost! Are you really sure?"},
        {"FactoryResetDialog", "Yes, I'm Shure", "Yes, I'm Sure"},
        {"FactoryResetSelectDialog", "Dialog", "Approve"},
        {"InitStickByTemplateDialog", "Failed to chack default password on slave device",
         "Failed to check default password on slave device"},
        {"IntegrityCtrlDialog", "Checksum of managment application", "Checksum of management application"},
        {"JournalEraseDialog", "Dialog", "Erase event log"},
        {"JournalEraseDialog", "Clear the journal?", "Clear the event log?"},
        {"JournalEraseDialog", "Cancle", "Cancel"},
        {"JournalExportDialog", "Export of journal", "Export of event log"},
        {"JournalExportDialog", "Delete data from journal after export", "Delete data from the event log after export"},
        {"MainWindow", "Information about stick Transl Error", "Information about device"},
        {"MainWindow", "Stick status", "Device status"},
        {"MainWindow", "Managment application", "Management application"},
        {"MainWindow", "Multichanel telephone", "Multichannel telephone"},
        {"MainWindow", "Journal", "Event log"},
        {"MainWindow", "Successful", "Success"},
        {"MainWindow", "Password changed successfuly", "Password changed successfully"},
        {"MainWindow", "Firstly the admin password must be changed!", "Firstly the admin password must be changed"},
        {"ManageDevicesDialog", "Applay", "Apply"},
        {"ManageDevicesDialog", "The template has been written successfully",
         "The template has been saved successfully"},
        {"MessageBox", "Dialog", "Message"},
        {"MessageBox", "Носитель разблокирован", "Device unlocked"},
        {"MessageDialog", "Dialog", "Message"},
        {"ShowTokenInfoDialog", "Просмотр носителя", "Show Token Info"},
        {"SigninDialog", "Dialog", "Sign In"},
        {"SigninDialog", "Cancle", "Cancel"},
        {"InitStickDialog", " characters", " symbols"},
        {"InitStickByTemplateDialog", " characters", " symbols"},
        {"InitStickByTmpDialog", "Cancle", "Cancel"},
        {"InitStickByTmpDialog", "User Password", "User password"},
    };
    // The pages the wizard and the template editor share, in each one's context.
    const Correction pageCorrections[] = {
        {"", "Cancle", "Cancel"},
        {"", "Auto disconnect secured partition after absence activity ",
         "Auto disconnect secured partition after absence activity"},
        {"", "Complexity and lenght of user password", "Complexity and length of user password"},
        {"", "Minimum lenght of password", "Minimum length of password"},
        {"", "Digitals (0-9)", "Digits (0-9)"},
        {"",
         "To work with the device, you will need to install additional components in the operating system, as well "
         "as perform settings with the privileges of a privileged account.",
         "To work with the device, you will need to install additional components in the operating system, as well "
         "as perform settings with the privileges of a privileged account"},
    };
    std::vector<Correction> all(std::begin(corrections), std::end(corrections));
    for (const char* context : {"InitStickDialog", "EditTemplateDialog"}) {
        // Taken by value, because the empty context is filled in for each of the two dialogs: six
        // shared corrections add twelve entries.
        for (Correction c : pageCorrections) {
            c.context = context;
            all.push_back(c);
        }
    }
    const std::vector<Message> messages = readTs(QStringLiteral("en"));
    QTranslator en;
    ASSERT_TRUE(en.load(Resourses[Translations::StolvexEn]));
    int compiled = 0;
    for (const Correction& c : all) {
        const QString context = QString::fromUtf8(c.context);
        const QString source = QString::fromUtf8(c.source);
        // Points into messages, which is not changed afterwards, so the pointer stays valid. If a
        // text occurs twice in the file, the later entry wins.
        const Message* found = nullptr;
        for (const Message& m : messages) {
            if (m.context == context && m.source == source)
                found = &m;
        }
        // A correction for a text that is not in the code yet waits in the file.
        ASSERT_NE(found, nullptr) << c.context << " / " << c.source;
        EXPECT_EQ(found->translation.toStdString(), std::string(c.english)) << c.context;
        // Only entries still in use are looked up in the compiled file. The others have had their
        // wording checked in the source file above and do not count.
        if (isLive(*found)) {
            ++compiled;
            EXPECT_EQ(en.translate(c.context, c.source).toStdString(), std::string(c.english)) << c.context;
        }
    }
    // Keeps the test meaningful: if most corrections dropped out of use, the compiled file would
    // hardly be checked any more.
    EXPECT_GE(compiled, 25);
    // Nothing else is replaced in English.
    for (const Message& m : messages) {
        if (!isLive(m))
            continue;
        bool corrected = false;
        // Matched by context as well as source, because the same source is corrected differently
        // by place: "Dialog" becomes "Change Password" in ChangePwdDialog and "Sign In" in
        // SigninDialog.
        for (const Correction& c : all)
            corrected =
                corrected || (m.context == QString::fromUtf8(c.context) && m.source == QString::fromUtf8(c.source));
        if (!corrected) {
            // An entry without a correction must be empty in both the source and the compiled
            // file; tr() then falls back to the source text.
            EXPECT_TRUE(m.translation.isEmpty()) << where(m);
            EXPECT_TRUE(en.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData()).isEmpty())
                << where(m);
        }
    }
}
