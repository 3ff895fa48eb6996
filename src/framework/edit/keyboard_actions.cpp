// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/keyboard_actions.h"

#include "framework/model/block_id.h"

namespace nobrel::framework {

// Maps key events to edits and caret moves. `fromEvent` copies a Qt key event into a `KeyInput`,
// and `handle` offers it to the chain's actions until one consumes it. `defaultKeyboardActions`
// builds its entries mainly with two helpers: `onKey` compares the modifiers exactly, while
// `movement` leaves Shift out of the comparison and passes it on as the extend flag. Text edits go
// to the pipeline as requests; caret moves, select all and style toggles go through
// `EditOperations`. Each default entry passes the key on while the composer has no selection.
KeyInput KeyInput::fromEvent(const QKeyEvent &event)
{
    KeyInput input;
    input.key = event.key();
    input.modifiers = event.modifiers();
    input.text = event.text();
    // The release test comes first because Qt can flag releases as auto-repeat too; the other way
    // round, such a release would count as a repeat and trigger its action.
    input.type = event.type() == QEvent::KeyRelease ? Type::Release : event.isAutoRepeat() ? Type::Repeat : Type::Press;
    return input;
}

KeyResult KeyboardActionChain::handle(KeyboardContext &context, const KeyInput &key) const
{
    // Iterates over a copy, so an action that changes the list through `actions()` does not
    // invalidate the running loop. Such a change takes effect with the next key. The copy is
    // cheap, as Qt containers share their data until one is modified.
    const QVector<KeyboardAction> actions = m_actions;
    for (const KeyboardAction &action : actions) {
        if (action.handle(context, key) == KeyResult::handled)
            return KeyResult::handled;
    }
    return KeyResult::notHandled;
}

namespace {

/// The modifiers that matter for matching; the keypad flag never does.
Qt::KeyboardModifiers relevant(Qt::KeyboardModifiers modifiers)
{
    // The result is compared with `==` and `!=`, so a stray flag would spoil the match: Enter on
    // the keypad carries `KeypadModifier` and would not equal `Qt::NoModifier`.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Actions that dereference `selection()` rely on this having been checked first.
bool hasSelection(KeyboardContext &context)
{
    return context.editor.composer().selection().has_value();
}

/// An action for one key with exactly the given modifiers.
KeyboardAction onKey(const QString &name, int key, Qt::KeyboardModifiers modifiers,
                     std::function<void(KeyboardContext &)> act)
{
    // Captures by copy, since the returned action outlives the parameters of this function.
    return {name, [=](KeyboardContext &context, const KeyInput &input) {
                // Exact modifiers let several entries share a key: Ctrl+Backspace fails the entry
                // for plain Backspace and reaches the one that deletes a word.
                if (!input.isPressOrRepeat() || input.key != key || relevant(input.modifiers) != modifiers
                    || !hasSelection(context))
                    return KeyResult::notHandled;
                // The key counts as handled whatever `act` achieved, so a Backspace that deletes
                // nothing is still consumed.
                act(context);
                return KeyResult::handled;
            }};
}

// `base` holds the required modifiers without Shift. Ctrl+Shift+Left reduces to Ctrl, so it misses
// "moveLeft", matches "moveWordLeft" and calls `moveCaret` with the extend flag set.
KeyboardAction movement(const QString &name, int key, EditOperations::Movement unit,
                        EditOperations::Direction direction, Qt::KeyboardModifiers base)
{
    return {name, [=](KeyboardContext &context, const KeyInput &input) {
                const Qt::KeyboardModifiers mods = relevant(input.modifiers);
                if (!input.isPressOrRepeat() || input.key != key || (mods & ~Qt::ShiftModifier) != base
                    || !hasSelection(context))
                    return KeyResult::notHandled;
                context.operations.moveCaret(unit, direction, mods.testFlag(Qt::ShiftModifier));
                // Handled even at the document's ends, so the key does not leave the editor.
                return KeyResult::handled;
            }};
}

void submit(KeyboardContext &context, EditRequestPtr request)
{
    context.editor.submit(std::move(request));
}

} // namespace

// Builds a new list on each call, so a caller can reorder or remove entries without touching
// another editor's chain.
QVector<KeyboardAction> defaultKeyboardActions()
{
    using M = EditOperations::Movement;
    using D = EditOperations::Direction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QVector<KeyboardAction> actions;
    // Qt reports the main Enter key as `Key_Return` and the keypad's as `Key_Enter`. Both passes
    // use the same names, so "newline" and "softNewline" each occur twice in the list, and a
    // lookup by name must expect that.
    for (const int enterKey : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // `newBlockId()` is called inside the lambda, so it runs for each key press; called
        // outside, one id would be reused for every new block.
        actions << onKey(QStringLiteral("newline"), enterKey, none,
                         [](KeyboardContext &c) { submit(c, makeRequest(NewlineAtCaretRequest(newBlockId()))); });
        actions << onKey(QStringLiteral("softNewline"), enterKey, shift, [](KeyboardContext &c) {
            submit(c, makeRequest(InsertTextAtCaretRequest(QStringLiteral("\n"))));
        });
    }
    actions << onKey(QStringLiteral("deleteBackward"), Qt::Key_Backspace, none,
                     [](KeyboardContext &c) { submit(c, makeRequest(DeleteBackwardRequest())); })
            << onKey(QStringLiteral("deleteWordBackward"), Qt::Key_Backspace, ctrl,
                     [](KeyboardContext &c) { submit(c, makeRequest(DeleteBackwardRequest(DeletionUnit::Word))); })
            << onKey(QStringLiteral("deleteForward"), Qt::Key_Delete, none,
                     [](KeyboardContext &c) { submit(c, makeRequest(DeleteForwardRequest())); })
            << onKey(QStringLiteral("deleteWordForward"), Qt::Key_Delete, ctrl,
                     [](KeyboardContext &c) { submit(c, makeRequest(DeleteForwardRequest(DeletionUnit::Word))); })
            << onKey(QStringLiteral("indent"), Qt::Key_Tab, none,
                     [](KeyboardContext &c) {
                         // `onKey` has already checked that there is a selection, so the
                         // dereference holds. Only the block at the selection's extent is named in
                         // the request, even when the selection spans several blocks.
                         submit(c, makeRequest(IndentListItemRequest(c.editor.composer().selection()->extent.blockId)));
                     })
            // Shift+Tab arrives as Backtab.
            << onKey(QStringLiteral("outdent"), Qt::Key_Backtab, shift,
                     [](KeyboardContext &c) {
                         submit(c,
                                makeRequest(OutdentListItemRequest(c.editor.composer().selection()->extent.blockId)));
                     })
            << onKey(QStringLiteral("selectAll"), Qt::Key_A, ctrl, [](KeyboardContext &c) { c.operations.selectAll(); })
            << onKey(QStringLiteral("toggleBold"), Qt::Key_B, ctrl,
                     [](KeyboardContext &c) { c.operations.toggleStyles({Attribution::bold()}); })
            << onKey(QStringLiteral("toggleItalics"), Qt::Key_I, ctrl,
                     [](KeyboardContext &c) { c.operations.toggleStyles({Attribution::italics()}); })
            << onKey(QStringLiteral("toggleUnderline"), Qt::Key_U, ctrl,
                     [](KeyboardContext &c) { c.operations.toggleStyles({Attribution::underline()}); })
            << movement(QStringLiteral("moveLeft"), Qt::Key_Left, M::Character, D::Backward, none)
            << movement(QStringLiteral("moveRight"), Qt::Key_Right, M::Character, D::Forward, none)
            << movement(QStringLiteral("moveWordLeft"), Qt::Key_Left, M::Word, D::Backward, ctrl)
            << movement(QStringLiteral("moveWordRight"), Qt::Key_Right, M::Word, D::Forward, ctrl)
            << movement(QStringLiteral("moveUp"), Qt::Key_Up, M::Line, D::Backward, none)
            << movement(QStringLiteral("moveDown"), Qt::Key_Down, M::Line, D::Forward, none)
            << movement(QStringLiteral("moveLineStart"), Qt::Key_Home, M::LineBoundary, D::Backward, none)
            << movement(QStringLiteral("moveLineEnd"), Qt::Key_End, M::LineBoundary, D::Forward, none)
            << movement(QStringLiteral("moveDocumentStart"), Qt::Key_Home, M::DocumentBoundary, D::Backward, ctrl)
            << movement(QStringLiteral("moveDocumentEnd"), Qt::Key_End, M::DocumentBoundary, D::Forward, ctrl)
            << movement(QStringLiteral("movePageUp"), Qt::Key_PageUp, M::Page, D::Backward, none)
            << movement(QStringLiteral("movePageDown"), Qt::Key_PageDown, M::Page, D::Forward, none)
            << onKey(QStringLiteral("collapseSelection"), Qt::Key_Escape, none,
                     [](KeyboardContext &c) { c.operations.collapseSelection(); });
    // This entry goes by the text a key produces, not by its key code. Shift is not looked at,
    // because the text already reflects it, and Alt alone does not make a chord.
    actions << KeyboardAction{
        QStringLiteral("typeText"), [](KeyboardContext &context, const KeyInput &input) {
            const Qt::KeyboardModifiers mods = relevant(input.modifiers);
            // Ctrl (and Meta) chords are shortcuts, not text; AltGr
            // arrives as Ctrl+Alt and does type text.
            const bool chord = (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier))
                               || mods.testFlag(Qt::MetaModifier);
            if (!input.isPressOrRepeat() || chord || input.text.isEmpty() || !hasSelection(context))
                return KeyResult::notHandled;
            // One control character rejects the whole text, so nothing is inserted in part. It
            // stops keys whose text is a control code, such as a Backspace with modifiers that no
            // earlier entry accepts. The loop sees UTF-16 units; the halves of an emoji have the
            // category surrogate, not control, and pass.
            for (const QChar c : input.text) {
                if (c.category() == QChar::Other_Control)
                    return KeyResult::notHandled;
            }
            context.editor.submit(makeRequest(InsertTextAtCaretRequest(input.text)));
            return KeyResult::handled;
        }};
    return actions;
}

} // namespace nobrel::framework
