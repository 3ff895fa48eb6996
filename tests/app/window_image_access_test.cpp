// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// A window runs the image access flow for the note it opens; until the grant
// dialog exists it declines, and the note opens as usual.
#include "app/editor_screen.h"
#include "setup/editor_setup.h"
#include "app/editor_window.h"
#include "app/window_image_access.h"
#include "controller/editor_controller.h"
#include "images/image_access_flow.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel;
using nobrel::testing::awaitTask;

namespace {

// At file scope because a Qt message handler is a plain function pointer and cannot capture a
// local list.
QStringList capturedInfo;

// While installed, this keeps info messages of one category and drops the rest, as it does not
// forward to the earlier handler.
void captureInfo(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Wrapping the category in a QByteArray compares the characters; comparing the raw pointer
    // with the literal would compare addresses.
    if (type == QtInfoMsg && QByteArray(context.category) == "nobrel.app.images")
        capturedInfo << message;
}

} // namespace

TEST(WindowImageAccessTest, NoteWithUnreadableImageFolderOpensAndTheQuestionIsDeclined)
{
    nobrel::testing::InProcessHost host;
    host.attach();
    host.write(QStringLiteral("pictures/a.png"), "png");
    const QString note = host.write(QStringLiteral("notes/note.md"), "![a picture](../pictures/a.png)\n\nText");
    const QString pictures = host.path(QStringLiteral("pictures"));
    // Nothing is unreadable to root: the probe and the folder check say so instead.
    images::ImageAccessController access(
        host.messenger(), &host.settings, app::cancellingFolderChooser(),
        [pictures](QString path) -> QCoro::Task<images::ImageReadState> {
            // Denial goes by path prefix, so the pictures folder itself and what lies below it are
            // denied while the note stays readable.
            co_return path.startsWith(pictures) ? images::ImageReadState::denied : images::ImageReadState::readable;
        });
    // The folder check must agree with the probe above: false here for the same prefix that is
    // denied there.
    access.setFolderReadCheck([pictures](QString folder) -> QCoro::Task<bool> { co_return !folder.startsWith(pictures); });

    auto controller = editor::createEditorController();
    awaitTask(controller->openFile(note));
    // Cleared before the handler goes in, so the list holds just what is logged from the window's
    // creation on.
    capturedInfo.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureInfo);
    {
        auto *window = new app::EditorWindow(controller, &access);
        // Tells later whether the window still exists, whoever deletes it.
        QPointer<app::EditorWindow> alive = window;
        window->show();
        ASSERT_NE(window->imageAccessCheck(), nullptr);
        // The check runs asynchronously. Both conditions are needed: a message shows that the flow
        // reached its answer, and an empty running path shows that it has also ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !capturedInfo.isEmpty() && !window->imageAccessCheck()->runningPath(); }));
        EXPECT_TRUE(alive);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(access.generation(), 0) << "nothing was granted";
        EXPECT_FALSE(access.isSuppressed(note)) << "declining is not \"don't ask again\"";
        window->close();
        // If closing already destroyed the window, the QPointer is null and the delete does
        // nothing.
        delete alive.data();
    }
    // Restored before the final checks, so that later messages no longer go into the list.
    qInstallMessageHandler(previous);
    ASSERT_FALSE(capturedInfo.isEmpty());
    EXPECT_TRUE(capturedInfo.first().contains(pictures)) << capturedInfo.first().toStdString();
    // The picture paragraph and "Text" are the two blocks.
    EXPECT_EQ(controller->document().blockCount(), 2) << "the note is unchanged";
}
