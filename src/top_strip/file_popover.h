// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "top_strip/anchored_popover.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace nobrel::editor {
class EditorController;
}
namespace nobrel::folder_sidebar {
class FolderSidebarController;
}
namespace nobrel::native {
class NativeFinder;
}

namespace nobrel::top_strip {

/// The colour of the popover's error line on a surface of `palette`.
QColor popoverErrorColour(const QPalette &palette);

/// The tags of a comma-separated text: pieces trimmed, empty ones and exact
/// repeats dropped, in the order they appear.
QStringList parseTags(const QString &text);

/// The popover of a note's title: its name (renamed through the sidebar
/// controller, so every window follows), its tags (the host's tags channel,
/// stored in the file's extended attributes) and the folder that holds it.
/// Return saves both; a click outside saves too, or, after an error, just
/// closes; Escape closes without saving.
///
/// View state: what the user typed, the tags last read or written, the
/// error shown. It closes itself as soon as the editor's file is another
/// one (renamed, saved elsewhere, another note opened).
class FilePopover : public QWidget
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 340;

    FilePopover(std::shared_ptr<editor::EditorController> editor, folder_sidebar::FolderSidebarController *sidebar,
                std::shared_ptr<native::NativeFinder> finder, PopoverClose close, QWidget *parent = nullptr);
    ~FilePopover() override;

    /// Saves changed tags, then a changed name, then closes; on a failure it
    /// shows the message and stays open.
    QCoro::Task<> commit();
    /// A click outside: `commit` unless an error is shown, else close.
    QCoro::Task<> commitOrDismiss();

    /// The user-facing text for a failed rename.
    static QString explainRenameFailure(const QString &message);

    const QString &path() const { return m_path; }
    QLineEdit *nameField() const { return m_nameField; }
    QLineEdit *tagsField() const { return m_tagsField; }
    const QStringList &tags() const { return m_tags; }
    bool tagsAvailable() const { return m_tagsAvailable; }
    const std::optional<QString> &error() const { return m_error; }
    bool isClosed() const { return m_closed; }
    /// Whether the tags have been read (or failed to be).
    bool tagsLoaded() const { return m_tagsLoaded; }

private:
    QCoro::Task<> loadTags();
    void setError(std::optional<QString> error);
    void closePopover();

    std::weak_ptr<editor::EditorController> m_editor;
    QPointer<folder_sidebar::FolderSidebarController> m_sidebar;
    std::shared_ptr<native::NativeFinder> m_finder;
    PopoverClose m_close;

    QString m_path;
    QStringList m_tags;
    bool m_tagsAvailable = true;
    bool m_tagsLoaded = false;
    std::optional<QString> m_error;
    bool m_committing = false;
    bool m_closed = false;

    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_tagsField = nullptr;
    QLabel *m_errorLabel = nullptr;
};

/// Shows the file popover of `editor`'s file under `anchor`; a click outside
/// runs its commit-or-dismiss. Nothing when the editor has no file.
AnchoredPopover *showFilePopover(QWidget *anchor, std::shared_ptr<editor::EditorController> editor,
                                 folder_sidebar::FolderSidebarController *sidebar,
                                 std::shared_ptr<native::NativeFinder> finder);

} // namespace nobrel::top_strip
