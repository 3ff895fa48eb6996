// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The question flow with a real editor on real notes, a scripted dialog and
// the real host handlers.
#include "images/image_access_flow.h"
#include "setup/editor_setup.h"

#include "../support/await_task.h"
#include "../support/controller_test_support.h"
#include "in_process_host.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::images;
using nobrel::editor::createEditorController;
using nobrel::editor::EditorController;
using nobrel::testing::awaitTask;
using nobrel::testing::InProcessHost;

namespace {

// Drives the image access questions from a note open in an editor down to the host's grants, with
// the chooser, dialog, message and read checks supplied as lambdas. A test opens a note, sets
// `answer` for the dialog and `picks` for the chooser, then compares the flow's result with the
// recorded folders and messages. Readability follows the host's grants, so a grant in one run
// changes what the next finds. With no answer set, the dialog waits for its dismiss flag, which
// lets a document switch close it. The last test goes through the on-open watcher instead of
// calling the flow directly.
class ImageAccessFlowTest : public ::testing::Test
{
protected:
    ImageAccessFlowTest()
    {
        host.attach();
        pictures = host.mkdir(QStringLiteral("pictures"));
        // The content need not be a real picture, since the read check below looks only at the
        // parent folder's grants.
        host.write(QStringLiteral("pictures/a.png"), "png");
        controller = std::make_unique<ImageAccessController>(
            host.messenger(), &host.settings,
            [this](QString, QString) -> QCoro::Task<std::optional<QString>> {
                std::optional<QString> answer;
                // An empty list and an empty string both come out as a cancelled chooser.
                if (!picks.isEmpty())
                    answer = picks.takeFirst();
                if (answer && answer->isEmpty())
                    answer.reset();
                co_return answer;
            },
            [this](QString path) -> QCoro::Task<ImageReadState> {
                co_return granted(QFileInfo(path).path()) ? ImageReadState::readable : ImageReadState::denied;
            });
        controller->setFolderReadCheck([this](QString folder) -> QCoro::Task<bool> { co_return granted(folder); });
        editor = createEditorController();

        window.isShown = [this] { return shown; };
        window.showGrantDialog = [this](std::shared_ptr<DismissFlag> dismiss,
                                        QStringList folders) -> QCoro::Task<std::optional<ImageAccessChoice>> {
            // Recorded before the lambda can suspend, so a test can tell that a dialog is up while
            // it is still waiting.
            dialogs.append(folders);
            if (whileAsking)
                whileAsking();
            if (!answer) {
                // `whileAsking` may already have set the flag. Waiting for `changed` after it has
                // fired would never end, so the flag is checked first.
                if (!dismiss->isSet()) {
                    auto waiting = qCoro(dismiss.get(), &DismissFlag::changed);
                    co_await waiting;
                }
            }
            // Unlike `picks`, the answer is not used up: it serves every later dialog until a test
            // sets another. After a dismissal it is still empty.
            co_return answer;
        };
        window.showMessage = [this](QString text) -> QCoro::Task<> {
            messages.append(text);
            co_return;
        };
    }

    bool granted(const QString &folder) const
    {
        const auto held = host.handlers->imageGrantURLs();
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (isSameOrInside(canonical(folder), it.key()))
                return true;
        }
        return false;
    }

    // The image path goes into the link as given, so it may be absolute or relative to the note.
    QString note(const QString &name, const QString &image)
    {
        return host.write(name, (QStringLiteral("# Note\n\n![shot](") + image + QStringLiteral(")")).toUtf8());
    }

    // Waits for the whole flow, so a dialog needs either an answer or something that dismisses it.
    ImageAccessFlowResult run(bool manual = false)
    {
        return manual ? awaitTask(runManualImageAccessFlow(controller.get(), window, editor))
                      : awaitTask(runImageAccessFlow(controller.get(), window, editor));
    }

    // Declared before the controller and so destroyed after it, because the controller keeps a
    // pointer to the host's settings.
    InProcessHost host;
    QString pictures;
    std::unique_ptr<ImageAccessController> controller;
    std::shared_ptr<EditorController> editor;
    ImageAccessWindow window;
    bool shown = true;
    QStringList picks;
    std::optional<ImageAccessChoice> answer;
    std::function<void()> whileAsking;
    QList<QStringList> dialogs;
    QStringList messages;
};

} // namespace

