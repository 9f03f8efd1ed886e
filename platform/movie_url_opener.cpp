#include "platform/movie_url_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "engine/base/diagnostics.h"
#include "platform/desktop_web_address.h"

namespace sonavel::platform {

void TMovieUrlOpener::OpenUrl(const std::string& url, const std::string& window) {
    // The window name has no meaning on the desktop: the browser decides where the page opens.
    if (!sonavel::IsWebAddress(url)) {
        ReportOnce("desktop:geturl:" + url.substr(0, 64), "getURL refused (not a web address): " + url.substr(0, 200));
        return;
    }
    const QUrl address(QString::fromStdString(url), QUrl::TolerantMode);
    if (address.isValid()) QDesktopServices::openUrl(address);
}

} // namespace sonavel::platform
