#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <optional>

class QAction;

namespace pelorin {

struct AppContext;

// The commands on the chosen pictures' samples and original files: "Export samples" and "Export
// node samples", "Generate file list", "Open file", "Explore file", "Open file with...", "Copy
// sample" and "Copy file path".
class FileActionsController : public QObject {
    Q_OBJECT
public:
    explicit FileActionsController(AppContext& context, QObject* parent = nullptr);

    // Saves the samples of these pictures: one through the save dialog, more into a chosen folder.
    void saveSamples(const QList<int>& fileIds);
    void generateFileList();
    void openFile();
    void exploreFile();
    void openFileWith();
    void copySample();
    void copyFilePath();

private:
    void createCommands();
    // Whether "Copy sample" and "Copy file path" may act: a box is active and either its
    // thumbnails have the keyboard focus after a click, or the preview window is in front.
    [[nodiscard]] bool copyEnabled() const;
    // The current picture's original file where it lies now; null when it is not to be had.
    std::optional<QByteArray> currentOriginal();

    AppContext& mContext;
};

}  // namespace pelorin
