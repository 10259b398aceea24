#pragma once

#include <QString>

class QMainWindow;

namespace pelorin {

class Settings;

// The offset that centres `size` in `available`, halves rounded to the even neighbour.
int centredOffset(int available, int size);

// The window's size from the settings, centred on the work area, then its stored state
// (normal, minimised, maximised).
void placeWindow(QMainWindow& window, const Settings& settings);
// Its size (unless minimised, maximised or full screen) and its state into the settings.
void saveWindowPlacement(const QMainWindow& window, Settings& settings);

// The layout of the menu bar and the tool bar lives in "peltb.ini" beside the settings, as the
// state QMainWindow saves, in an ini line of its own. A damaged state changes nothing.
void restoreBarLayout(QMainWindow& window, const QString& programFolder);
void saveBarLayout(const QMainWindow& window, const QString& programFolder);

}  // namespace pelorin
