// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The misspelt words of one document view: a wavy underline under each,
// given to the view's layout cache as a decoration provider (so only the
// blocks the view lays out are looked at, and only those whose marks
// changed are laid out again), and the right-click menu over a marked word:
// up to five suggestions, "Add to Dictionary" and "Ignore".

#include "spelling/spell_checker.h"
#include "spelling/spelling_words.h"

#include "framework/view/decoration.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace nobrel::framework {
class DocumentView;
class LayoutCache;
} // namespace nobrel::framework

namespace nobrel::spelling {

/// The wavy underline under `checker`'s misspelt words of a block; words
/// without a verdict yet are asked for, and marked once it comes.
class SpellingDecorations : public framework::DecorationProvider
{
public:
    explicit SpellingDecorations(SpellChecker *checker, QColor colour = QColor(0xE0, 0x24, 0x24));
    QVector<framework::Decoration> decorationsFor(const framework::Block &block) const override;
    /// The misspelt words of `block`, in order.
    QVector<SpellingWord> misspeltWords(const framework::Block &block) const;

private:
    QPointer<SpellChecker> m_checker;
    QColor m_colour;
};

/// Marks the misspellings of one view and answers a right click on one.
/// View state only; the checker is the application's.
class SpellingMarks : public QObject
{
    Q_OBJECT
public:
    explicit SpellingMarks(SpellChecker *checker, QObject *parent = nullptr);
    ~SpellingMarks() override;

    /// Starts marking in `view` (replacing an earlier one).
    void attach(framework::DocumentView &view);
    void detach();
    /// The spelling items for the word at `viewportPoint`, made for `menu`
    /// (its suggestions arrive while it shows), or none when no misspelt
    /// word is there. The text's context menu puts them first.
    QList<QAction *> menuItemsAt(const QPoint &viewportPoint, QMenu *menu);

private:
    void restyle();
    void fillSuggestions(QPointer<QMenu> menu, QAction *placeholder, QString blockId, SpellingWord word);

    QPointer<SpellChecker> m_checker;
    std::shared_ptr<SpellingDecorations> m_provider;
    QPointer<framework::DocumentView> m_view;
    framework::LayoutCache *m_cache = nullptr;
};

/// The menu texts, exactly as shown.
namespace spelling_texts {
QString addToDictionary();
QString ignore();
QString noSuggestions();
QString lookingForSuggestions();
} // namespace spelling_texts

} // namespace nobrel::spelling
