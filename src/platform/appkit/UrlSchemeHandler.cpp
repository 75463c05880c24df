/*
 * Asks GIO for the desktop's default program for a URI scheme. open checks that such a program
 * exists before launching it, and its result says only whether the launch began.
 */
#include "UrlSchemeHandler.h"

#include <gio/gio.h>

namespace UrlSchemeHandler {

bool hasHandler(const QString& scheme)
{
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
    if (!handler)
        return false;
    // The handler is looked up only to see that one exists, so the reference GIO returns is
    // released at once.
    g_object_unref(handler);
    return true;
}

bool open(const QUrl& url)
{
    if (!hasHandler(url.scheme()))
        return false;
    GError* error = nullptr;
    const bool started =
        g_app_info_launch_default_for_uri(url.toEncoded().constData(), nullptr, &error);
    if (error)
        g_error_free(error);
    return started;
}

} // namespace UrlSchemeHandler
