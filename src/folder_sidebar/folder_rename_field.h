// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The name field that replaces a row's label while it is renamed, with the
// reason a name was refused shown under it.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace nobrel::folder_sidebar {

class FolderSidebarController;

/// Renames one entry through the controller. Return commits and Escape
/// cancels; losing the focus commits too, but a refused name then just
/// cancels, since the user has moved on. A refused Return keeps the field
/// open with the reason under it. A field that goes away before it is done
/// cancels the rename, unless the controller has moved on to another entry.
class FolderRenameField : public QWidget
{
    Q_OBJECT
public:
    FolderRenameField(FolderSidebarController &controller, QString path, QString name, bool isFolder,
                      QWidget *parent = nullptr);
    ~FolderRenameField() override;

    const QString &path() const { return m_path; }
    bool isDone() const { return m_done; }
    QLineEdit *edit() const { return m_edit; }
    /// The refusal shown under the field, or empty.
    QString errorText() const;
    /// Focuses the field with the name (without ".md") selected.
    void begin();

Q_SIGNALS:
    /// The entry now has `newPath` (unchanged when the name was).
    void renamed(const QString &newPath);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commit(bool fromFocusLoss);

    FolderSidebarController &m_controller;
    QString m_path;
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    bool m_done = false;
    bool m_committing = false;
};

} // namespace nobrel::folder_sidebar
