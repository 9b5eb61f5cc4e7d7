/*
 * Judges the theme from the palette's active window colour at each call, so a changed palette
 * shows in the next answer.
 */
#include "platform/PaletteThemeProbe.h"

#include <QGuiApplication>
#include <QPalette>

QVariant PaletteThemeProbe::appsUseLightTheme() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QVariant();
    const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return window.lightness() >= 128 ? 1 : 0;
}
