// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/attribution.h"
#include "framework/model/styled_text.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace nobrel::editor {

/// A typed inline span recognised before the caret: the opening marker's
/// start, the content between the markers [contentStart, contentEnd), and the
/// style the markers stand for. The closing marker starts at `contentEnd`.
struct TypedInlineStyle
{
    int openingStart = 0;
    int contentStart = 0;
    int contentEnd = 0;
    framework::Attribution attribution = framework::Attribution::bold();
};

/// Recognises a just-typed closing emphasis, strikethrough or code marker at
/// the end of `textBeforeCaret` ("say **hi**" gives bold over "hi"), or nothing.
/// Nothing while a link target is still being typed.
std::optional<TypedInlineStyle> typedInlineStyle(const QString &textBeforeCaret);

/// A typed Markdown link at the end of a text: "[label](target)" optionally
/// followed by one space, not preceded by "!" (that is an image). Group 1 is
/// the label, group 2 the target, group 3 the space.
const QRegularExpression &typedLinkMarkdown();

/// What replaces a matched typed link: the label with its own styles, linked
/// to the target over its whole length, then the captured space unstyled.
framework::StyledText linkFromTypedMarkdown(const framework::StyledText &text, const QRegularExpressionMatch &match);

/// The address to link a selection with when `clipboardText` is a web
/// ("http", "https" with a host) or mail ("mailto" with a recipient) address;
/// otherwise nothing.
std::optional<QString> pastedLinkUrl(const QString &clipboardText);

} // namespace nobrel::editor
