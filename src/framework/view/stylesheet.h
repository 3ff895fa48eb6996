// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The stylesheet: ordered rules that give each block its styles, plus the
// inline styler that turns a text span's attributions into a text style.
//
//   Stylesheet sheet = defaultStylesheet();
//   Styles h1;
//   h1.setTextStyle(TextStyle{.fontSize = 39.375});
//   sheet.addRule({BlockSelector::of("header1"), h1});
//   sheet.addRule({BlockSelector::of("paragraph").after("header4"),
//                  Styles().withPadding(Padding::onlyTop(0))});
//   // A rule that sets values only for one block kind decides per block:
//   sheet.addRule(StyleRule::computed(BlockSelector::all(), [](const Block &b) {
//       return isMyTable(b) ? tableStyles : Styles(); }));
//   const Styles styles = sheet.stylesFor(block, previousBlock);
//
// Rules apply in order; each matching rule's values are laid over those of
// the earlier ones key by key, and text styles and paddings property by
// property. Keys are strings, so the application adds its own beside the
// framework's (`StyleKeys`).

#include "framework/model/attribution.h"
#include "framework/model/block.h"
#include "framework/view/text_style.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <optional>

namespace nobrel::framework {

/// The framework's style keys. The application adds its own keys freely.
namespace StyleKeys {
/// qreal: the widest the block's content may be; `unlimitedWidth` for none.
inline const QString maxWidth = QStringLiteral("maxWidth");
/// `Padding` around the block's content.
inline const QString padding = QStringLiteral("padding");
/// The block's base `TextStyle`.
inline const QString textStyle = QStringLiteral("textStyle");
/// QColor filling the block's content box.
inline const QString backgroundColor = QStringLiteral("backgroundColor");
/// qreal corner radius of the background.
inline const QString borderRadius = QStringLiteral("borderRadius");
/// QColor of a horizontal rule's line.
inline const QString ruleColor = QStringLiteral("ruleColor");
/// QColor of a task's checkbox outline and tick (the text colour when unset).
inline const QString checkboxColor = QStringLiteral("checkboxColor");
} // namespace StyleKeys

/// The value of `StyleKeys::maxWidth` that sets no limit.
constexpr qreal unlimitedWidth = 1e9;

/// The styles of one block: a string-keyed map of values.
class Styles
{
public:
    Styles() = default;

    bool contains(const QString &key) const { return m_values.contains(key); }
    QVariant value(const QString &key) const { return m_values.value(key); }
    void set(const QString &key, const QVariant &value) { m_values.insert(key, value); }
    const QVariantMap &values() const { return m_values; }
    bool isEmpty() const { return m_values.isEmpty(); }

    /// The value under `key` as T, or nothing when absent or of another type.
    template<typename T>
    std::optional<T> get(const QString &key) const
    {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd() || !it->canConvert<T>())
            return std::nullopt;
        return it->value<T>();
    }

    TextStyle textStyle() const { return get<TextStyle>(StyleKeys::textStyle).value_or(TextStyle{}); }
    Padding padding() const { return get<Padding>(StyleKeys::padding).value_or(Padding{}); }
    qreal maxWidth() const { return get<qreal>(StyleKeys::maxWidth).value_or(unlimitedWidth); }
    std::optional<QColor> color(const QString &key) const { return get<QColor>(key); }

    void setTextStyle(const TextStyle &style) { set(StyleKeys::textStyle, QVariant::fromValue(style)); }
    void setPadding(const Padding &padding) { set(StyleKeys::padding, QVariant::fromValue(padding)); }
    void setMaxWidth(qreal width) { set(StyleKeys::maxWidth, width); }
    Styles withTextStyle(const TextStyle &style) const;
    Styles withPadding(const Padding &padding) const;
    Styles with(const QString &key, const QVariant &value) const;

    /// Lays `over` over these styles: its keys win, except that text styles
    /// and paddings merge property by property.
    void mergeFrom(const Styles &over);

    bool operator==(const Styles &o) const { return m_values == o.m_values; }
    bool operator!=(const Styles &o) const { return !(*this == o); }

private:
    QVariantMap m_values;
};

/// The block-type name a stylesheet rule matches: a paragraph's "blockType"
/// ("paragraph", "header1" … "header6", "blockquote", "code"), "listItem",
/// "task", "image", "horizontalRule", and for the application's own blocks
/// their "blockType" metadata (empty when they have none).
QString blockTypeNameOf(const Block &block);

namespace BlockTypeNames {
inline const QString listItem = QStringLiteral("listItem");
inline const QString image = QStringLiteral("image");
inline const QString horizontalRule = QStringLiteral("horizontalRule");
} // namespace BlockTypeNames

