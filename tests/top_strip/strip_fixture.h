// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// A window holding a top strip above a text field that stands for the
// editor screen, with a real editor on a note in a temporary folder, the
// real sidebar controller and the real host handlers behind the channels.

#include "controller/raw_source_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "native/native_clients.h"
#include "setup/editor_setup.h"
#include "top_strip/top_strip.h"

#include "../images/in_process_host.h"
#include "../support/controller_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace nobrel::top_strip::testing {

/// Runs the event loop until `done` or the time is up; true when done.
template<typename Done>
bool waitFor(Done done, int timeoutMs = 5000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

/// Clicks the middle of `widget` with real mouse events.
inline void click(QWidget *widget, QPoint at = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

/// The widget of `window` that a press at `at` reaches, found as Qt finds
/// it (widgets transparent for the mouse let it through).
inline QWidget *hitAt(QWidget *window, QPoint at)
{
    QWidget *target = window->childAt(at);
    return target ? target : window;
}

/// A click at `at` in `window`, delivered to the widget under that point.
inline void clickAt(QWidget *window, QPoint at)
{
    QWidget *target = hitAt(window, at);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, at));
}

inline void doubleClickAt(QWidget *window, QPoint at)
{
    QWidget *target = hitAt(window, at);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, at));
}

/// A move with the left button held, as during a drag.
inline void dragTo(QWidget *widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class StripFixture : public ::testing::Test
{
protected:
    explicit StripFixture(bool withFile = true)
    {
        host.attach();
        notes = host.mkdir(QStringLiteral("notes"));
        notePath = host.write(QStringLiteral("notes/note.md"), "# Title\n\nSome words here");
        if (withFile)
            editor::testing::run(editor->openFile(notePath));
        folder_sidebar::FolderSidebarCollaborators collaborators;
        collaborators.messenger = host.messenger();
        collaborators.settings = &host.settings;
        collaborators.editor = editor;
        collaborators.otherEditors = [] { return QList<std::shared_ptr<editor::EditorController>>(); };
        collaborators.onFileCreated = [](const QString &) {};
        sidebar = std::make_unique<folder_sidebar::FolderSidebarController>(collaborators);
        nobrel::testing::awaitTask(sidebar->ready());
        rawSource = std::make_unique<editor::RawSourceController>(*editor);
    }

    ~StripFixture() override
    {
        window.reset();
        sidebar->dispose();
        editor->dispose();
        editor::testing::waitIdle(*editor);
    }

    /// Builds the window around a strip with `inputs` completed by the
    /// fixture's controllers, and shows it.
    TopStrip *showStrip(TopStripInputs inputs = {})
    {
        inputs.editor = editor;
        inputs.sidebar = sidebar.get();
        inputs.rawSource = rawSource.get();
        if (!inputs.countMode.get)
            inputs.countMode = {[this] { return mode; }, [this](CountMode m) { mode = m; }};
        if (!inputs.toggleRawSource)
            inputs.toggleRawSource = [this] { rawSource->toggle(); };
        if (!inputs.toggleSidebar)
            inputs.toggleSidebar = [this] { sidebar->toggleVisible(); };
        if (!inputs.finder)
            inputs.finder = std::make_shared<native::NativeFinder>(host.messenger());
        if (!inputs.gestures.startDrag)
            inputs.gestures = {[this] { ++drags; }, [this] { ++zooms; }};
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        strip = new TopStrip(std::move(inputs), window.get());
        column->addWidget(strip);
        content = new QPlainTextEdit(window.get());
        column->addWidget(content);
        window->resize(720, 420);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        content->setFocus();
        QCoreApplication::processEvents();
        return strip;
    }

    /// The content of the open popover of the window, or null.
    AnchoredPopover *openPopover() const
    {
        const QList<AnchoredPopover *> layers = window->findChildren<AnchoredPopover *>();
        for (AnchoredPopover *layer : layers) {
            if (!layer->isClosed())
                return layer;
        }
        return nullptr;
    }

    nobrel::testing::InProcessHost host;
    QString notes;
    QString notePath;
    std::shared_ptr<editor::EditorController> editor = editor::createEditorController();
    std::unique_ptr<folder_sidebar::FolderSidebarController> sidebar;
    std::unique_ptr<editor::RawSourceController> rawSource;
    CountMode mode = CountMode::words;
    int drags = 0;
    int zooms = 0;
    std::unique_ptr<QWidget> window;
    TopStrip *strip = nullptr;
    QPlainTextEdit *content = nullptr;
};

} // namespace nobrel::top_strip::testing
