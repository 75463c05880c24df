/*
 * Turns a --service command line into a service name and a pasteboard for the services endpoint.
 * parse accepts the option, then add-text or add-link, then at most one text argument. A given
 * text becomes the pasteboard's only content; otherwise the clipboard's formats that the endpoint
 * lists are copied. Any other shape, or add-text with nothing to add, leaves a message in error
 * and returns no command.
 */
#include "ServiceCommand.h"

#include "Localization.h"
#include "ServicesEndpoint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QString serviceOption = QStringLiteral("--service");

} // namespace

bool ServiceCommand::isServiceCommand(const QStringList& arguments)
{
    // Only the first argument is checked; --service in any other position does not count.
    return !arguments.isEmpty() && arguments.front() == serviceOption;
}

std::optional<ServiceCommand> ServiceCommand::parse(const QStringList& arguments, QString& error)
{
    const QString usage =
        localized(QStringLiteral("Usage: norva --service add-text|add-link [TEXT]"));
    // Two or three arguments are accepted, for example "--service add-text hello" or just
    // "--service add-link".
    if (!isServiceCommand(arguments) || arguments.size() < 2 || arguments.size() > 3) {
        error = usage;
        return std::nullopt;
    }
    ServiceCommand command;
    if (arguments[1] == QLatin1String("add-text"))
        command.service = QStringLiteral("addToPreferred");
    else if (arguments[1] == QLatin1String("add-link"))
        command.service = QStringLiteral("addToPreferredWithURL");
    else {
        error = usage;
        return std::nullopt;
    }
    command.pasteboard = std::make_shared<QMimeData>();
    // A given text wins over the clipboard, which is then not read at all.
    if (arguments.size() == 3) {
        command.pasteboard->setText(arguments[2]);
        return command;
    }
    if (const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData()) {
        for (const QString& type : ServicesEndpoint::pasteboardTypes()) {
            // Only formats the endpoint lists are copied, each under its own type.
            if (clipboard->hasFormat(type))
                command.pasteboard->setData(type, clipboard->data(type));
        }
    }
    // Sent on, a text service would only leave an empty record behind; a web page is
    // added without a paste.
    if (command.pasteboard->formats().isEmpty() &&
        command.service == QLatin1String("addToPreferred")) {
        error = localized(QStringLiteral("The clipboard holds no text or picture to add."));
        return std::nullopt;
    }
    return command;
}
