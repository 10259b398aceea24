#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelorin {

class Catalog;

// "E-mail samples": the samples go into the folder "Outbox" of the program folder and from there
// into a new message of the user's mail program.

inline constexpr const char* kOutboxFolderName = "Outbox";
// Inside "Outbox": the names of the files the program wrote there, so that only those are ever
// deleted. Hidden, as it is no attachment.
inline constexpr const char* kOutboxListName = ".pelorin-outbox";

struct OutboxFill {
    QString folder;      // the Outbox folder
    QStringList files;   // the attachments written, in the export list's order
    QList<int> missing;  // FileIDs without a picture record, skipped
    QString error;       // empty when every sample was written
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Deletes from "Outbox" the files an earlier use wrote (other files and folders stay), then writes
// the sample of each picture of the export list there as it is stored, named by sampleFileName.
// A picture listed twice is attached once. Refuses, writing nothing, when "Outbox" is a link or
// not a folder. `progress` is told the samples written after each one.
OutboxFill fillOutbox(Catalog& catalog, const QString& albumFolder, const QString& programFolder,
                      const QList<int>& fileIds, const std::function<void(int handled)>& progress = {});

// The environment variable that, when set, names the mail program to run instead of xdg-email.
inline constexpr const char* kMailProgramVariable = "PELORIN_XDG_EMAIL";
// The mail program: the variable's value when set, else xdg-email found on PATH; empty when none.
QString mailProgram();
// Its arguments: subject "My images", body "See attachments" and every file attached in order.
QStringList mailArguments(const QStringList& files);

struct MailComposed {
    QString message;  // empty when the program took the files; else what the user reads
    QString detail;   // why it failed, for a log
    [[nodiscard]] bool ok() const { return message.isEmpty(); }
};

// Runs `program` on the files (no shell sees them) and waits for it to end. Fails when the
// program is missing, cannot start or ends other than with 0; the message then names xdg-email
// and where the samples are.
MailComposed composeMail(const QString& program, const QStringList& files, const QString& outboxFolder);

}  // namespace pelorin
