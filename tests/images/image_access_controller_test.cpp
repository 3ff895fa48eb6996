// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Grants against the real host handlers. Root reads every folder, so a
// folder counts as readable here when the host holds a grant covering it, as
// a sandbox would decide.
#include "images/image_access_controller.h"
#include "images/image_access_flow.h"
#include "native/channel_names.h"

#include "../support/await_task.h"
#include "../support/controller_test_support.h"
#include "in_process_host.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::images;
using nobrel::editor::EditorController;
using nobrel::testing::awaitTask;
using nobrel::testing::InProcessHost;

namespace {

// Runs an image access controller against host handlers in the same process, with the folder
// chooser and the read checks replaced by lambdas. Those checks look up the grants the host
// currently holds, so a grant made through the controller changes what later checks answer. Tests
// script the chooser through `choices`, wait for a grant or restore task, then compare the host's
// grants, the generation and the change signal. Log lines gather in a file-level list because a Qt
// message handler is a plain function and cannot carry the fixture.
QStringList imagesLog;

// Messages of other categories are dropped, not passed on to the previous handler, so they don't
// reach the test output while the fixture lives.
void captureImagesLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("nobrel.images"))
        imagesLog.append(message);
}

class ImageAccessTest : public ::testing::Test
{
protected:
    ImageAccessTest()
    {
        host.attach();
        // The list outlives a single test; lines left by an earlier one would break the exact
        // comparisons below.
        imagesLog.clear();
        previousHandler = qInstallMessageHandler(captureImagesLog);
    }
    // The handler is process-wide, so the previous one goes back in place when the test ends.
    ~ImageAccessTest() override { qInstallMessageHandler(previousHandler); }

    // The callbacks capture the fixture and the controller borrows the host's settings, so a
    // controller must not outlive the fixture. Calling this twice in a test acts out a second run
    // over the same settings.
    std::unique_ptr<ImageAccessController> makeController()
    {
        auto controller = std::make_unique<ImageAccessController>(
            host.messenger(), &host.settings,
            [this](QString start, QString title) -> QCoro::Task<std::optional<QString>> {
                chooserCalls.append(start + QStringLiteral(" | ") + title);
                std::optional<QString> answer;
                // With nothing queued the answer stays empty, which the controller sees as a
                // cancelled chooser.
                if (!choices.isEmpty())
                    answer = choices.takeFirst();
                if (answer && answer->isEmpty())
                    answer.reset();
                co_return answer;
            },
            [this](QString path) -> QCoro::Task<ImageReadState> {
                // A file is judged by its parent folder alone; whether it exists or holds a
                // picture plays no part.
                co_return isGranted(QFileInfo(path).path()) ? ImageReadState::readable : ImageReadState::denied;
            });
        controller->setFolderReadCheck([this](QString folder) -> QCoro::Task<bool> { co_return isGranted(folder); });
        return controller;
    }

    bool isGranted(const QString &folder) const
    {
        // Only the folder asked about goes through `canonical`; the grant keys are compared as the
        // host holds them.
        const QString wanted = canonical(folder);
        const auto held = host.handlers->imageGrantURLs();
        for (auto it = held.begin(); it != held.end(); ++it) {
            // Cover runs downwards only: a grant on `pictures` covers `pictures/a`, but one on
            // `wanted/inside` does not cover `wanted`.
            if (isSameOrInside(wanted, it.key()))
                return true;
        }
        return false;
    }

