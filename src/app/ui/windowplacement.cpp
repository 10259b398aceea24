/*
 * Keeps the main window's placement in the settings and its bar layout in a separate ini file.
 * placeWindow clamps the stored size and centres the window on the work area, and only after that
 * applies the stored state. saveWindowPlacement writes the size only for a plain window, so a
 * maximised or minimised window keeps the normal size it had before. The stored state is 0 for
 * normal, 1 for minimised and 2 for maximised.
 */
#include "app/ui/windowplacement.h"

#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

#include "common/inifile.h"
#include "common/settings.h"

namespace pelorin {

namespace {
constexpr int kMaxWindowSide = 16384;
}  // namespace

void placeWindow(QMainWindow& window, const Settings& s) {
    const int stored = s.read(keys::WindowState);
    // A maximised window that stays maximised keeps its place; moving it would only flicker.
    if (window.isVisible() && window.isMaximized() && stored == 2) return;
    // Each side is held between the window's minimum and 16384. For example, a stored height of 0
    // becomes minimumHeight.
    const int h = std::clamp(s.read(keys::Height), window.minimumHeight(), kMaxWindowSide);
    const int w = std::clamp(s.read(keys::Width), window.minimumWidth(), kMaxWindowSide);
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the work area is taken as the window's own size at the origin.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, w, h);
    Qt::WindowStates state = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    window.setWindowState(state);  // a maximised window would not take the size
    window.resize(w, h);
    window.move(work.left() + centredOffset(work.width(), w), work.top() + centredOffset(work.height(), h));
    // Minimised or maximised is added back only after resize and move, so the centred geometry is
    // the normal one the window returns to.
    if (stored == 1) state |= Qt::WindowMinimized;
    if (stored == 2) state |= Qt::WindowMaximized;
    window.setWindowState(state);
}

void saveWindowPlacement(const QMainWindow& window, Settings& s) {
    const Qt::WindowStates state = window.windowState();
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        s.write(keys::Height, window.height());
        s.write(keys::Width, window.width());
    }
    // Minimised wins when both flags are set, and full screen alone stores 0.
    s.write(keys::WindowState, state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0);
}

void restoreBarLayout(QMainWindow& window, const QString& programFolder) {
    IniFile layout(QDir(programFolder).filePath(QLatin1String(kToolbarLayoutFileName)));
    const QByteArray state =
        QByteArray::fromBase64(layout.readText(QStringLiteral("Layout"), QStringLiteral("State")).toLatin1());
    // An empty decoded state, as from a missing line, leaves the bars as they were built.
    if (!state.isEmpty()) window.restoreState(state);
}

void saveBarLayout(const QMainWindow& window, const QString& programFolder) {
    IniFile layout(QDir(programFolder).filePath(QLatin1String(kToolbarLayoutFileName)));
    layout.writeText(QStringLiteral("Layout"), QStringLiteral("State"),
                     QString::fromLatin1(window.saveState().toBase64()));
}

}  // namespace pelorin
