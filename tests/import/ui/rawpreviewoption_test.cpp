#include <gtest/gtest.h>

#include <QCheckBox>

#include "common/settings.h"
#include "import/rescan.h"
#include "import/ui/addimagesdialog.h"
#include "import/ui/importcontroller.h"
#include "support/fakecontext.h"

namespace pelorin::test {
namespace {

// The check box starts on, is kept by "Save options" under its own key, and what it shows goes
// with the run, in the Add dialog and in a rescan alike.
TEST(RawPreviewOption, TheCheckBoxIsSavedAndGoesWithTheRun) {
    FakeContext ctx;
    ImportController imports(ctx.context);
    AddImagesDialog* d = imports.addImagesDialog();
    d->resetToSavedOptions();
    EXPECT_EQ(d->rawPreviewCheck()->text(), QStringLiteral("Use the camera's preview for RAW files"));
    EXPECT_TRUE(d->rawPreviewCheck()->isChecked());
    EXPECT_TRUE(d->request().sample.useRawPreview);
    EXPECT_TRUE(savedImportSettings(ctx.settings()).useRawPreview);

    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        d->rawPreviewCheck()->setChecked(on);
        d->saveShownOptions();
        EXPECT_EQ(ctx.settings().read(keys::UseRawPreview), on);
        EXPECT_EQ(savedImportSettings(ctx.settings()).useRawPreview, on);
        d->rawPreviewCheck()->setChecked(!on);
        d->resetToSavedOptions();  // read back as the next showing does
        EXPECT_EQ(d->rawPreviewCheck()->isChecked(), on);
        EXPECT_EQ(d->request().sample.useRawPreview, on);
    }

    ctx.settings().write(keys::UseRawPreview, false);
    d->setRescanFileCount(2);
    d->resetToSavedOptions();
    EXPECT_TRUE(d->rawPreviewCheck()->isEnabled());
    EXPECT_FALSE(d->request().sample.useRawPreview);
    d->rawPreviewCheck()->setChecked(true);
    EXPECT_TRUE(d->request().sample.useRawPreview);
    d->setRescanFileCount(0);
}

}  // namespace
}  // namespace pelorin::test
