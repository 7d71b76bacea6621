// The play window's title as the window manager reads it from an X server:
// the program may run under the C locale (LC_ALL=C, common in services and
// small installs), in which Xlib cannot convert UTF-8 text. Skipped without
// an X server.

#include "host/sdlvideo.h"
#include "support/testenvironment.h"
#include "videotestsupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <clocale>

using namespace vesmira;

namespace {

// A text property of the window as it is stored, with its type's name.
struct Property
{
    QByteArray type;
    QByteArray value;
};

Property windowProperty(SDL_Window* window, const char* name)
{
    const SDL_PropertiesID props = SDL_GetWindowProperties(window);
    auto* display =
        static_cast<Display*>(SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    const auto xwindow = Window(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (!display || !xwindow)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xwindow, XInternAtom(display, name, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) != Success)
        return {};
    Property property;
    if (type != None) {
        char* typeName = XGetAtomName(display, type);
        property.type = typeName;
        XFree(typeName);
        property.value = QByteArray(reinterpret_cast<const char*>(data), int(items));
    }
    if (data)
        XFree(data);
    return property;
}

} // namespace

class TestPlayWindowTitle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
        // Whatever the environment says: the locale under test.
        QVERIFY(std::setlocale(LC_ALL, "C"));
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
        QVERIFY2(test::initSdlVideo(), SDL_GetError());
    }
    void cleanupTestCase() { SDL_Quit(); }

    // The name the window manager shows (the extended name) and the older
    // one both hold the title's UTF-8 text, as they do under a UTF-8 locale,
    // when the window opens and when its title changes.
    void titleReadsRightUnderTheCLocale()
    {
        SdlVideo video;
        const std::string opened = "Vesmira \u2014 \u00c9clair Quest";
        QVERIFY2(video.create(opened, 256, 224), SDL_GetError());
        const std::string renamed = "Vesmira \u2014 \u30b2\u30fc\u30e0";
        for (const std::string& title : {opened, renamed}) {
            if (title == renamed)
                video.setTitle(title);
            const QByteArray expected = QByteArray::fromStdString(title);
            for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
                const Property property = windowProperty(video.sdlWindow(), name);
                QCOMPARE(property.type, QByteArray("UTF8_STRING"));
                QCOMPARE(property.value, expected);
            }
        }
    }
};

VESMIRA_TEST_MAIN(TestPlayWindowTitle)
#include "tst_playwindowtitle.moc"
