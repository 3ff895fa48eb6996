// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "find/find_matcher.h"
#include "find/text_match_replacement.h"
#include "framework/model/positions.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>

#include <array>
#include <memory>
#include <optional>

namespace nobrel::editor {

class EditorController;
class FindTextIndex;

/// One highlighted range of a block's or a cell's text.
struct FindSpan
{
    int start = 0;
    int end = 0; ///< exclusive
    bool isCurrent = false;
    bool operator==(const FindSpan &o) const { return start == o.start && end == o.end && isCurrent == o.isCurrent; }
    bool operator!=(const FindSpan &o) const { return !(*this == o); }
};

using FindCellSpans = QMap<QPair<int, int>, QVector<FindSpan>>;

/// The find and replace state of one window: the query and options, the
/// matches in the open document, the current match, and the highlights the
/// view paints over the text.
///
/// Window state, not document state: nothing here is saved, and highlights
/// never enter the document (the view paints them over copies of its own
/// view models). Matches follow the document: every burst of edits while the
/// bar is open causes one new search, on the next turn of the event loop.
/// Replacements go through the edit pipeline, one undoable step each.
class FindController : public QObject
{
    Q_OBJECT

public:
    explicit FindController(EditorController &editor, QObject *parent = nullptr);
    ~FindController() override;

    bool isOpen() const { return m_isOpen; }
    bool showReplace() const { return m_showReplace; }
    const QString &query() const { return m_query; }
    const QString &replacement() const { return m_replacement; }
    const FindOptions &options() const { return m_options; }
    const QVector<FindMatch> &matches() const { return m_matches; }
    int currentIndex() const { return m_currentIndex; }
    const std::optional<QString> &error() const { return m_error; }
    bool tooMany() const { return m_tooMany; }
    int focusRequests() const { return m_focusRequests; }
    /// The document's texts are indexed: the next search reads only what
    /// edits touched.
    bool isIndexReady() const { return bool(m_index); }
    bool isVisible() const { return m_isOpen; }
    bool isFieldFocused() const { return m_fieldFocused; }
    bool isDisposed() const { return m_disposed; }
    /// The current match, or nothing.
    std::optional<FindMatch> current() const;
    /// Open, with a current match, in a document that may be edited.
    bool canReplace() const;

    /// Opens the bar: a non-empty `seed` becomes the query, and the first
    /// match at or after the caret becomes current and is selected.
    void open(const QString &seed = {}, bool withReplace = false);
    /// Closes the bar and drops matches and highlights; query, replacement
    /// and options stay for the next `open`.
    void close();
    void toggleReplace();
    void setQuery(const QString &text);
    void setOptions(const FindOptions &options);
    /// Stores the replacement text; searches nothing.
    void setReplacement(const QString &text);
    void setFieldFocused(bool focused);
    /// The next or previous match becomes current, wrapping at both ends.
    void next();
    void previous();
    /// Replaces the current match and selects the next one after the inserted
    /// text; false when nothing was replaced.
    bool replaceCurrent();
    /// Replaces every match (beyond the display limit too) in one undoable
    /// step; answers how many were replaced.
    int replaceAll();

    /// The editor's selected text when it lies inside one text block or one
    /// table cell and is not empty.
    std::optional<QString> selectedPlainText() const;
    /// Where the last reveal asked the view to scroll to.
    const std::optional<framework::DocPosition> &revealPosition() const { return m_revealPosition; }

    /// Highlights of a text block while the bar is open.
    QVector<FindSpan> spansForNode(const QString &blockId) const;
    /// Highlights of a table's cells, by (row, column), while the bar is open.
    FindCellSpans spansForTable(const QString &tableId) const;

    /// Stops listening to the editor and its document; later document
    /// changes and deferred steps are ignored.
    void dispose();

Q_SIGNALS:
    /// Any of the state above changed.
    void changed();
    /// The highlights were rebuilt; the view restyles its blocks.
    void highlightsChanged();
    /// The bar opened or closed.
    void visibleChanged(bool visible);
    void fieldFocusedChanged(bool focused);
    /// After the frame that shows the selected current match: the view
    /// scrolls `revealPosition()`, the match's start, into view (a short
    /// animation).
    void revealRequested();

private:
    using Key = std::array<int, 4>;

    void bindDocument();
    void onDocumentChanged();
    void rememberCaret();
    std::optional<Key> caretKey() const;
    std::optional<Key> keyOf(const FindMatch &match, int offset) const;
    void recompute(bool reveal, std::optional<Key> anchor = {});
    /// Cuts the document's texts into the index on a worker thread, so
    /// that the first keystroke in the bar finds it ready.
    void prepareIndex();
    FindResult search(int maxMatches);
    void publishSpans();
    void revealCurrent();
    void notify();
    TextReplacement replacementFor(const FindMatch &match) const;
    framework::DocPosition positionIn(const FindMatch &match, int offset) const;
    void setVisible(bool visible);

    EditorController *m_editor;
    bool m_isOpen = false;
    bool m_showReplace = false;
    QString m_query;
    QString m_replacement;
    FindOptions m_options;
    QVector<FindMatch> m_matches;
    int m_currentIndex = -1;
    std::optional<QString> m_error;
    bool m_tooMany = false;
    int m_focusRequests = 0;
    bool m_fieldFocused = false;
    bool m_recomputeScheduled = false;
    bool m_disposed = false;
    std::optional<framework::DocPosition> m_rememberedCaret;
    std::optional<framework::DocPosition> m_revealPosition;
    QHash<QString, QVector<FindSpan>> m_nodeSpans;
    QHash<QString, FindCellSpans> m_tableSpans;

    /// The document whose changes are watched. The listener holds a token
    /// that dies with the document's listener list: when it has expired, the
    /// document was replaced (a reload) and the new one must be bound.
    const void *m_boundDocument = nullptr;
    int m_documentListener = 0;
    std::weak_ptr<int> m_listenerToken;
    /// The bound document's texts, kept while the bar is open so that the
    /// search after an edit only re-reads what the edit touched.
    std::unique_ptr<FindTextIndex> m_index;
    /// An index being cut on a worker thread since the bar opened; a result
    /// whose number is not this one any more is dropped.
    int m_indexBuild = 0;
    bool m_indexBuilding = false;
};

} // namespace nobrel::editor