/// Which blocks a rule applies to: all blocks, or the blocks of one type,
/// optionally only when directly after a block of another type.
struct BlockSelector
{
    /// Empty: every block.
    QString blockType;
    /// When set: only blocks directly after a block of this type.
    QString afterBlockType;

    static BlockSelector all() { return {}; }
    static BlockSelector of(const QString &blockType) { return {blockType, {}}; }
    /// This selector, restricted to blocks right after a block of `previousType`.
    BlockSelector after(const QString &previousType) const { return {blockType, previousType}; }

    bool matches(const Block &block, const Block *previous) const;
    bool operator==(const BlockSelector &o) const
    {
        return blockType == o.blockType && afterBlockType == o.afterBlockType;
    }
};

/// One rule: a selector and the styles it sets, either fixed or computed per
/// block (for rules that set values only for one block kind).
struct StyleRule
{
    StyleRule(BlockSelector selector = {}, Styles styles = {}, std::function<Styles(const Block &)> styler = {})
        : selector(std::move(selector)), styles(std::move(styles)), styler(std::move(styler))
    {}

    BlockSelector selector;
    Styles styles;
    std::function<Styles(const Block &block)> styler;

    static StyleRule computed(BlockSelector selector, std::function<Styles(const Block &)> styler)
    {
        return {std::move(selector), {}, std::move(styler)};
    }
    /// The styles the rule sets for `block`.
    Styles stylesFor(const Block &block) const { return styler ? styler(block) : styles; }
};

/// Turns the attributions present on a span of text into a text style, laid
/// over the block's base style.
using InlineTextStyler = std::function<TextStyle(const QVector<Attribution> &attributions, const TextStyle &base)>;

/// The framework's inline styling: bold (weight 700), italics, underline,
/// strikethrough, inline code (a monospaced face at 0.9 times the size on a
/// light grey background), links (blue, underlined) and colour attributions
/// (the last one wins).
TextStyle defaultInlineTextStyler(const QVector<Attribution> &attributions, const TextStyle &base);

/// The rules, the inline styler and the colour of selected text.
class Stylesheet
{
public:
    QVector<StyleRule> &rules() { return m_rules; }
    const QVector<StyleRule> &rules() const { return m_rules; }
    void addRule(StyleRule rule) { m_rules.append(std::move(rule)); }
    /// Replaces the first rule with exactly this selector, keeping its place;
    /// appends the rule when there is none. Answers whether one was replaced.
    bool replaceRule(const BlockSelector &selector, StyleRule rule);
    /// The first rule with exactly this selector, or nullptr.
    const StyleRule *ruleFor(const BlockSelector &selector) const;

    const InlineTextStyler &inlineTextStyler() const { return m_inlineTextStyler; }
    /// Replaces the inline styler (the application wraps the default one).
    void setInlineTextStyler(InlineTextStyler styler) { m_inlineTextStyler = std::move(styler); }

    /// The attribution that marks a "\n" as a line end that flows: drawn as
    /// a space, the paragraph wrapping to the view (a source line wrapped by
    /// hand). Nothing: every "\n" is drawn as a line break.
    const std::optional<Attribution> &flowingBreak() const { return m_flowingBreak; }
    void setFlowingBreak(std::optional<Attribution> attribution) { m_flowingBreak = std::move(attribution); }

    /// Whether a list item or task is the first of a list of its own rather
    /// than more items of the list right before it: an ordered list's
    /// numbering starts again there. None: consecutive items make one list.
    using ListStart = std::function<bool(const Block &block)>;
    const ListStart &listStart() const { return m_listStart; }
    void setListStart(ListStart startsList) { m_listStart = std::move(startsList); }

    /// The colour all selected text takes, or nothing to keep its own colour.
    const std::optional<QColor> &selectedTextColor() const { return m_selectedTextColor; }
    void setSelectedTextColor(std::optional<QColor> color) { m_selectedTextColor = std::move(color); }

    /// The styles of `block`, whose predecessor in the document is `previous`
    /// (nullptr for the first block): every matching rule merged in order.
    Styles stylesFor(const Block &block, const Block *previous) const;

private:
    QVector<StyleRule> m_rules;
    InlineTextStyler m_inlineTextStyler = defaultInlineTextStyler;
    std::optional<QColor> m_selectedTextColor;
    std::optional<Attribution> m_flowingBreak;
    ListStart m_listStart;
};

/// The framework's default stylesheet. Its rules, in order: all blocks
/// (maximum width 640, padding 24 left and right, black body text at 16
/// points, line height 1.5), "header1" … "header6", "paragraph",
/// "blockquote", "code", "listItem", "task", "image", "horizontalRule".
Stylesheet defaultStylesheet();

} // namespace nobrel::framework
