#include "Application.h"

#include "ActionRouter.h"
#include "BackgroundRelease.h"
#include "Document.h"
#include "DocumentController.h"
#include "HiddenWindowFocusFilter.h"
#include "LogOutRequest.h"
#include "RequestHold.h"
#include "Responder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include <optional>

namespace {

class SessionManagerLogOut : public LogOutRequest {
public:
    explicit SessionManagerLogOut(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    void release() override { m_manager.release(); }
    void cancel() override { m_manager.cancel(); }

private:
    QSessionManager& m_manager;
};

} // namespace

Application& Application::shared()
{
    static Application application;
    return application;
}

Application::Application()
{
    if (QCoreApplication* core = QCoreApplication::instance())
        core->installEventFilter(this);
    HiddenWindowFocusFilter::install();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            SessionManagerLogOut request(manager);
            logOut(request);
        });
}

void Application::finishLaunchingWhenRunning()
{
    QTimer::singleShot(0, this, [this] {
        m_running = true;
        if (m_delegate)
            m_delegate->applicationDidFinishLaunching();
        Q_EMIT didFinishLaunching();
    });
}

void Application::setDelegate(ApplicationDelegate* delegate)
{
    m_delegate = delegate;
    m_askingDelegate = false;
    m_replyWhileAsking.reset();
    m_awaitingReply = false;
    m_reviewingDocuments = false;
    m_quitting = false;
}

void Application::terminate()
{
    if (m_awaitingReply || m_reviewingDocuments || m_quitting)
        return;
    // A quit closes what a save's worker may still be reading: it goes on once the save
    // has ended, with its questions.
    if (RequestHold::shared().isHolding()) {
        RequestHold::shared().run(this, [this] { terminate(); });
        return;
    }
    if (!m_delegate) {
        reviewDocumentsThenQuit();
        return;
    }
    // A delegate may answer "later" after it already replied (a question run modally).
    m_awaitingReply = true;
    m_askingDelegate = true;
    m_replyWhileAsking.reset();
    const ApplicationDelegate::TerminateReply reply = m_delegate->applicationShouldTerminate();
    m_askingDelegate = false;
    switch (reply) {
    case ApplicationDelegate::TerminateReply::Now:
        m_awaitingReply = false;
        reviewDocumentsThenQuit();
        break;
    case ApplicationDelegate::TerminateReply::Later:
        if (m_replyWhileAsking) {
            m_awaitingReply = false;
            if (*m_replyWhileAsking)
                reviewDocumentsThenQuit();
            else
                Q_EMIT terminationCancelled();
        }
        break;
    case ApplicationDelegate::TerminateReply::Cancel:
        m_awaitingReply = false;
        Q_EMIT terminationCancelled();
        break;
    }
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!m_awaitingReply)
        return;
    if (m_askingDelegate) {
        m_replyWhileAsking = shouldTerminate;
        return;
    }
    m_awaitingReply = false;
    if (shouldTerminate)
        reviewDocumentsThenQuit();
    else
        Q_EMIT terminationCancelled();
}

void Application::reviewDocumentsThenQuit()
{
    m_reviewingDocuments = true;
    DocumentController::shared().reviewUnsavedDocuments([this](bool mayClose) {
        m_reviewingDocuments = false;
        if (mayClose) {
            quitNow();
            return;
        }
        Q_EMIT terminationCancelled();
    });
}

void Application::logOut(LogOutRequest& request)
{
    // Nothing may be asked: every document stays as it is, neither saved nor lost unasked.
    if (!request.allowsInteraction())
        return;
    std::optional<bool> quits;
    if (m_quitting) {
        quits = true;
    } else {
        QEventLoop decided;
        connect(this, &Application::willTerminate, &decided, [&quits, &decided] {
            quits = true;
            decided.quit();
        });
        connect(this, &Application::terminationCancelled, &decided, [&quits, &decided] {
            quits = false;
            decided.quit();
        });
        // The Quit command's own path, so that log-out asks just what Quit asks.
        if (!ActionRouter::sendAction(QStringLiteral("quit:"), dynamic_cast<Responder*>(m_delegate),
                                      this))
            terminate();
        // A question shown as a sheet is answered later: the session waits for it.
        if (!quits && isDecidingTermination())
            decided.exec();
    }
    request.release();
    if (!quits.value_or(false))
        request.cancel();
}

void Application::lastWindowClosed()
{
    if (m_delegate && m_delegate->applicationShouldTerminateAfterLastWindowClosed())
        terminate();
}

void Application::quitNow()
{
    m_quitting = true;
    // The system takes back the memory of what closes now at once; freeing it would only
    // keep the user waiting.
    BackgroundRelease::setKeeping(true);
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    // Every document said what becomes of its changes: what is left closes unasked.
    const std::vector<Document*> open = DocumentController::shared().documents();
    for (auto document = open.rbegin(); document != open.rend(); ++document)
        (*document)->close();
    Q_EMIT willTerminate();
    QCoreApplication::quit();
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationActivate &&
        m_delegate)
        m_delegate->applicationDidBecomeActive();
    return QObject::eventFilter(watched, event);
}
