// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Scrolls a document view to the find controller's current match when the
// controller asks for it, in a short animation.

#include <QObject>
#include <QPointer>

class QPropertyAnimation;

namespace nobrel::framework {
class DocumentView;
}

namespace nobrel::editor {
class FindController;
}

namespace nobrel::find_bar {

/// Follows `FindController::revealRequested` for one view. A match already
/// in view does not move the text; one outside it glides to a third of the
/// way down the viewport over `durationMs`, so the eye can follow where the
/// text went.
class FindReveal : public QObject
{
    Q_OBJECT
public:
    static constexpr int durationMs = 120;

    FindReveal(editor::FindController &find, framework::DocumentView &view, QObject *parent = nullptr);
    ~FindReveal() override;

    /// Scrolls to the controller's reveal position now.
    void reveal();

private:
    QPointer<editor::FindController> m_find;
    QPointer<framework::DocumentView> m_view;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace nobrel::find_bar
