// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_operations.h"

#include <QKeyEvent>
#include <QString>
#include <QVector>

#include <functional>

namespace nobrel::framework {

/// One key event as the keyboard actions see it, independent of widgets.
struct KeyInput
{
    enum class Type {
        Press,
        Repeat,
        Release
    };
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    Type type = Type::Press;

    static KeyInput fromEvent(const QKeyEvent &event);
    bool isPressOrRepeat() const { return type != Type::Release; }
    bool has(Qt::KeyboardModifier modifier) const { return modifiers.testFlag(modifier); }
};

/// Whether an action consumed a key or passes it on to the next one.
enum class KeyResult {
    handled,
    notHandled
};

/// What a keyboard action may use.
struct KeyboardContext
{
    EditPipeline &editor;
    EditOperations &operations;
};

/// One entry of the chain; the name lets the application find and order entries.
struct KeyboardAction
{
    QString name;
    std::function<KeyResult(KeyboardContext &context, const KeyInput &key)> handle;
};

/// The ordered keyboard actions of one editor: each key goes to the actions
/// in order until one handles it. The application puts its own actions
/// (tables, code blocks, paste as link) in front of the framework's default
/// key mapping, which stands at the end.
class KeyboardActionChain
{
public:
    explicit KeyboardActionChain(QVector<KeyboardAction> actions = {}) : m_actions(std::move(actions)) {}

    QVector<KeyboardAction> &actions() { return m_actions; }
    KeyResult handle(KeyboardContext &context, const KeyInput &key) const;

private:
    QVector<KeyboardAction> m_actions;
};

/// The framework's default key mapping, in order:
/// Enter (new block), Shift+Enter ("\n" in the text), Backspace and Delete
/// (by word with Ctrl, the platform's word modifier), Tab and Shift+Tab
/// (list indentation), Ctrl+A (select all), Ctrl+B / Ctrl+I / Ctrl+U (toggle
/// bold, italics, underline), arrow keys (Ctrl by word; Up, Down, Home, End,
/// Page Up and Page Down through the document layout; Ctrl+Home / Ctrl+End
/// to the document's ends; Shift extends), Escape (collapse the selection),
/// and finally printable text typed at the caret.
QVector<KeyboardAction> defaultKeyboardActions();

} // namespace nobrel::framework
