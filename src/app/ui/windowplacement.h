#pragma once

#include <QString>

#include "catalog/pictures/thumbgeometry.h"  // centredOffset, which the placing uses

class QMainWindow;

namespace pelorin {

class Settings;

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
