// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// A window for the commands made of real controllers and a plain widget,
// recording what the window registry would have been asked to do.

#include "commands/command_window.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "find/find_controller.h"
#include "setup/editor_setup.h"

#include <QLineEdit>
#include <QPair>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace nobrel::commands::testing {

// Opening a file and the find and raw source controllers are real; the other window requests just
// leave a line in `calls`, `messages` or `transient`. Tests steer the answers through the public
// fields.
class FakeCommandWindow : public CommandWindow
{
public:
    // The raw source controller is built from the editor, so m_editor must stay declared ahead of
    // m_raw: members are initialized in the order of their declaration.
    FakeCommandWindow()
        : m_editor(editor::createEditorController()), m_raw(std::make_unique<editor::RawSourceController>(*m_editor))
    {
        widget = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(widget.get());
        // The field and its neighbour belong to `widget`, so these plain pointers are good for as
        // long as it lives.
        field = new QLineEdit(widget.get());
        field->setObjectName(QStringLiteral("find-field"));
        layout->addWidget(field);
        other = new QWidget(widget.get());
        // A plain widget takes no focus by default; this gives tests a second place for it besides
        // the text field.
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
    }
    ~FakeCommandWindow() override
    {
        // Both helpers work on the editor, so they are finished first and the editor is disposed
        // last.
        m_find.reset();
        m_raw->dispose();
        m_editor->dispose();
    }

    std::shared_ptr<editor::EditorController> editor() const override { return m_editor; }
    folder_sidebar::FolderSidebarController *sidebar() const override { return nullptr; }
    editor::RawSourceController &rawSource() const override { return *m_raw; }
    editor::FindController &find() override
    {
        // Made on the first request and kept, so a window that is never searched has no find
        // controller.
        if (!m_find)
            m_find = std::make_unique<editor::FindController>(*m_editor);
        return *m_find;
    }
    QWidget *navigator() const override { return shown ? widget.get() : nullptr; }
    bool isLive() const override { return live; }

    QCoro::Task<> openFile(QString path) override
    {
        calls << QStringLiteral("open ") + path;
        // Runs after the call is recorded and before the editor is touched. A hook that throws
        // therefore leaves the path in `calls` and the document as it was.
        if (openFailure)
            openFailure();
        auto open = m_editor->openFile(path);
        co_await open;
    }
    QCoro::Task<> openFileInNewWindow(QString path) override
    {
        calls << QStringLiteral("open in new window ") + path;
        co_return;
    }
    QCoro::Task<> newWindow() override
    {
        calls << QStringLiteral("new window");
        // Thrown inside the coroutine, so it reaches whoever awaits the task, after the request
        // has been recorded.
        if (newWindowFails)
            throw std::runtime_error("no window");
        co_return;
    }
    QCoro::Task<> requestClose() override
    {
        calls << QStringLiteral("close");
        co_return;
    }
    QCoro::Task<> saveAs() override
    {
        calls << QStringLiteral("save as");
        co_return;
    }
    bool refuseIfOpenElsewhere(const QString &path) override { return openElsewhere.contains(path); }
    void reportOpened(const QString &path) override { calls << QStringLiteral("opened ") + path; }
    QCoro::Task<> grantFileAccess() override
    {
        calls << QStringLiteral("grant");
        co_return;
    }
    void showMessage(const QString &title, const QString &text) override { messages << qMakePair(title, text); }
    QCoro::Task<bool> confirm(QString title, QString text, QString) override
    {
        // Questions land in the same list as messages. The answer is `confirmAnswer`, which
        // declines unless a test sets it.
        messages << qMakePair(title, text);
        co_return confirmAnswer;
    }
    QCoro::Task<bool> confirmCautiously(QString title, QString text, QString accept) override
    {
        // Leaves a mark and then asks in the ordinary way, so a cautious question shows in `calls`
        // as well as in `messages`.
        calls << QStringLiteral("cautious");
        return confirm(title, text, accept);
    }
    void showTransientMessage(const QString &text) override { transient << text; }

    std::unique_ptr<QWidget> widget;
    QLineEdit *field = nullptr;
    QWidget *other = nullptr;
    bool shown = true;
    bool live = true;
    bool newWindowFails = false;
    bool confirmAnswer = false;
    std::function<void()> openFailure;
    QStringList openElsewhere;
    QStringList calls;
    QStringList transient;
    QList<QPair<QString, QString>> messages;

private:
    std::shared_ptr<editor::EditorController> m_editor;
    std::unique_ptr<editor::RawSourceController> m_raw;
    std::unique_ptr<editor::FindController> m_find;
};

} // namespace nobrel::commands::testing
