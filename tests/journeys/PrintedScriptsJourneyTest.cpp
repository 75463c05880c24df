// Names in Chinese, Japanese and Korean print as letters on labels and envelopes: in the PDF's
// text and in the page window, with a font of the machine that has their glyphs.
#include "TemplatesJourneyFixture.h"

#include "PageView.h"
#include "PdfReader.h"
#include "TemplatePageWindowController.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

// Fixture for printing names in Chinese, Japanese and Korean; it adds a font check, a glyph check
// and screenshot saving to the templates fixture.
class PrintedScriptsJourneyTest : public TemplatesJourneyTest {
protected:
    void SetUp() override
    {
        // The skip comes before the base SetUp, so a machine without such a font does no fixture
        // work.
        if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
            GTEST_SKIP() << "no font of this machine has Chinese letters (scripts/packages "
                            "installs one)";
        TemplatesJourneyTest::SetUp();
    }

    // The characters of the text that the font, or the font the system falls back on,
    // draws as a box: they have no glyph.
    static QString drawnAsBoxes(const QString& text, const QFont& font)
    {
        // One line must be created and the layout ended before glyphRuns() returns anything.
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QString boxes;
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QList<quint32> indexes = run.glyphIndexes();
            glyphs += indexes.size();
            // Glyph index 0 is a font's missing-glyph box; the run's font family is collected so a
            // failure names the font that lacked it.
            if (std::find(indexes.cbegin(), indexes.cend(), 0u) != indexes.cend())
                boxes += run.rawFont().familyName() + QLatin1Char(' ');
        }
        // With no glyphs at all the whole text is returned, so an empty layout fails the check
        // instead of passing it. For example, "王小明" laid out in a font without those letters gives
        // that font's family name plus a space.
        return glyphs == 0 ? text : boxes;
    }

    static void saveGrab(QWidget* window, const QString& name)
    {
        // mkpath creates the folder on the first run and does nothing once it exists.
        const QString folder = QDir::temp().filePath(QStringLiteral("norva-journeys"));
        QDir().mkpath(folder);
        window->grab().save(QDir(folder).filePath(name));
    }

    const QStringList m_names{"王小明", "陳美玲", "山田太郎", "김민준"};
};

QString withoutBlanks(QString text)
{
    // "\\s" removes spaces and line breaks alike, so a name still matches if the PDF's extracted
    // text splits it.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

TEST_F(PrintedScriptsJourneyTest, ChineseJapaneseAndKoreanNames_PrintAsLettersOnLabelsAndEnvelopes)
{
    copyFixtureOf("template", "cjk-people.nv3", "People.nv3");
    // A single label with no margins, so each page holds one envelope.
    const QString envelope = writeLabels("Templates/People.zenv", [](PlistDictionary& settings) {
        settings.insert("IsEnvelope", true);
        settings.insert("Width", 684.0);
        settings.insert("Height", 297.0);
        settings.insert("LabelColumns", 1);
        settings.insert("LabelRows", 1);
        settings.insert("LabelTopMargin", 0.0);
        settings.insert("LabelLeftMargin", 0.0);
    });
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    // The answer is queued before Ctrl+O, so the open panel returns the envelope file.
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(envelope)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    auto* envelopes = qobject_cast<TemplateDocument*>(
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(envelope)));
    ASSERT_TRUE(envelopes);

    const struct {
        TemplateDocument* document;
        const char* pdf;
    } cases[] = {{labels, "labels.pdf"}, {envelopes, "envelopes.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf);
        auto* page = static_cast<TemplatePageWindowController*>(
            c.document->windowControllers().front().get());
        QWidget* window = page->window();
        activate(window);
        const QString pdf = m_dir.filePath(c.pdf);
        m_presenter.answerPrintJob(true, pdf);
        QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
        // clear() empties the recorded jobs, so the next case also expects exactly one.
        ASSERT_EQ(m_presenter.printJobs().size(), 1);
        m_presenter.clear();
        const QString printed = withoutBlanks(PdfReader::text(pdf));
        for (const QString& name : m_names)
            EXPECT_TRUE(printed.contains(name))
                << name.toStdString() << " not in " << printed.toStdString();
        EXPECT_TRUE(printed.contains("北京市朝阳区建国路88号")) << printed.toStdString();

        // On screen the letters have glyphs, in the font the page draws them in.
        QTest::qWait(50);
        saveGrab(window, QString::fromLatin1(c.pdf).replace(".pdf", ".png"));
        const QFont shown = page->pageView()->font();
        for (const QString& name : m_names)
            EXPECT_EQ(drawnAsBoxes(name, shown), QString()) << name.toStdString();
    }
}
