#pragma once

// pelorin-cli as scripts run it, for the command tests; PELORIN_CLI names the built program.

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <functional>

#include <gtest/gtest.h>

#include "app/appsession.h"
#include "catalog/tables.h"
#include "support/scriptedprompts.h"

namespace pelorin::test {

struct CliResult {
    int code = -1;  // -1: it did not end normally within a minute
    QString out, err;
};

// Runs pelorin-cli on the program folder `home` with `args`, in `folder` (the test's own when
// empty).
inline CliResult runCli(const QString& home, const QStringList& args, const QString& folder = {}) {
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(QStringLiteral(PELORIN_CLI), QStringList{"--home", home} + args);
    CliResult r;
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    return r;
}

// Makes the Main album of the program folder `home` as a first start does, lets `fill` add to its
// tables, and closes it, writing them; returns the album's folder.
inline QString makeMainAlbum(const QString& home, const std::function<void(Catalog&)>& fill = {}) {
    ScriptedPrompts prompts;
    AppSession shell(home);
    EXPECT_TRUE(shell.openAlbum(prompts));
    const QString folder = shell.albumFolder();
    if (fill) fill(shell.catalog());
    EXPECT_TRUE(shell.close().isEmpty());
    return folder;
}

}  // namespace pelorin::test