TEST_F(ImageAccessFlowTest, NotNowWithTheBoxTickedStopsAskingUntilTheCommandIsUsed)
{
    const QString doc = note(QStringLiteral("notes/a.md"), pictures + QStringLiteral("/a.png"));
    awaitTask(editor->openFile(doc));

    // The first value is whether to grant, the second whether the box is ticked.
    answer = ImageAccessChoice{false, true};
    EXPECT_EQ(run(), ImageAccessFlowResult::declined);
    // The dialog is given the folder holding the image, not the image itself.
    EXPECT_EQ(dialogs, QList<QStringList>{QStringList{pictures}});
    EXPECT_TRUE(controller->isSuppressed(doc));

    // The document is now on the list, so this run ends before a dialog opens.
    EXPECT_EQ(run(), ImageAccessFlowResult::notAsked);
    EXPECT_EQ(dialogs.size(), 1);

    // The command asks again and takes the document off the list.
    picks = QStringList{pictures};
    answer = ImageAccessChoice{true, false};
    EXPECT_EQ(run(true), ImageAccessFlowResult::granted);
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_FALSE(controller->isSuppressed(doc));
    EXPECT_EQ(controller->generation(), 1);

    // Now everything is readable: no dialog, and the command says so.
    EXPECT_EQ(run(), ImageAccessFlowResult::nothingToGrant);
    EXPECT_EQ(run(true), ImageAccessFlowResult::nothingToGrant);
    EXPECT_EQ(dialogs.size(), 2);
    // Two runs found nothing to grant but only one message appears: the automatic run stays
    // silent.
    EXPECT_EQ(messages, QStringList{kAllImagesReadableMessage});
}

TEST_F(ImageAccessFlowTest, TheBoxOnlyListsTheDocumentWhenSomeFolderStaysUnreadable)
{
    // From `notes/`, this relative link leads to the same `pictures` folder that is picked further
    // down.
    const QString doc = note(QStringLiteral("notes/a.md"), QStringLiteral("../pictures/a.png"));
    awaitTask(editor->openFile(doc));
    answer = ImageAccessChoice{true, true};
    picks = QStringList{QString()}; // cancelled
    // Agreeing in the dialog but cancelling the chooser counts as declined. The folder stays
    // unreadable, so the ticked box takes effect.
    EXPECT_EQ(run(), ImageAccessFlowResult::declined);
    EXPECT_TRUE(controller->isSuppressed(doc));

    // Left on the list, the document would make the next automatic run return `notAsked`.
    controller->unsuppress(doc);
    picks = QStringList{pictures};
    EXPECT_EQ(run(), ImageAccessFlowResult::granted);
    // The box was ticked this time too, but no folder stayed unreadable.
    EXPECT_FALSE(controller->isSuppressed(doc));
}

TEST_F(ImageAccessFlowTest, SwitchingDocumentsWhileAskingClosesTheDialog)
{
    const QString first = note(QStringLiteral("notes/a.md"), pictures + QStringLiteral("/a.png"));
    const QString second = host.write(QStringLiteral("notes/b.md"), "plain");
    awaitTask(editor->openFile(first));
    // No `answer` is set, so `run()` can end only if opening the second note sets the dismiss
    // flag.
    whileAsking = [this, second] { editor->openFile(second); };
    EXPECT_EQ(run(), ImageAccessFlowResult::declined);
    EXPECT_EQ(editor->path(), second);
    // A dialog closed by a switch reports declined, yet does not list the document.
    EXPECT_FALSE(controller->isSuppressed(first));
}

TEST_F(ImageAccessFlowTest, OnOpenChecksOneDocumentAtATimeAndOnlyTheLatestWaiting)
{
    const QString a = note(QStringLiteral("notes/a.md"), pictures + QStringLiteral("/a.png"));
    const QString b = note(QStringLiteral("notes/b.md"), pictures + QStringLiteral("/a.png"));
    const QString c = note(QStringLiteral("notes/c.md"), pictures + QStringLiteral("/a.png"));
    nobrel::framework::QueuedFrameScheduler frames;
    // Neither grants nor lists anything, so `pictures` is still unreadable when C's turn comes and
    // a second dialog opens.
    answer = ImageAccessChoice{false, false};
    // Dialogs stay up until the test lets them go.
    auto release = std::make_shared<DismissFlag>();
    // This dialog ignores the dismiss flag it is handed, so opening B and C leaves A's question
    // up. It has to be in place before `window` goes to the watcher.
    window.showGrantDialog = [this, release](std::shared_ptr<DismissFlag>,
                                             QStringList folders) -> QCoro::Task<std::optional<ImageAccessChoice>> {
        dialogs.append(folders);
        if (!release->isSet()) {
            auto waiting = qCoro(release.get(), &DismissFlag::changed);
            co_await waiting;
        }
        co_return answer;
    };
    ImageAccessOnOpen onOpen(editor, controller.get(), window, &frames);
    awaitTask(editor->openFile(a));
    EXPECT_EQ(onOpen.runningPath(), a);
    EXPECT_TRUE(dialogs.isEmpty()); // the check waits for the document's first frame
    frames.frameDrawn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.size() == 1; }, 5000));

    awaitTask(editor->openFile(b));
    awaitTask(editor->openFile(c));
    EXPECT_EQ(onOpen.runningPath(), a);
    // There is one waiting slot: B took it first and C replaced it.
    EXPECT_EQ(onOpen.pendingPath(), c);

    // The flag stays set, so A's dialog ends now and C's will return at once. C still waits for a
    // frame of its own, which `hasPending` shows.
    release->set();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.hasPending(); }, 5000));
    EXPECT_EQ(onOpen.runningPath(), c);
    EXPECT_FALSE(onOpen.pendingPath());
    frames.frameDrawn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !onOpen.runningPath(); }, 5000));
    EXPECT_EQ(dialogs.size(), 2); // A and C; B was never asked about
}
