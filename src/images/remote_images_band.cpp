// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/remote_images_band.h"

#include "controller/editor_controller.h"
#include "images/remote_images.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace nobrel::images {

RemoteImagesBand::RemoteImagesBand(std::shared_ptr<editor::EditorController> editor, RemoteImagePolicy *policy,
                                   QWidget *parent)
    : QFrame(parent), m_editor(std::move(editor)), m_policy(policy)
{
    setObjectName(QStringLiteral("remote-images-notice"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    auto *text = new QLabel(QStringLiteral("This note shows images from the internet"), this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    m_show = new QPushButton(QStringLiteral("Show Images"), this);
    m_show->setObjectName(QStringLiteral("remote-images-show"));
    row->addWidget(m_show);
    m_always = new QPushButton(QStringLiteral("Always Show"), this);
    m_always->setObjectName(QStringLiteral("remote-images-always"));
    row->addWidget(m_always);
    text->setBuddy(m_show);

    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_policy)
            m_policy->allowForNote(m_editor->path());
    });
    connect(m_always, &QPushButton::clicked, this, [this] {
        if (m_policy)
            m_policy->setAlwaysShow(true);
    });
    // A new file, a reload or a changed path: look at the whole note once.
    connect(m_editor.get(), &editor::EditorController::changed, this, &RemoteImagesBand::rescan);
    if (m_policy) {
        connect(m_policy, &RemoteImagePolicy::changed, this, &RemoteImagesBand::sync);
        // A remote image typed or pasted in: its view says so while it lays
        // out, so the band shows after that layout, not inside it.
        connect(
            m_policy, &RemoteImagePolicy::heldBack, this,
            [this](const QString &path) {
                if (path == m_editor->path().value_or(QString()) && !m_hasRemoteImages) {
                    m_hasRemoteImages = true;
                    sync();
                }
            },
            Qt::QueuedConnection);
    }
    rescan();
}

void RemoteImagesBand::rescan()
{
    m_hasRemoteImages = !m_editor->isDisposed() && hasRemoteImages(m_editor->document(), m_editor->path());
    sync();
}

void RemoteImagesBand::sync()
{
    setVisible(m_policy && m_hasRemoteImages && !m_policy->allows(m_editor->path()));
}

} // namespace nobrel::images
