// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The file manager, tags, the Trash, window gestures and the updater:
// "vedo/file_finder", "vedo/trash", "vedo/window_chrome" and "vedo/updater".
#include "native/channel_names.h"
#include "runner/native_channels.h"

#include <QGuiApplication>
#include <QWindow>

namespace nobrel::runner {

using channel::MethodCall;
using channel::MethodChannel;
using channel::MethodResult;
namespace channels = native::channels;

namespace {

// Answers method calls on four channels: files and tags, the Trash, window gestures and updates.
// Each attach function installs one handler that chooses by method name, checks the argument's
// type before using it, and replies once through the result: success, an error with code and text,
// or notImplemented for an unknown method or an unsuitable argument. The file and Trash handlers
// leave the work to m_services, reached through a QPointer, so a call that arrives after the
// object is gone is still answered. The window handler works on Qt's focus window directly and the
// updater handler has a fixed answer, so neither needs the object.
bool isString(const QVariant &value)
{
    return value.userType() == QMetaType::QString;
}

// All or nothing: a list holding "a" and the number 3 gives nothing, not a shortened list. An
// empty list gives an empty result, which callers must tell apart from a refusal.
std::optional<QStringList> stringList(const QVariant &value)
{
    if (value.userType() != QMetaType::QVariantList && value.userType() != QMetaType::QStringList) {
        return std::nullopt;
    }
    QStringList strings;
    const QVariantList list = value.toList();
    for (const QVariant &item : list) {
        if (!isString(item)) {
            return std::nullopt;
        }
        strings.append(item.toString());
    }
    return strings;
}

const QString kFinderFailed = QStringLiteral("finder_failed");

} // namespace

void NativeChannels::attachFinder(channel::BinaryMessenger *messenger)
{
    // The handler can be called after this object is destroyed; the QPointer then reads as null,
    // where a captured this would dangle.
    QPointer<NativeChannels> self = this;
    MethodChannel(messenger, channels::fileFinder)
        .setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
            if (!self) {
                result.notImplemented();
                return;
            }
            const HostServices &services = self->m_services;
            if (call.method == QLatin1String("reveal") && isString(call.arguments)) {
                // No outcome of reveal is looked at here, so the success below says only that the
                // request was passed on.
                services.reveal(call.arguments.toString());
                result.success();
            } else if (call.method == QLatin1String("getTags") && isString(call.arguments)) {
                QStringList tags;
                // The error tests true when the call failed and then holds the message; the tags
                // are used only when it is empty.
                if (ServiceError error = services.readTags(call.arguments.toString(), &tags)) {
                    result.error(kFinderFailed, *error);
                    return;
                }
                result.success(tags);
            } else if (call.method == QLatin1String("setTags") && call.arguments.userType() == QMetaType::QVariantMap) {
                const QVariantMap argument = call.arguments.toMap();
                const QVariant path = argument.value(QStringLiteral("path"));
                // A missing "tags" key yields an invalid value, which stringList refuses, so
                // writeTags is not reached. An explicit empty list passes and is written as no
                // tags.
                const std::optional<QStringList> tags = stringList(argument.value(QStringLiteral("tags")));
                if (!isString(path) || !tags) {
                    result.notImplemented();
                    return;
                }
                if (ServiceError error = services.writeTags(path.toString(), *tags)) {
                    result.error(kFinderFailed, *error);
                    return;
                }
                result.success();
            } else {
                result.notImplemented();
            }
        });
}

void NativeChannels::attachTrash(channel::BinaryMessenger *messenger)
{
    QPointer<NativeChannels> self = this;
    MethodChannel(messenger, channels::trash)
        .setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
            // The null test has to stay first, since the code below uses self without asking
            // again.
            if (!self || call.method != QLatin1String("trashItem") || !isString(call.arguments)) {
                result.notImplemented();
                return;
            }
            if (ServiceError error = self->m_services.moveToTrash(call.arguments.toString())) {
                result.error(QStringLiteral("trash_failed"), *error);
                return;
            }
            result.success();
        });
}

// The window with keyboard focus plays the part of the key window. A drag
// only starts while a mouse button is down, as the gesture comes from a
// press in the application's own title area.
void NativeChannels::attachWindowChrome(channel::BinaryMessenger *messenger)
{
    MethodChannel(messenger, channels::windowChrome)
        .setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
            // Null when no window of the application has focus. Both gestures then do nothing but
            // still report success.
            QWindow *window = QGuiApplication::focusWindow();
            if (call.method == QLatin1String("startDrag")) {
                if (window && QGuiApplication::mouseButtons() != Qt::NoButton) {
                    // Hands the move to the window system, which follows the pointer from here on;
                    // the handler returns at once.
                    window->startSystemMove();
                }
                result.success();
            } else if (call.method == QLatin1String("zoom")) {
                if (window) {
                    // The states are flags that can be combined, so the maximized bit is tested
                    // alone instead of comparing the whole value. A second zoom undoes the first.
                    if (window->windowStates() & Qt::WindowMaximized) {
                        window->showNormal();
                    } else {
                        window->showMaximized();
                    }
                }
                result.success();
            } else {
                result.notImplemented();
            }
        });
}

// No updater ships on Linux: distributions update the program.
void NativeChannels::attachUpdater(channel::BinaryMessenger *messenger)
{
    MethodChannel(messenger, channels::updater)
        .setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
            if (call.method != QLatin1String("checkForUpdates")) {
                result.notImplemented();
                return;
            }
            // An error rather than notImplemented: the caller learns that the method is known but
            // cannot be carried out here.
            result.error(QStringLiteral("unavailable"), QStringLiteral("This build has no updater"));
        });
}

} // namespace nobrel::runner
