// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The debounced recount of a window's counted text, on a real editor.
#include "top_strip/document_counter.h"

#include "controller/raw_source_controller.h"
#include "setup/editor_setup.h"

#include "../support/controller_test_support.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace nobrel::top_strip;
using namespace nobrel::editor;
using namespace nobrel::editor::testing;

namespace {

// Tests DocumentCounter, which asks a callback for text, counts it away from the caller and
// announces the result with countsChanged. The fixture opens a real note and feeds the counter
// through countedTextOf, so counts follow the document or, in raw mode, the source being edited.
// recountNow starts a count directly, while scheduleRecount waits for a quiet period that each
// further call starts again. The order test uses its own callback instead, to hold one count back.
class DocumentCounterTest : public ::testing::Test
{
protected:
    DocumentCounterTest()
    {
        const QString path = dir.filePath(QStringLiteral("note.md"));
        writeFile(path, "# Title\n\nSome words here");
        run(editor->openFile(path));
    }

    ~DocumentCounterTest() override
    {
        editor->dispose();
        waitIdle(*editor);
    }

    // Members are destroyed from the last to the first, so the counter goes before the raw source
    // and editor it reads from, and the folder goes last.
    QTemporaryDir dir;
    std::shared_ptr<EditorController> editor = createEditorController();
    RawSourceController rawSource{*editor};
    DocumentCounter counter{countedTextOf(editor, &rawSource)};
};

TEST_F(DocumentCounterTest, CountsTheDocumentWrittenAsMarkdown)
{
    run(counter.recountNow());
    EXPECT_EQ(counter.counts(), DocumentCounts::fromText(u"# Title\n\nSome words here"));
    EXPECT_EQ(counter.counts().words, 4);
}

TEST_F(DocumentCounterTest, ABurstOfTypingRecountsOnceAfterTheLastKeystroke)
{
    QSignalSpy recounted(&counter, &DocumentCounter::countsChanged);
    QObject::connect(editor.get(), &EditorController::formattingStateChanges, &counter,
                     &DocumentCounter::scheduleRecount);
    QElapsedTimer sinceLastKey;
    for (const char *word : {" one", " two", " three"}) {
        typeAtEnd(*editor, QString::fromLatin1(word));
        sinceLastKey.start();
        QCoreApplication::processEvents();
        EXPECT_TRUE(counter.isRecountPending());
    }
    EXPECT_TRUE(recounted.isEmpty()) << "recounted while typing went on";
    ASSERT_TRUE(recounted.wait(2000));
    // A coarse timer may fire up to 5% early.
    EXPECT_GE(sinceLastKey.elapsed(), DocumentCounter::recountDelayMs * 95 / 100 - 1);
    EXPECT_EQ(counter.counts().words, 7);
    // Waits through another full delay, so that a second recount would have time to show.
    QTest::qWait(DocumentCounter::recountDelayMs + 100);
    EXPECT_EQ(recounted.size(), 1);
}

TEST_F(DocumentCounterTest, RawModeCountsTheSourceBeingEdited)
{
    rawSource.enter();
    rawSource.setText(QStringLiteral("## Not yet applied\nline two\n"));
    run(counter.recountNow());
    EXPECT_EQ(counter.counts().words, 5);
    // The newline at the end opens a third, empty line.
    EXPECT_EQ(counter.counts().lines, 3);
}

TEST(DocumentCounterOrderTest, ACountOvertakenByANewerOneIsDropped)
{
    // The first count is held on the pool until the second has ended.
    auto release = std::make_shared<QSemaphore>();
    int started = 0;
    DocumentCounter counter([&]() -> CountedTextWork {
        // Only the first call gets work that blocks; the second finishes at once and so overtakes
        // it.
        if (++started == 1)
            return [release] {
                release->acquire();
                return QStringLiteral("old text of four words");
            };
        return [] { return QStringLiteral("new text"); };
    });
    QSignalSpy recounted(&counter, &DocumentCounter::countsChanged);
    counter.recountNow(); // left running, as the timer leaves it
    run(counter.recountNow());
    release->release();
    QThreadPool::globalInstance()->waitForDone();
    // Lets the event loop deliver anything the late count may have queued before the signals are
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(recounted.size(), 1);
    EXPECT_EQ(counter.counts().words, 2);
}

TEST_F(DocumentCounterTest, CancellingStopsAPendingRecount)
{
    QSignalSpy recounted(&counter, &DocumentCounter::countsChanged);
    counter.scheduleRecount();
    counter.cancel();
    QTest::qWait(DocumentCounter::recountDelayMs + 100);
    EXPECT_TRUE(recounted.isEmpty());
}

} // namespace
