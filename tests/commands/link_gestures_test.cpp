// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The pointer, touch and pen gestures over a document view: the hand while
// Ctrl is held over a link, the link's tooltip, the long press, and the menu
// over an image whose folder cannot be read.
#include "commands/link_edit_dialog.h"
#include "commands/link_gestures.h"

#include "framework/view/document_view.h"
#include "images/image_access_controller.h"
#include "markdown/markdown_writer.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "fake_command_window.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabletEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::commands;
using nobrel::commands::testing::FakeCommandWindow;
using nobrel::testing::awaitTask;
namespace fw = nobrel::framework;

namespace {

/// A document view over a real controller in a window of its own, with the
/// gestures attached; the folder chooser only records where it was asked to
/// start.
struct GestureFixture
{
    // The note is written and opened before the view exists, because the view is built from the
    // editor that holds it. The window is then shown and made active, so that key and focus events
    // reach the view as they would in use.
    explicit GestureFixture(const QByteArray &markdown, images::ImageProbe probe = {})
    {
        host.attach();
        path = host.write(QStringLiteral("notes/note.md"), markdown);
        awaitTask(window->editor()->openFile(path));
        imageAccess = std::make_unique<images::ImageAccessController>(
            host.messenger(), &host.settings,
            [this](QString start, QString title) -> QCoro::Task<std::optional<QString>> {
                // Records the start folder and the title as one string and answers as if the
                // chooser had been cancelled.
                chooserCalls << start + QStringLiteral(" | ") + title;
                co_return std::nullopt;
            },
            std::move(probe));
        screen = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(screen.get());
        view = new fw::DocumentView(window->editor()->editor(), window->editor()->operations(), screen.get());
        layout->addWidget(view);
        // View and window are handed over as functions, asked when needed. The view comes from a
        // guarded pointer, so once it is destroyed the answer is null and not a stale address.
        gestures = new LinkGestures(
            screen.get(), [this] { return view.data(); }, [this] { return window; }, LinkOpeners{}, imageAccess.get());
        screen->resize(800, 600);
        screen->show();
        screen->activateWindow();
        // A check that doesn't return, since a fatal one can't be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        view->setFocus();
        QTest::qWait(10);
    }
    ~GestureFixture()
    {
        // The widgets go first, while the window, the host and the image access they use are still
        // there. The short wait runs events left over from that before the members follow.
        screen.reset();
        QTest::qWait(0);
    }

    QWidget *viewport() const { return view->viewport(); }
    /// A point on the character at `offset` of block `block`.
    QPoint pointAt(int offset, int block = 0)
    {
        // The caret rectangle before a character marks its left edge, and 2 pixels further right
        // is on the character. "see [docs](…) here" reads "see docs here", so offset 6 is the c of
        // the link and offset 1 lies in "see". The offset needs a caret rectangle, as the result
        // is used unchecked.
        const QString id = window->editor()->document().blockAt(block)->id();
        const auto left = view->caretRectFor({id, fw::NodePosition::text(offset)});
        return QPoint(int(left->left()) + 2, int(left->center().y()));
    }
    /// The pointer comes to rest at `point`, with no button or key held.
    void hover(const QPoint &point)
    {
        // Sent straight to the viewport, so the real pointer stays where it is and doesn't matter.
        QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::qWait(0);
    }
    Qt::CursorShape shape() const { return viewport()->cursor().shape(); }
    /// The titles of the open menu named `name`, which is closed.
    QStringList takeMenu(const QString &name)
    {
        // Stays empty when no such menu is open, so tests also use an empty result as proof that
        // none appeared. The wait after closing lets the menu go, so that a later search by name
        // doesn't find it again.
        QStringList titles;
        if (auto *menu = viewport()->findChild<QMenu *>(name)) {
            for (QAction *action : menu->actions())
                titles << action->text();
            menu->close();
            QTest::qWait(0);
        }
        return titles;
    }
    bool waitForMenu(const QString &name, int timeoutMs)
    {
        // Finds the menu as a child of the viewport, so this works for a menu that opens some time
        // after the gesture.
        return QTest::qWaitFor([&] { return viewport()->findChild<QMenu *>(name) != nullptr; }, timeoutMs);
    }

