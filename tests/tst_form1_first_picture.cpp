// The real window's first picture on the X server, at the scale factor the test runs at
// (QT_SCALE_FACTOR): what the server shows the moment the window is mapped, before the program
// has handled a single event and so before it has drawn anything, is the window as it draws
// itself, not what lay under it. Run on an X server of its own with no window manager
// (tests/support/under_x.sh), whose screen is black where no window is.

#include "platform/X11_linux.h"
#include "support/QuietServices.h"
#include "window/Form1.h"

#include <QApplication>
#include <QImage>
#include <QScopeGuard>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace {

// The window's pixels as the X server holds them, read over a connection of the test's own once
// the server has handled all that the program sent it.
QImage serverImage(QWidget &window)
{
    xcb_connection_t *qt = x11::application()->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    xcb_connection_t *own = xcb_connect(nullptr, nullptr);
    const auto guard = qScopeGuard([own] { xcb_disconnect(own); });
    const xcb_window_t id = xcb_window_t(window.windowHandle()->winId());
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(own, xcb_get_geometry(own, id), nullptr);
    if (!geometry)
        return {};
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(own,
        xcb_get_image(own, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, std::uint16_t(width),
            std::uint16_t(height), ~0u),
        nullptr);
    if (!reply)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (xcb_get_image_data_length(reply) == width * height * 4)
        std::memcpy(image.bits(), xcb_get_image_data(reply), std::size_t(width * height * 4));
    else
        image = QImage();
    std::free(reply);
    return image;
}

// The share of pixels in which two pictures of one size differ.
double differing(const QImage &a, const QImage &b)
{
    qsizetype differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differ += (left[x] & 0xffffff) != (right[x] & 0xffffff);
    }
    return double(differ) / double(a.width() * a.height());
}

} // namespace

class tst_Form1FirstPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mappedAsItDrawsItself();
};

void tst_Form1FirstPicture::mappedAsItDrawsItself()
{
    QVERIFY2(x11::application(), "not on an X server");
    QuietServices services;
    Form1 form(services);
    form.show();
    // Nothing handled yet: the program has not drawn the window, the server has mapped it.
    const QImage atMap = serverImage(form);
    QVERIFY(!atMap.isNull());
    const qreal ratio = form.devicePixelRatio();
    QCOMPARE(atMap.size(), form.size() * ratio);

    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window drawn by itself, as it stays (the text cursor blinks meanwhile: a few pixels).
    QImage drawn;
    const auto likeTheMap = [&] {
        drawn = serverImage(form);
        return drawn.size() == atMap.size() && differing(atMap, drawn) < 0.02;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(likeTheMap(),
        qPrintable(QStringLiteral("%1 % of the map's picture unlike the window drawn")
                       .arg(drawn.size() == atMap.size() ? 100 * differing(atMap, drawn) : 100.0)),
        2000);
    // Not a screen that happens to match: the window is no plain black rectangle.
    QImage black(atMap.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    QVERIFY(differing(atMap, black) > 0.5);
    qInfo("scale %.2f: the map's picture is %s pixels, %.2f %% of them unlike the settled window",
        ratio, qPrintable(QStringLiteral("%1 x %2").arg(atMap.width()).arg(atMap.height())),
        100 * differing(atMap, drawn));
}

QTEST_MAIN(tst_Form1FirstPicture)
#include "tst_form1_first_picture.moc"
