// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "spelling/spelling_marks.h"

#include "framework/edit/edit_pipeline.h"
#include "framework/edit/edit_requests.h"
#include "framework/view/document_view.h"
#include "framework/view/layout_cache.h"

#include <QAction>
#include <QMenu>

namespace nobrel::spelling {

using namespace framework;

namespace {
// Outside the coroutine: GCC 12 cannot compile QStringLiteral inside one.
QString suggestionName()
{
    return QStringLiteral("spelling-suggestion");
}
} // namespace

namespace spelling_texts {
QString addToDictionary()
{
    return QStringLiteral("Add to Dictionary");
}
QString ignore()
{
    return QStringLiteral("Ignore");
}
QString noSuggestions()
{
    return QStringLiteral("No Suggestions");
}
QString lookingForSuggestions()
{
    return QStringLiteral("Looking for Suggestions…");
}
} // namespace spelling_texts

SpellingDecorations::SpellingDecorations(SpellChecker *checker, QColor colour)
    : m_checker(checker), m_colour(std::move(colour))
{}

// Sorts the block's words by the checker's three possible answers. Misspelt words are returned,
// correct ones dropped, and words without a verdict are gathered for one request after the loop.
// Those are missing from this result; the checker's verdictsChanged signal leads to restyle().
QVector<SpellingWord> SpellingDecorations::misspeltWords(const Block &block) const
{
    // The checker is held by QPointer, so this also covers one destroyed while the provider lives
    // on. A disabled checker gets no requests either.
    if (!m_checker || !m_checker->isEnabled())
        return {};
    QVector<SpellingWord> misspelt;
    QStringList unknown;
    for (const SpellingWord &word : wordsToCheck(block)) {
        const std::optional<bool> verdict = m_checker->isMisspelt(word.word);
        if (!verdict)
            unknown << word.word;
        else if (*verdict)
            misspelt << word;
    }
    if (!unknown.isEmpty())
        m_checker->request(unknown);
    return misspelt;
}

QVector<Decoration> SpellingDecorations::decorationsFor(const Block &block) const
{
    QVector<Decoration> decorations;
    for (const SpellingWord &word : misspeltWords(block)) {
        Decoration decoration;
        decoration.start = word.start;
        // One past the last character: "teh" at 4 with length 3 gives start 4 and end 7.
        decoration.end = word.start + word.length;
        // Both stay -1 for a block's own text; in a table they name the cell that start and end
        // count in.
        decoration.row = word.row;
        decoration.column = word.column;
        decoration.style.underlineStyle = QTextCharFormat::WaveUnderline;
        decoration.style.underlineColor = m_colour;
        decorations << decoration;
    }
    return decorations;
}

SpellingMarks::SpellingMarks(SpellChecker *checker, QObject *parent)
    : QObject(parent), m_checker(checker), m_provider(std::make_shared<SpellingDecorations>(checker))
{
    // A null checker is accepted: no words are marked then and menuItemsAt() returns nothing.
    if (checker)
        connect(checker, &SpellChecker::verdictsChanged, this, &SpellingMarks::restyle);
}

SpellingMarks::~SpellingMarks()
{
    detach();
}

void SpellingMarks::attach(DocumentView &view)
{
    // Must run before m_cache is overwritten, or the provider would stay registered with the
    // earlier view's cache. Attaching the same view twice therefore still leaves one registration.
    detach();
    m_view = &view;
    m_cache = &view.layoutCache();
    m_cache->addDecorationProvider(m_provider);
}

void SpellingMarks::detach()
{
    // m_cache is a raw pointer taken from the view, so it is used only while the QPointer shows
    // that the view still exists.
    if (m_view) {
        m_cache->removeDecorationProvider(m_provider.get());
        m_view->viewport()->update();
    }
    m_view = nullptr;
    m_cache = nullptr;
}

void SpellingMarks::restyle()
{
    if (!m_view)
        return;
    m_cache->restyle();
    m_view->viewport()->update();
}

// Finds the marked word under the point and builds its actions as children of `menu`. The caller
// places them; fillSuggestions() later puts the suggestions before the first one.
QList<QAction *> SpellingMarks::menuItemsAt(const QPoint &viewportPoint, QMenu *menu)
{
    if (!m_view || !m_checker || !menu || m_view->isReadOnly())
        return {};
    const std::optional<DocPosition> position = m_view->positionAtPoint(viewportPoint);
    if (!position || !position->position.isText())
        return {}; // a table's cells keep their own menu
    const BlockPtr block = m_view->editor().document().blockById(position->blockId);
    if (!block)
        return {};
    const int offset = position->position.asText().offset;
    std::optional<SpellingWord> hit;
    for (const SpellingWord &word : m_provider->misspeltWords(*block)) {
        // Table words are passed over, since their offsets count within a cell. The end is
        // inclusive, so a click just behind the last letter still hits: a word at 4 with length 3
        // matches offsets 4 to 7. Two words have at least one character between them, so at most
        // one matches.
        if (word.row < 0 && offset >= word.start && offset <= word.start + word.length)
            hit = word;
    }
    if (!hit)
        return {};
    auto *placeholder = new QAction(spelling_texts::lookingForSuggestions(), menu);
    placeholder->setEnabled(false);
    auto *divider = new QAction(menu);
    divider->setSeparator(true);
    const QString word = hit->word;
    auto *add = new QAction(spelling_texts::addToDictionary(), menu);
    add->setObjectName(QStringLiteral("spelling-add-to-dictionary"));
    // The checker is the connection's context object, so the connection ends with it and the
    // lambda cannot run on a destroyed checker.
    connect(add, &QAction::triggered, m_checker, [checker = m_checker, word] { checker->addToDictionary(word); });
    auto *ignore = new QAction(spelling_texts::ignore(), menu);
    ignore->setObjectName(QStringLiteral("spelling-ignore"));
    connect(ignore, &QAction::triggered, m_checker, [checker = m_checker, word] { checker->ignore(word); });
    fillSuggestions(menu, placeholder, block->id(), *hit);
    return {placeholder, divider, add, ignore};
}

// The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are kept
// in the coroutine frame, while captures would die with the temporary lambda at the first
// suspension.
void SpellingMarks::fillSuggestions(QPointer<QMenu> menu, QAction *placeholder, QString blockId, SpellingWord word)
{
    // The lookup takes a moment: the menu shows at once and the suggestions
    // take the placeholder's place when they come.
    [](SpellingMarks *self, QPointer<QMenu> menu, QAction *placeholder, QString blockId,
       SpellingWord word) -> QCoro::Task<> {
        QPointer<SpellChecker> checker = self->m_checker;
        QPointer<SpellingMarks> alive = self;
        auto looking = checker->suggestions(word.word);
        const QStringList found = co_await looking;
        // Menu and marks may both be destroyed during the wait. The placeholder is the menu's
        // child, so it may be touched only after this check.
        if (!menu || !alive)
            co_return;
        // The placeholder stays as a disabled entry and only its text changes.
        if (found.isEmpty()) {
            placeholder->setText(spelling_texts::noSuggestions());
            co_return;
        }
        QPointer<DocumentView> view = alive->m_view;
        for (const QString &suggestion : found) {
            auto *action = new QAction(suggestion, menu);
            action->setObjectName(suggestionName());
            // Inserting each one before the placeholder keeps the order in which the checker
            // listed them.
            menu->insertAction(placeholder, action);
            QObject::connect(action, &QAction::triggered, menu, [view, blockId, word, suggestion] {
                if (!view)
                    return;
                EditPipeline &editor = view->editor();
                // The block is looked up again by its id, as the document may have changed since
                // the menu was built; the block may even be gone.
                const BlockPtr block = editor.document().blockById(blockId);
                const StyledText *text = block ? textOf(*block) : nullptr;
                // The word must still stand where the menu found it.
                if (!text || text->text().mid(word.start, word.length) != word.word)
                    return;
                const DocPosition start{blockId, NodePosition::text(word.start)};
                const DocPosition end{blockId, NodePosition::text(word.start + word.length)};
                // Deletes first, then inserts at the same start: for "teh" at 4, characters 4 to 7
                // go and "the" enters at 4. The attributions are read while the list is built,
                // before the old word is deleted, and the whole suggestion takes those of the
                // word's first character.
                editor.submit(RequestList{
                    makeRequest(DeleteRangeRequest({start, end})),
                    makeRequest(InsertTextAtRequest(start, suggestion, text->attributionsAt(word.start))),
                });
            });
        }
        // Only now, because the insertions above used the placeholder as their anchor.
        menu->removeAction(placeholder);
        delete placeholder;
    }(this, std::move(menu), placeholder, std::move(blockId), std::move(word));
}

} // namespace nobrel::spelling
