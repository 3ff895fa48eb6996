// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// A document view over a test editor, shown offscreen at a fixed size, with
// helpers that drive it through real key, mouse and input-method events.
//
//   ViewHarness h(doc({para("hel|lo")}));
//   h.key(Qt::Key_Left, Qt::ShiftModifier);
//   EXPECT_EQ(h.describe(), "p: he|^llo");

#include "../../support/input_method_events.h"
#include "../edit/doc_builder.h"

#include "framework/edit/edit_operations.h"
#include "framework/view/document_view.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nobrel::framework::testkit {

/// Tests compare document positions and rectangles in failure output.
inline void PrintTo(const DocPosition &position, std::ostream *os)
{
    *os << position.toString().toStdString();
}

struct ViewHarness
{
    TestEditor editor;
    EditOperations operations;
    std::unique_ptr<DocumentView> view;

    explicit ViewHarness(const TestDoc &start, QSize size = {600, 400}, DocumentViewConfig config = {})
        : editor(start), operations(editor.pipeline)
    {
        view = std::make_unique<DocumentView>(editor.pipeline, operations);
        operations.setLayoutResolver([v = view.get()]() -> const DocumentLayout * { return v; });
        view->setConfig(std::move(config));
        view->resize(size);
        view->show();
        view->setFocus();
        QApplication::setActiveWindow(view.get());
        // Painting starts once the platform has exposed the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        paint();
    }

    /// Paints one frame now (the offscreen platform paints on request only).
    void paint() { view->viewport()->repaint(); }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), modifiers);
        paint();
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
        paint();
    }

    /// The viewport point of a document position (the middle of its caret).
    QPoint pointOf(const DocPosition &position)
    {
        const std::optional<QRectF> rect = view->caretRectFor(position);
        return rect ? rect->center().toPoint() : QPoint();
    }
    QPoint pointOf(const QString &blockId, int offset) { return pointOf({blockId, NodePosition::text(offset)}); }

    void click(const QPoint &point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, point);
        paint();
    }

    void ime(const QString &preedit, const QString &commit = {}, int replacementStart = 0, int replacementLength = 0)
    {
        nobrel::testing::sendInputMethodEvent(view.get(), preedit, commit, replacementStart, replacementLength);
        paint();
    }

    QString describe() const { return editor.describe(); }
    DocPosition caret() const { return editor.caret(); }
};

} // namespace nobrel::framework::testkit
