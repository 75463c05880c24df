#pragma once

#include "FreeformTextView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// Shows a record's plain text with its links. A long text of many paragraphs goes in with
// the links of its first stretch only; the others are found and given their attribute a
// stretch at a time in the turns of the event loop that follow, so that the window answers
// at once. A text of one long paragraph gets all its links at once: any later link would
// have the whole paragraph laid out again. A text too long to load at once goes in on a
// worker thread, which finds its links too.
class FreeformLinkScanner : public QObject {
    Q_OBJECT

public:
    explicit FreeformLinkScanner(QObject* parent = nullptr);

    void show(FreeformTextView* view, const QString& text);
    // A long rich text goes in on a worker thread, which gives its links their attribute;
    // false, loading nothing, for one that loads at once.
    bool showRtfdInBackground(FreeformTextView* view, const QByteArray& rtfd,
                              const QString& plainText);
    // The links not yet found are left so.
    void stop();
    bool isScanning() const { return m_timer.isActive(); }

    // What one turn scans, about 10 ms of work.
    static constexpr qsizetype StretchATurn = 512 * 1024;

private:
    // The end of the stretch from the position: just after a line's end, or the text's end.
    qsizetype stretchEnd(qsizetype from) const;
    // Safe on any thread.
    static QList<FreeformTextView::Link> linksIn(const QString& text, qsizetype from, qsizetype to);
    static FreeformTextView::LinksIn linksOnAnyThread();
    QList<FreeformTextView::Link> linksIn(qsizetype from, qsizetype to) const;
    void scanMore();

    QPointer<FreeformTextView> m_view;
    QString m_text;
    qsizetype m_position = 0;
    quint64 m_load = 0;
    QTimer m_timer;
};
