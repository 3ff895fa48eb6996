// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

namespace nobrel::top_strip {

/// Whether the pointer is over the top strip that holds a widget: controls
/// in the strip brighten together when the pointer comes near any of them.
namespace TopStripScope {
/// The hover flag of the nearest enclosing strip; false outside a strip.
bool hoveredOf(const QWidget *widget);
} // namespace TopStripScope

/// A clickable control of the top strip that fades between faint and clear:
/// 0.9 while the pointer is over it or over its strip, 0.7 otherwise (its
/// text still reads at 4.5:1 in light and dark themes), 0.2 when disabled, each change over 120 ms. The pointer shows the clickable
/// cursor over an enabled control.
class StripControl : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr double hoveredOpacity = 0.9;
    static constexpr double restingOpacity = 0.7;
    static constexpr double disabledOpacity = 0.2;
    static constexpr int fadeMs = 120;

    explicit StripControl(QWidget *parent = nullptr);

    /// The opacity drawn now, part way through a fade.
    double opacity() const { return m_opacity; }
    /// The opacity the control is fading to.
    double targetOpacity() const;
    /// Looks again at the hover state of the control and its strip.
    void refreshHover();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double m_opacity = restingOpacity;
    QVariantAnimation m_fade;
};

/// The icons the strip draws itself, in the palette's text colour, so they
/// look the same on every desktop theme.
enum class StripIcon {
    code,
    sidebar,
    outline
};

/// An icon button of the strip with its label as tooltip and accessible
/// name. Without an action it is disabled.
class StripIconButton : public StripControl
{
    Q_OBJECT
public:
    static constexpr int iconSize = 18;

    StripIconButton(StripIcon icon, const QString &label, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const { return toolTip(); }
    /// What a click does; an empty action disables the button.
    void setAction(std::function<void()> action);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StripIcon m_icon;
    std::function<void()> m_action;
};

/// Draws `icon` into `rect`.
void paintStripIcon(QPainter &painter, StripIcon icon, const QRectF &rect, const QColor &color);

} // namespace nobrel::top_strip
