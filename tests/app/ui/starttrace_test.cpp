// The start trace of bench/scale_bench.sh: with PELORIN_START_TRACE the started program tells once
// when it drew its first page of thumbnails, and with "quit" it then ends as "Exit" does; without
// the variable it says nothing.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "browse/ui/gridcontroller.h"
#include "browse/ui/thumbnailbox.h"
#include "support/windowfixture.h"

namespace pelorin::test {
namespace {

constexpr int kPictures = 3;

// The times of every trace line in `err`.
std::vector<long long> traceTimes(const QByteArray& err) {
    static const QRegularExpression line(QStringLiteral("^first page drawn (-?\\d+)$"),
                                         QRegularExpression::MultilineOption);
    std::vector<long long> times;
    for (auto it = line.globalMatch(QString::fromUtf8(err)); it.hasNext();)
        times.push_back(it.next().captured(1).toLongLong());
    return times;
}

int picturesIn(const QString& folder) {
    Catalog c;
    return c.openAlbum(folder).isEmpty() ? c.pictureTable().recordCount() : -1;
}

struct TraceCase {
    const char* value;
    bool endsByItself;
};

class StartTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(StartTrace, TheStartedProgramTellsOnceWhenItsFirstPageIsDrawn) {
    const TraceCase& c = GetParam();
    TempHome home;
    const QString album = home.file(QStringLiteral("Albums/Main"));
    addPictureRecords(album, kPictures);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELORIN_HOME"), home.path());
    env.insert(QStringLiteral("PELORIN_START_TRACE"), QString::fromLatin1(c.value));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    QElapsedTimer sinceStart;
    sinceStart.start();
    program.start(QStringLiteral(PELORIN_PROGRAM_DIR "/pelorin"), {});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray err;
    const bool traced = waitUntil(
        [&] {
            err += program.readAllStandardError();
            return !traceTimes(err).empty();
        },
        120000);
    const long long waited = sinceStart.elapsed();
    if (!traced) program.kill();
    ASSERT_TRUE(traced) << err.toStdString();
    if (!c.endsByItself) {
        EXPECT_EQ(program.state(), QProcess::Running);
        program.terminate();  // a logout's SIGTERM: closes as "Exit" does
    }
    ASSERT_TRUE(program.waitForFinished(120000));
    err += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const std::vector<long long> times = traceTimes(err);
    ASSERT_EQ(times.size(), 1u) << err.toStdString();
    // Counted from the process's start, which lies within the wait; the start is known to a clock
    // tick (10 ms) only.
    EXPECT_GE(times[0], 0);
    EXPECT_LE(times[0], waited + 20);
    EXPECT_EQ(picturesIn(album), kPictures);
}

INSTANTIATE_TEST_SUITE_P(Values, StartTrace,
                         ::testing::Values(TraceCase{"quit", true}, TraceCase{"1", false}),
                         [](const auto& info) {
                             return std::string(info.param.endsByItself ? "Quit" : "Stay");
                         });

// Standard error written to a file while the object lives.
class CapturedStderr {
public:
    CapturedStderr() {
        mFile.open();
        std::fflush(stderr);
        mSaved = ::dup(STDERR_FILENO);
        ::dup2(mFile.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { release(); }
    QByteArray text() {
        release();
        mFile.seek(0);
        return mFile.readAll();
    }

private:
    void release() {
        if (mSaved < 0) return;
        std::fflush(stderr);
        ::dup2(mSaved, STDERR_FILENO);
        ::close(mSaved);
        mSaved = -1;
    }
    QTemporaryFile mFile;
    int mSaved = -1;
};

TEST(StartTraceOff, PaintingPagesSaysNothing) {
    qunsetenv("PELORIN_START_TRACE");
    WindowFixture f;
    addPictureRecords(f.album(QStringLiteral("Main")), kPictures);
    MainWindow& w = f.open();
    CapturedStderr captured;
    w.show();
    ASSERT_TRUE(
        waitUntil([&] { return w.grid()->gridBox() && w.grid()->gridBox()->thumbCount() == kPictures; }));
    (void)w.grab();  // paints the page
    (void)w.grid()->gridBox()->grab();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(traceTimes(captured.text()).empty());
}

}  // namespace
}  // namespace pelorin::test
