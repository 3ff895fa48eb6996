// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The screens of the image access flow: the question that lists the folders
// whose images cannot be read, and the folder chooser that grants one.

#include "images/image_access_controller.h"
#include "images/image_access_flow.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

class QCheckBox;

namespace nobrel::app {

/// "This document references images in this folder: …", with "Not Now",
/// "Grant Access" and the "Don't ask again for this file" box. It answers at
/// most once, and closes itself without an answer once `dismiss` is set.
class GrantImageAccessDialog : public QDialog
{
    Q_OBJECT
public:
    GrantImageAccessDialog(QWidget *parent, const QStringList &folders, std::shared_ptr<images::DismissFlag> dismiss);
    std::optional<images::ImageAccessChoice> choice() const { return m_choice; }

    /// The texts, for one folder or several.
    static QString introText(int folderCount);
    static QString grantText(int folderCount);

private:
    void answer(bool grant);

    QCheckBox *m_dontAsk;
    std::shared_ptr<images::DismissFlag> m_dismiss;
    std::optional<images::ImageAccessChoice> m_choice;
};

/// What the flow needs of `window`: shown while visible, the grant dialog
/// and messages inside it.
images::ImageAccessWindow imageAccessWindow(QPointer<QWidget> window);

/// The folder chooser: `QFileDialog` for folders, starting in the folder
/// asked about, its confirm button titled as the flow asks ("Grant Access").
images::ImageFolderPicker::Chooser folderChooser();

} // namespace nobrel::app