    InProcessHost host;
    QStringList choices; ///< what the folder chooser answers, in turn (empty string: cancel)
    QStringList chooserCalls;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(ImageAccessTest, PickingTheFolderOrAParentGrantsItAndBumpsTheGenerationOnce)
{
    const QString pictures = host.mkdir(QStringLiteral("pictures"));
    const QString a = host.mkdir(QStringLiteral("pictures/a"));
    const QString b = host.mkdir(QStringLiteral("pictures/b"));
    auto controller = makeController();
    QSignalSpy changed(controller.get(), &ImageAccessController::changed);

    // Only one answer is queued, so a second question would be cancelled and leave a second entry
    // in `chooserCalls`.
    choices = QStringList{pictures};
    // The parent grant covers b too, so the chooser is asked once.
    EXPECT_EQ(awaitTask(controller->grant({a, b})), (QStringList{a, b}));
    EXPECT_EQ(chooserCalls, QStringList{a + QStringLiteral(" | Grant Access")});
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(changed.count(), 1);
    // The folder recorded is the one picked, not the two that were asked for.
    EXPECT_TRUE(controller->granted().contains(pictures));

    // Already readable: no question and no new generation.
    EXPECT_EQ(awaitTask(controller->grant({b})), QStringList{b});
    EXPECT_EQ(controller->generation(), 1);
}

TEST_F(ImageAccessTest, PickingAnUnrelatedFolderOrASubFolderWithdrawsThatGrant)
{
    const QString wanted = host.mkdir(QStringLiteral("wanted"));
    const QString inside = host.mkdir(QStringLiteral("wanted/inside"));
    const QString elsewhere = host.mkdir(QStringLiteral("elsewhere"));
    auto controller = makeController();

    // Neither pick covers `wanted`: one lies beside it, the other beneath it. The grant must leave
    // the stored bookmarks as well as the live handlers, or the next run would bring it back.
    for (const QString &picked : {elsewhere, inside}) {
        choices = QStringList{picked};
        EXPECT_TRUE(awaitTask(controller->grant({wanted})).isEmpty());
        EXPECT_TRUE(host.handlers->imageGrantURLs().isEmpty()) << picked.toStdString();
        EXPECT_TRUE(host.store.bookmarks(nobrel::runner::HostStore::imageGrantBookmarksKey).isEmpty());
    }
    EXPECT_EQ(controller->generation(), 0);

    // Cancelling the chooser moves on to the next folder; `shouldContinue`
    // stops the questions altogether.
    choices = QStringList{QString(), elsewhere};
    chooserCalls.clear();
    awaitTask(controller->grant({wanted, inside}, [] { return true; }));
    EXPECT_EQ(chooserCalls.size(), 2);
    chooserCalls.clear();
    // `choices` is used up by now, but the chooser lambda logs its call before it looks there, so
    // a question would still show.
    awaitTask(controller->grant({wanted, inside}, [] { return false; }));
    EXPECT_TRUE(chooserCalls.isEmpty());
}

TEST_F(ImageAccessTest, GrantsComeBackInTheNextRun)
{
    const QString folder = host.mkdir(QStringLiteral("shots"));
    {
        // The inner scope destroys the first controller before the host attaches again, so only
        // the host's store carries the grant over.
        auto first = makeController();
        choices = QStringList{folder};
        awaitTask(first->grant({folder}));
    }
    // A new host process restores from its store.
    host.attach();
    auto controller = makeController();
    QSignalSpy changed(controller.get(), &ImageAccessController::changed);
    EXPECT_TRUE(awaitTask(controller->restoreGrantsAtStart()));
    EXPECT_EQ(controller->granted(), QSet<QString>{folder});
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(changed.count(), 1);

    // Nothing stored: nothing gained.
    host.store.setBookmarks(nobrel::runner::HostStore::imageGrantBookmarksKey, {});
    host.attach();
    auto empty = makeController();
    // True means the restore finished in time, not that it gained a folder; the generation tells
    // the two apart.
    EXPECT_TRUE(awaitTask(empty->restoreGrantsAtStart()));
    EXPECT_EQ(empty->generation(), 0);
    EXPECT_TRUE(imagesLog.isEmpty());
}

TEST_F(ImageAccessTest, ARestoreThatTakesTooLongIsLoggedAndLeftRunning)
{
    // A host that holds on to the call.
    nobrel::channel::MethodChannel slow(host.link.host(), nobrel::native::channels::imageAccess);
    std::optional<nobrel::channel::MethodResult> held;
    // Keeping a copy of `result` without answering leaves the call pending and lets the test reply
    // after the handler has returned.
    slow.setMethodCallHandler(
        [&](const nobrel::channel::MethodCall &, const nobrel::channel::MethodResult &result) { held = result; });
    auto controller = makeController();
    EXPECT_FALSE(awaitTask(controller->restoreGrantsAtStart(std::chrono::milliseconds(50))));
    EXPECT_EQ(imagesLog, QStringList{QStringLiteral("Restoring image folder access failed: timed out")});

    // The late answer still counts.
    ASSERT_TRUE(held);
    // The reply is a list of folder paths. It arrives after the restore has already returned
    // false, yet still moves the generation from 0 to 1, so the controller has to stay alive until
    // then.
    held->success(QVariantList{host.path()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->generation() == 1; }, 5000));
}

TEST_F(ImageAccessTest, TheDontAskListKeepsEachDocumentOnce)
{
    auto controller = makeController();
    controller->suppress(QStringLiteral("/n/a.md"));
    controller->suppress(QStringLiteral("/n/b.md"));
    controller->suppress(QStringLiteral("/n/a.md"));
    // Reads the settings directly, which pins both the key and the order: a, b, a is stored as a,
    // b.
    EXPECT_EQ(host.settings.value(QStringLiteral("image_access_dont_ask")).toStringList(),
              (QStringList{"/n/a.md", "/n/b.md"}));
    controller->unsuppress(QStringLiteral("/n/a.md"));
    EXPECT_FALSE(controller->isSuppressed(QStringLiteral("/n/a.md")));
    EXPECT_TRUE(controller->isSuppressed(QStringLiteral("/n/b.md")));
}