    nobrel::testing::InProcessHost host;
    QString path;
    std::shared_ptr<FakeCommandWindow> window = std::make_shared<FakeCommandWindow>();
    std::unique_ptr<images::ImageAccessController> imageAccess;
    QStringList chooserCalls;
    std::unique_ptr<QWidget> screen;
    // Owned by `screen`; the guarded pointer turns null when the screen is destroyed.
    QPointer<fw::DocumentView> view;
    LinkGestures *gestures = nullptr;
};

const QString kLinkMenu = QStringLiteral("link-context-menu");

} // namespace

// Four situations in one window: the view has the keys, the pointer is off the link, another field
// has the keys, and another window takes over while Ctrl is down.
TEST(LinkGesturesTest, CtrlTurnsThePointerIntoAHandAtOnceAndLettingGoAnywhereTurnsItBack)
{
    GestureFixture f("see [docs](https://example.com) here");
    f.hover(f.pointAt(6));
    EXPECT_EQ(f.shape(), Qt::IBeamCursor);
    QTest::keyPress(f.view, Qt::Key_Control);
    EXPECT_EQ(f.shape(), Qt::PointingHandCursor) << "without moving the pointer";
    QTest::keyRelease(f.view, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(f.shape(), Qt::IBeamCursor);

    f.hover(f.pointAt(1));
    QTest::keyPress(f.view, Qt::Key_Control);
    EXPECT_EQ(f.shape(), Qt::IBeamCursor) << "off the link";
    QTest::keyRelease(f.view, Qt::Key_Control, Qt::ControlModifier);

    // Another control of the window has the keys.
    auto *field = new QLineEdit(f.screen.get());
    // Added after its window was shown, so it has to be shown by itself before it can take the
    // focus.
    field->show();
    field->setFocus();
    f.hover(f.pointAt(6));
    // The key goes to the field and the view never receives it, yet the cursor over the link must
    // change.
    QTest::keyPress(field, Qt::Key_Control);
    EXPECT_EQ(f.shape(), Qt::PointingHandCursor);
    QTest::keyRelease(field, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(f.shape(), Qt::IBeamCursor);

    // Ctrl goes down here and is let go while another window is active.
    f.view->setFocus();
    QTest::keyPress(f.view, Qt::Key_Control);
    // Fatal: without a hand at this point the last check would pass without showing anything.
    ASSERT_EQ(f.shape(), Qt::PointingHandCursor);
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    // No key release is sent to either window, so it is the loss of activation that has to bring
    // the text cursor back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(f.shape(), Qt::IBeamCursor) << "no hand is left behind";
}

TEST(LinkGesturesTest, TheMenuKeyOpensTheTextMenuAtTheCaretWithTheItemsPutFirst)
{
    GestureFixture f("some words");
    QPoint asked;
    // Keeps the point it was asked about for the check at the end. The action is given the menu as
    // its parent and is deleted together with it.
    f.gestures->setTextMenuItems([&](const QPoint &point, QMenu *menu) -> QList<QAction *> {
        asked = point;
        return {new QAction(QStringLiteral("first"), menu)};
    });
    const QString id = f.window->editor()->document().blockAt(0)->id();
    // Puts the caret at offset 5, just before "words", so the menu has a place of its own to open
    // at, away from the start of the text.
    f.window->editor()->editor().submit(fw::makeRequest(
        fw::SetSelectionRequest(fw::DocSelection::collapsed({id, fw::NodePosition::text(5)}),
                                fw::SelectionChangeKind::caretPlacement, fw::SelectionReasons::userInteraction)));
    const QPoint caret = f.view->caretRectFor({id, fw::NodePosition::text(5)})->center().toPoint();
    // The caret rectangle is in the viewport's coordinates, but this event goes to the view
    // itself, so the point is converted first.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, f.viewport()->mapTo(f.view, caret));
    QApplication::sendEvent(f.view, &key);
    ASSERT_TRUE(f.waitForMenu(kLinkMenu, 1000));
    // The items come first, then the clipboard's, then what the place offers.
    const QStringList items = f.takeMenu(kLinkMenu);
    // The empty text is the separator between the added item and the clipboard's. The tab divides
    // a title from the key shown beside it.
    EXPECT_EQ(items.mid(0, 3), (QStringList{"first", "", "Cut\tCtrl+X"}));
    EXPECT_EQ(items.value(items.size() - 1), QStringLiteral("Insert Link…"));
    // A small tolerance, as the caret's centre was rounded to whole pixels and the point is
    // converted on its way.
    EXPECT_LE((asked - caret).manhattanLength(), 2);
}

TEST(LinkGesturesTest, TheTooltipShowsTheTitleAboveTheAddress)
{
    struct Case
    {
        QByteArray markdown;
        QString tip;
    };
    // In order: a title above its address; an address alone; a title equal to the address, shown
    // once; and a title with markup characters. The last must come out escaped, because the tip is
    // rich text and would otherwise show Bold in bold.
    const QList<Case> cases{
        {"see [docs](https://example.com \"The docs\") here", "<p>The docs<br>https://example.com</p>"},
        {"see [docs](https://example.com) here", "<p>https://example.com</p>"},
        {"see [docs](https://example.com \"https://example.com\") here", "<p>https://example.com</p>"},
        {"see [docs](a.md \"<b>Bold</b> & co\") here", "<p>&lt;b&gt;Bold&lt;/b&gt; &amp; co<br>a.md</p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        // A new window for each case, since the note is read in the constructor.
        GestureFixture f(c.markdown);
        const QPoint point = f.pointAt(6);
        QHelpEvent help(QEvent::ToolTip, point, f.viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.viewport(), &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.tip);

        QToolTip::hideText(); // after a short fade
        // The tip still counts as visible while it fades, which would fail the check off the link
        // below.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QHelpEvent offLink(QEvent::ToolTip, f.pointAt(1), f.viewport()->mapToGlobal(f.pointAt(1)));
        QApplication::sendEvent(f.viewport(), &offLink);
        EXPECT_FALSE(QToolTip::isVisible()) << "no tooltip off the link";
    }
    // The tooltip belongs to the whole application, so none is left for the next test.
    QToolTip::hideText();
}

// Runs one set of steps with three kinds of pointer, and then holds a real mouse button just as
// long as a counterexample. The hold time is set for the class, not for one listener, which is why
// the waits below read it back from there.
TEST(LinkGesturesTest, ALongTouchOrPenPressOnALinkOpensItsMenuAndAMouseDoesNot)
{
    GestureFixture f("see [docs](https://example.com) and plain text");
    // Shorter than a person's hold, still well above the 100 ms the drag
    // below waits before it moves.
    LinkLongPressListener::setHoldMs(300);
    QTouchDevice *touchscreen = QTest::createTouchDevice();
    const QPoint onLink = f.pointAt(6);
    const auto global = [&](const QPoint &point) { return f.viewport()->mapToGlobal(point); };
    // A pen that is lifted has no pressure and no button down; while it touches, both are
    // reported.
    const auto tablet = [&](QEvent::Type type, const QPoint &point) {
        QTabletEvent event(type, point, global(point), QTabletEvent::Stylus, QTabletEvent::Pen,
                           type == QEvent::TabletRelease ? 0 : 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(f.viewport(), &event);
    };
    // The source given last is what marks the event as made by the system from a touch. Without it
    // this would look like the mouse press at the end of the test, which must not open a menu.
    const auto systemMouse = [&](QEvent::Type type, const QPoint &point) {
        QMouseEvent event(type, point, point, global(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier,
                          Qt::MouseEventSynthesizedBySystem);
        QApplication::sendEvent(f.viewport(), &event);
    };

    // The three actions as functions, so the steps below don't depend on the event type behind
    // them.
    struct Pointer
    {
        const char *name;
        std::function<void(const QPoint &)> press;
        std::function<void(const QPoint &)> move;
        std::function<void(const QPoint &)> release;
    };
    // A touch sequence sends its event when the temporary object is destroyed at the end of the
    // statement, so each function delivers its event before it returns. The finger keeps the id 0
    // from press to release.
    const QList<Pointer> pointers{
        {"finger", [&](const QPoint &p) { QTest::touchEvent(f.viewport(), touchscreen).press(0, p, f.viewport()); },
         [&](const QPoint &p) { QTest::touchEvent(f.viewport(), touchscreen).move(0, p, f.viewport()); },
         [&](const QPoint &p) { QTest::touchEvent(f.viewport(), touchscreen).release(0, p, f.viewport()); }},
        {"pen", [&](const QPoint &p) { tablet(QEvent::TabletPress, p); },
         [&](const QPoint &p) { tablet(QEvent::TabletMove, p); },
         [&](const QPoint &p) { tablet(QEvent::TabletRelease, p); }},
        {"touch the system made a mouse of", [&](const QPoint &p) { systemMouse(QEvent::MouseButtonPress, p); },
         [&](const QPoint &p) { systemMouse(QEvent::MouseMove, p); },
         [&](const QPoint &p) { systemMouse(QEvent::MouseButtonRelease, p); }},
    };
    for (const Pointer &pointer : pointers) {
        SCOPED_TRACE(pointer.name);
        pointer.press(onLink);
        // Waits with the pointer still down: the menu has to open from holding, not from letting
        // go.
        EXPECT_TRUE(f.waitForMenu(kLinkMenu, 3000));
        pointer.release(onLink);
        EXPECT_EQ(f.takeMenu(kLinkMenu), (QStringList{"Open Link", "Copy Link", "Edit Link…"}));

        // Moving 19 points before the time is up is a drag, not a press.
        pointer.press(onLink);
        // 100 ms is well inside the hold of 300 ms, so the movement comes while the press is still
        // being timed.
        QTest::qWait(100);
        pointer.move(onLink + QPoint(0, 19));
        // Another 400 ms brings the total to about 500, past the hold time, so a press that was
        // not called off would have opened its menu by now.
        QTest::qWait(LinkLongPressListener::holdMs() + 100);
        pointer.release(onLink + QPoint(0, 19));
        EXPECT_TRUE(f.takeMenu(kLinkMenu).isEmpty());

        // Held on plain text: nothing to offer.
        pointer.press(f.pointAt(30));
        QTest::qWait(LinkLongPressListener::holdMs() + 100);
        pointer.release(f.pointAt(30));
        EXPECT_TRUE(f.takeMenu(kLinkMenu).isEmpty());
    }

    QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    // As long as the holds that are given time to open a menu above, so the empty result is due to
    // the device and not to a short press.
    QTest::qWait(LinkLongPressListener::holdMs() + 100);
    QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    EXPECT_TRUE(f.takeMenu(kLinkMenu).isEmpty()) << "a mouse has its right button";
}

// The note has one image in a folder without permissions and one in an ordinary folder, as blocks
// 0 and 1, so the same click can be compared on both.
TEST(LinkGesturesTest, AnImageInAnUnreadableFolderOffersFirstToGrantAccessToIt)
{
    GestureFixture f("![locked](locked/pic.png)\n\n![open](open/pic.png)\n\nafter");
    f.host.write(QStringLiteral("notes/locked/pic.png"), "png");
    f.host.write(QStringLiteral("notes/open/pic.png"), "png");
    const QString locked = f.host.path(QStringLiteral("notes/locked"));
    // With no permission bits set the folder can be neither listed nor entered, while the file
    // inside stays as it is.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Runs on each way out, including a fatal check or the skip below. It is declared after the
    // fixture, so the folder is usable again before the fixture is destroyed.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // Some users, such as root, aren't held back by the permission bits. The image would then be
    // readable and there would be nothing to grant, so the test is skipped instead of failing.
    if (QFileInfo(locked + QStringLiteral("/pic.png")).isReadable())
        GTEST_SKIP() << "this user reads every folder";

    // Clicks the middle of the block's rectangle. It doesn't wait for the menu, so callers do.
    const auto rightClick = [&](int block) {
        const QString id = f.window->editor()->document().blockAt(block)->id();
        const QPoint point = f.view->blockRect(id)->center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.viewport(), &event);
    };
    const QString imageMenu = QStringLiteral("image-context-menu");

    rightClick(0);
    ASSERT_TRUE(f.waitForMenu(imageMenu, 3000));
    auto *menu = f.viewport()->findChild<QMenu *>(imageMenu);
    ASSERT_GT(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Grant Access to Image Folder…"));
    // One click must open one menu: the link menu must not appear beside the image's.
    EXPECT_FALSE(f.viewport()->findChild<QMenu *>(kLinkMenu));
    menu->actions().first()->trigger();
    // The chooser may be asked a little after the action, so wait for the first call. The
    // comparison that follows takes the whole list and so allows just that one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.chooserCalls.isEmpty(); }, 3000));
    EXPECT_EQ(f.chooserCalls, QStringList{locked + QStringLiteral(" | Grant Access")})
        << "the folder chooser starts in the image's folder";
    // Closed here, so that the wait after the long press can't be met by the menu of the right
    // click.
    f.takeMenu(imageMenu);

    // A long press on it asks the same.
    const QString id = f.window->editor()->document().blockAt(0)->id();
    const QPoint onImage = f.view->blockRect(id)->center().toPoint();
    QTouchDevice *touchscreen = QTest::createTouchDevice();
    QTest::touchEvent(f.viewport(), touchscreen).press(0, onImage, f.viewport());
    EXPECT_TRUE(f.waitForMenu(imageMenu, 3000));
    QTest::touchEvent(f.viewport(), touchscreen).release(0, onImage, f.viewport());
    f.takeMenu(imageMenu);

    rightClick(1);
    ASSERT_TRUE(f.waitForMenu(imageMenu, 3000));
    EXPECT_FALSE(f.takeMenu(imageMenu).contains(QStringLiteral("Grant Access to Image Folder…")))
        << "a readable image needs no access";
    EXPECT_FALSE(f.viewport()->findChild<QMenu *>(kLinkMenu));
}

// Block 0 is a local picture and block 1 one on the web. The menus of both are compared first,
// then two of the items are used on the local one.
TEST(LinkGesturesTest, AnImagesMenuEditsItsAddressAndDescriptionAndCopiesItsAddress)
{
    GestureFixture f("![a picture](pics/pic.png)\n\n![logo](https://example.com/logo.png)\n\nafter");
    // These bytes are no real picture, so the menu must not depend on the image being decoded.
    f.host.write(QStringLiteral("notes/pics/pic.png"), "png");
    const QString imageMenu = QStringLiteral("image-context-menu");
    // Returns whether the menu opened, so the callers can stop on a click without one.
    const auto rightClick = [&](int block) {
        const QString id = f.window->editor()->document().blockAt(block)->id();
        const QPoint point = f.view->blockRect(id)->center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.viewport(), &event);
        return f.waitForMenu(imageMenu, 3000);
    };
    // A fatal check in here leaves just this function, not the test. If no title matches, nothing
    // is triggered and the caller's next check shows it. The menu is closed by hand because
    // triggering an action from code doesn't close it.
    const auto choose = [&](const QString &text) {
        auto *menu = f.viewport()->findChild<QMenu *>(imageMenu);
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                action->trigger();
        }
        menu->close();
        QTest::qWait(0);
    };

    ASSERT_TRUE(rightClick(1));
    EXPECT_EQ(f.takeMenu(imageMenu), (QStringList{"Edit Image…", "Copy Image Address", "Open Image"}))
        << "a web image has no file to show";
    ASSERT_TRUE(rightClick(0));
    EXPECT_EQ(f.takeMenu(imageMenu),
              (QStringList{"Edit Image…", "Copy Image Address", "Open Image", "Show in File Manager"}));
    ASSERT_TRUE(rightClick(0));
    choose(QStringLiteral("Copy Image Address"));
    // The address as written in the note, relative to it, and not the full path on disk.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pics/pic.png"));

    ASSERT_TRUE(rightClick(0));
    choose(QStringLiteral("Edit Image…"));
    ImageEditDialog *dialog = nullptr;
    // The dialog may open after the menu has closed, so this polls. A search through a widget's
    // children leaves out the widget itself, so the second test covers a dialog that is itself a
    // top-level window. The assignments keep the dialog found for use below.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if ((dialog = widget->findChild<ImageEditDialog *>()) || (dialog = qobject_cast<ImageEditDialog *>(widget)))
                return true;
        return false;
    }));
    EXPECT_EQ(dialog->addressField()->text(), QStringLiteral("pics/pic.png"));
    EXPECT_EQ(dialog->descriptionField()->text(), QStringLiteral("a picture"));
    // Selecting everything first makes the typed text replace the old address instead of being
    // added to it.
    dialog->addressField()->selectAll();
    QTest::keyClicks(dialog->addressField(), QStringLiteral("pics/other.png"));
    dialog->descriptionField()->selectAll();
    QTest::keyClicks(dialog->descriptionField(), QStringLiteral("another"));
    dialog->saveButton()->click();
    // Reads the open document, not the file, as nothing is saved here. The line break in the
    // expected start shows that the image's line ends right after the new address.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return editor::documentToMarkdown(f.window->editor()->document())
            .startsWith(QStringLiteral("![another](pics/other.png)\n"));
    })) << editor::documentToMarkdown(f.window->editor()->document()).toStdString();
}
