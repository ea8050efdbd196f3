// Other systems than Windows: the window is always an SDL window, whose own calls serve it.
#include "opal/application_services/application_window.hpp"

namespace Opal {

void ApplicationWindow::installMessageHook(std::uint32_t) {}
void ApplicationWindow::removeMessageHook() {}
bool ApplicationWindow::detectSystemRefreshRate() { return false; }
bool ApplicationWindow::readSystemWindowPosition(int&, int&) const { return false; }
void ApplicationWindow::restoreOverlappedStyle() {}
void ApplicationWindow::setWin32FullScreen(bool) {}

}  // namespace Opal
