// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/editor_controller.h"
#include "images/image_access_controller.h"
#include "images/md_image_component.h"
#include "images/remote_images.h"
#include "images/remote_images_band.h"
#include "setup/editor_setup.h"
#include "theme/editor_stylesheet.h"

#include "../support/await_task.h"
#include "encoded_image.h"
#include "in_process_host.h"
#include "tiny_server.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::images;
using nobrel::testing::awaitTask;
using nobrel::testing::InProcessHost;
using nobrel::testing::TinyServer;

namespace {

/// The state the image builder gives the note's only block.
MdImageComponentViewModel viewModelOf(editor::EditorController &editor, ImageAccessController &access,
                                      ImageLoader &loader)
{
    // Built on the first call and kept, because the tests call this function over and over while
    // they wait for a load.
    static const framework::Stylesheet sheet = editor::buildEditorStylesheet(editor::Brightness::light, 48);
    const framework::EditorDocument &document = editor.document();
    const framework::Styles styles = sheet.stylesFor(*document.blockAt(0), nullptr);
    const framework::ViewModelContext context{document, 0, styles, sheet, [](int) { return 1; }};
    // Creating the view model also asks the loader for the picture when access allows it, so a
    // call to this function both starts a fetch and reports how far it has come.
    const MdImageComponentBuilder builder([&] { return editor.path(); }, &access, loader);
    const framework::ViewModelPtr viewModel = builder.createViewModel(*document.blockAt(0), context);
    // Returns a copy, which stays valid after the shared view model is gone. If the builder makes
    // none for the block, the caller gets a default one.
    return viewModel ? *viewModel->as<MdImageComponentViewModel>() : MdImageComponentViewModel();
}

} // namespace

// A note can work as a read receipt or reach into the local network the
// moment it opens; its remote images wait for the user's word.
TEST(RemoteImagesTest, NothingIsFetchedUntilTheUserAllowsItAndRequestsCarryNoCookie)
{
    InProcessHost host;
    host.attach();
    ImageAccessController access(host.messenger(), &host.settings, {});
    // Declared before the server, whose handler appends to it by reference, so it is destroyed
    // after the server.
    QList<QByteArray> requests;
    const QByteArray png = nobrel::testing::encodedImage(QSize(3, 2), "PNG");
    TinyServer server(TinyServer::Respond([&](QTcpSocket *socket, const QByteArray &request) {
        requests << request;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nSet-Cookie: reader=42; Path=/\r\nContent-Length: "
                      + QByteArray::number(png.size()) + "\r\nConnection: close\r\n\r\n" + png);
        socket->disconnectFromHost();
    }));
    // Both notes point at the same address, so any difference in how they are treated comes from
    // the permission and not from the picture.
    const QByteArray markdown = "![pixel](" + server.url().toUtf8() + ")";
    const QString first = host.write(QStringLiteral("first.md"), markdown);
    const QString second = host.write(QStringLiteral("second.md"), markdown);

    auto editor = editor::createEditorController();
    awaitTask(editor->openFile(first));
    RemoteImagesBand band(editor, &access.remoteImages());
    ImageLoader loader;
    EXPECT_FALSE(band.isHidden()) << "the band says the note has images from the internet";
    // An image held back is reported as failed with a reason of its own, not as loading, so
    // nothing is left waiting for it.
    MdImageComponentViewModel held = viewModelOf(*editor, access, loader);
    EXPECT_EQ(held.state, ImageLoader::State::failed);
    EXPECT_EQ(held.failure, remoteImageHeldBackReason());
    // Runs the event loop long enough for a request already under way to reach the server; without
    // this wait the empty list would prove nothing.
    QTest::qWait(200);
    EXPECT_TRUE(requests.isEmpty()) << "nothing was fetched";

    band.showButton()->click(); // "Show Images": this note only
    EXPECT_TRUE(band.isHidden());
    viewModelOf(*editor, access, loader);
    // Each poll builds a new view model, yet the count below must stay at one: asking again for a
    // picture that is loading or loaded sends no second request.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModelOf(*editor, access, loader).state == ImageLoader::State::loaded; }, 10000));
    // Stops the test here if the count is wrong, because the next lines index into the list.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].contains("\r\nUser-Agent: Nobrel\r\n")) << requests[0].constData();
    EXPECT_FALSE(requests[0].contains("Cookie"));

    // The cookie the server set is never sent back.
    loader.forget(QString());
    // With its result forgotten, the picture is fetched again by the next view model. The loader
    // is the same one that received the cookie, so a cookie it had kept would appear in this
    // request.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModelOf(*editor, access, loader).state == ImageLoader::State::loaded; }, 10000));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[1].contains("Cookie")) << requests[1].constData();

    // Another note asks again, until "Always Show", which is the stored preference.
    awaitTask(editor->openFile(second));
    EXPECT_FALSE(band.isHidden());
    // The loader already holds this very address as loaded, so the failed state shows that
    // permission is checked for the open note before any kept picture is used.
    EXPECT_EQ(viewModelOf(*editor, access, loader).state, ImageLoader::State::failed);
    // The earlier click on "Show Images" must leave no trace in the settings.
    EXPECT_FALSE(host.settings.value(RemoteImagePolicy::settingsKey(), false).toBool());
    band.alwaysButton()->click();
    EXPECT_TRUE(band.isHidden());
    // The key is spelled out here so that renaming it, which would lose the choice users have
    // stored, fails the test.
    EXPECT_TRUE(host.settings.value(QStringLiteral("showRemoteImages")).toBool());
    // The picture may be loading or already loaded; what matters is that it is no longer held
    // back.
    EXPECT_NE(viewModelOf(*editor, access, loader).state, ImageLoader::State::failed);
}

TEST(RemoteImagesTest, OnlyNotesWithImagesFromTheInternetShowTheBand)
{
    InProcessHost host;
    host.attach();
    ImageAccessController access(host.messenger(), &host.settings, {});
    auto editor = editor::createEditorController();
    // The web address here belongs to a link and the image is a relative path, so looking for
    // "https" in the text would wrongly show the band.
    awaitTask(editor->openFile(
        host.write(QStringLiteral("local.md"), "![a](pictures/a.png)\n\n[link](https://example.org)")));
    RemoteImagesBand band(editor, &access.remoteImages());
    EXPECT_TRUE(band.isHidden()) << "a local image and a web link fetch nothing";
    EXPECT_FALSE(hasRemoteImages(editor->document(), editor->path()));
    // The band from before is kept, so it has to follow the editor to the new note. The image is
    // not in the first block and its scheme is in capitals; neither may hide it from the check.
    awaitTask(editor->openFile(host.write(QStringLiteral("web.md"), "text\n\n![b](HTTPS://example.org/b.png)")));
    EXPECT_FALSE(band.isHidden());
}
