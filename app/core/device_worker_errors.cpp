/*
 * Turns a caught failure into user text by rethrowing it and letting the first matching handler
 * choose, so the applet handler has to stand before the general one.
 */
#include "core/device_worker_errors.h"

#include "stolvex/StolvexAppletException.h"
#include "ui/TextTables.h"

QString appletErrorText(const StolvexAppletException& e)
{
    return AppletExceptionToUser::errorsInstance[e.code];
}

QString deviceErrorText(std::exception_ptr error, const QString& stdFormat, const QString& undefinedText)
{
    try {
        std::rethrow_exception(error);
    } catch (const StolvexAppletException& e) {
        return appletErrorText(e);
    } catch (const std::exception& e) {
        return stdFormat.arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return undefinedText;
    }
}
