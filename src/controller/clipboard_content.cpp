// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/clipboard_content.h"

#include "html_markdown/html_to_markdown.h"
#include "markdown/markdown_reader.h"

#include <QMimeData>

namespace nobrel::editor {

namespace {

// Tries the two type names in order and treats an empty entry as absent, so an empty result tells
// callers to fall back to another format.
QString markdownEntryOf(const QMimeData &data)
{
    // Some programs name it by the older type.
    for (const QString &type : {kMarkdownMimeType, QStringLiteral("text/x-markdown")}) {
        if (data.hasFormat(type)) {
            const QString markdown = QString::fromUtf8(data.data(type));
            if (!markdown.isEmpty())
                return markdown;
        }
    }
    return QString();
}

} // namespace

QMimeData *mimeDataForMarkdown(const QString &markdown)
{
    // Has no parent, so the caller owns it until it hands it on.
    auto *data = new QMimeData;
    data->setText(markdown);
    data->setData(kMarkdownMimeType, markdown.toUtf8());
    const QString html = markdownToHtml(markdown);
    // An empty HTML entry would still make hasHtml() true for whoever pastes.
    if (!html.isEmpty())
        data->setHtml(html);
    return data;
}

QMimeData *mimeDataForCode(const QString &code, const QString &markdown)
{
    QMimeData *data = mimeDataForMarkdown(markdown);
    // Must follow the call above, which sets the plain text to the Markdown; this replaces that
    // entry alone and leaves the Markdown and HTML ones.
    data->setText(code);
    return data;
}

QString markdownFromMimeData(const QMimeData *data)
{
    if (!data)
        return QString();
    const QString markdown = markdownEntryOf(*data);
    return markdown.isEmpty() ? data->text() : markdown;
}

QString plainTextFromMimeData(const QMimeData *data)
{
    if (!data)
        return QString();
    // Plain text goes first here, so an entry from mimeDataForCode yields the bare code, where
    // pasteTextOf yields its Markdown.
    if (QString text = data->text(); !text.isEmpty())
        return text;
    if (QString markdown = markdownEntryOf(*data); !markdown.isEmpty())
        return markdown;
    return data->hasHtml() ? html_markdown::htmlToPlainText(data->html()) : QString();
}

ClipboardText pasteTextOf(const QMimeData *data)
{
    if (!data)
        return {};
    if (QString markdown = markdownEntryOf(*data); !markdown.isEmpty())
        return {ClipboardText::Kind::markdown, std::move(markdown)};
    if (data->hasHtml()) {
        // HTML of nothing but whitespace falls through to the plain text; trimming serves the test
        // only.
        if (QString html = data->html(); !html.trimmed().isEmpty())
            return {ClipboardText::Kind::html, std::move(html)};
    }
    if (QString text = data->text(); !text.isEmpty())
        return {ClipboardText::Kind::plainText, std::move(text)};
    return {};
}

} // namespace nobrel::editor
