#include "EmailTextReader.h"

#include "HtmlNesting.h"
#include "RichText.h"

#include <QTextDocument>

namespace {

// Nothing is fetched: images and style sheets a message links to stay out.
class DetachedHtmlDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

EmailTextReader::EmailTextReader() = default;

EmailTextReader::~EmailTextReader() = default;

EmailMessage::RecordText EmailTextReader::recordText(const EmailMessage::Content& content,
                                                     bool textOnly)
{
    if (!content.html)
        return {content.text, {}};
    if (!m_document) {
        m_document = std::make_unique<DetachedHtmlDocument>();
        m_document->setUndoRedoEnabled(false);
    }
    // Setting HTML clears the document first: its formats, frames, title and resources.
    QTextDocument& document = *m_document;
    document.setHtml(HtmlNesting::limited(*content.html));
    if (textOnly)
        return {RichText::plainText(document), {}};
    if (document.isEmpty())
        return {};
    return {RichText::plainText(document), RichText::toRtfd(document)};
}
